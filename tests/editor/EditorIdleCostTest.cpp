#include "EditorTestSupport.h"
#include "WindowOnScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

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

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

struct WindowOnDesktop
{
    WindowOnDesktop()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        HostWindow::settle (300);
    }

    // Repaints and painted pixels per second while the real timer runs over the real message loop.
    void printRepaints (const char* what, double seconds, const RepaintRecorder& recorder) const
    {
        std::printf ("[ figures  ] %s: %.1f repaints/s, %.0f pixels/s\n", what, (double) recorder.areas.size() / seconds,
                     (double) recorder.pixels() / seconds);
        for (size_t i = 0; i < recorder.areas.size() && i < 4; ++i)
            std::printf ("[ figures  ]   repainted %s\n", recorder.areas[i].toString().toRawUTF8());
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
    auto& editor = EditorTestAccess::editor (*window.editor);
    auto& recorder = RepaintRecorder::attachTo (editor);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (benchTicks * tickMs);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    window.printRepaints ("idle, transport stopped", seconds, recorder);

    // The message thread's own time for the ticks and for painting, with JUCE's software renderer,
    // the areas they asked to have painted (what the window would do with them; the transfer to
    // the display is left out, as is the message loop's polling between ticks).
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const double cpuBefore = threadCpuSeconds();
    for (int tick = 0; tick < benchTicks; ++tick)
    {
        recorder.clear();
        EditorTestAccess::timerTick (editor);
        for (auto& area : recorder.areas)
        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, true);
        }
    }
    const double cpu = threadCpuSeconds() - cpuBefore;
    std::printf ("[ figures  ] CPU of %d idle ticks with their painting: %.2f ms (%.1f us a tick, %.3f %% of a core at %d ms a tick)\n",
                 benchTicks, 1000.0 * cpu, 1.0e6 * cpu / benchTicks, 100.0 * cpu / (benchTicks * tickMs / 1000.0), tickMs);

    const double ticksBefore = threadCpuSeconds();
    for (int tick = 0; tick < benchTicks; ++tick)
        EditorTestAccess::timerTick (editor);
    std::printf ("[ figures  ] CPU of the %d ticks alone: %.2f ms\n", benchTicks, 1000.0 * (threadCpuSeconds() - ticksBefore));
}

TEST (EditorIdleCost, DISABLED_WindowWhilePlaying)
{
    WindowOnDesktop window;
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, sampleRate);
    window.processor.setPlayHead (&playHead);
    auto& recorder = RepaintRecorder::attachTo (*window.editor);
    const auto cell = EditorTestAccess::stepButton (EditorTestAccess::editor (*window.editor), 0).getBounds();
    std::printf ("[ figures  ] one step's cell: %d pixels\n", cell.getWidth() * cell.getHeight());

    // About one tick's worth of audio between ticks, played on this thread.
    const int blocksPerTick = juce::roundToInt (sampleRate * tickMs / 1000.0 / blockSize);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int tick = 0; tick < benchTicks; ++tick)
    {
        playBlocks (window.processor, &playHead, blocksPerTick, blockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (tickMs);
    }
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    window.printRepaints ("playing", seconds, recorder);
    window.processor.setPlayHead (nullptr);
}
