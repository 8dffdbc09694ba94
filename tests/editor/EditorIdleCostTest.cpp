#include "EditorTestSupport.h"
#include "RepaintRecorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>

using namespace brewlinger::testing;

// What the open window costs while nothing or only the playing step changes, measured over the
// real timer and the real message loop in a window on the desktop (run under xvfb-run):
//   xvfb-run -a ./tests/brewlinger-tests --gtest_also_run_disabled_tests --gtest_filter='EditorIdleCost.*'
// Disabled in the normal run, as it takes about twenty seconds.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int benchTicks = 300;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct WindowOnDesktop
{
    WindowOnDesktop()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        HostWindow::settle (300);
    }

    void printFigures (const char* what, double seconds, double cpu, const RepaintRecorder& recorder) const
    {
        std::printf ("[ figures  ] %s: %.1f repaints/s, %.0f pixels/s, CPU %.1f ms over %d ticks (%.2f %% of a core)\n", what,
                     (double) recorder.areas.size() / seconds, (double) recorder.pixels() / seconds, 1000.0 * cpu,
                     benchTicks, 100.0 * cpu / seconds);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    HostWindow host { *editor };
};

constexpr int tickMs = BrewlingerAudioProcessorEditor::timerPeriodMs;
} // namespace

TEST (EditorIdleCost, DISABLED_IdleWindowWithTheTransportStopped)
{
    WindowOnDesktop window;
    auto& recorder = RepaintRecorder::attachTo (*window.editor);

    const double cpuBefore = processCpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (benchTicks * tickMs);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    window.printFigures ("idle, transport stopped", seconds, processCpuSeconds() - cpuBefore, recorder);
}

TEST (EditorIdleCost, DISABLED_WindowWhilePlaying)
{
    WindowOnDesktop window;
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, sampleRate);
    window.processor.setPlayHead (&playHead);
    auto& recorder = RepaintRecorder::attachTo (*window.editor);

    // About one tick's worth of audio between ticks, played on this thread.
    const int blocksPerTick = juce::roundToInt (sampleRate * tickMs / 1000.0 / blockSize);
    const double cpuBefore = processCpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int tick = 0; tick < benchTicks; ++tick)
    {
        playBlocks (window.processor, &playHead, blocksPerTick, blockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (tickMs);
    }
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    window.printFigures ("playing (CPU includes the audio)", seconds, processCpuSeconds() - cpuBefore, recorder);
    window.processor.setPlayHead (nullptr);
}
