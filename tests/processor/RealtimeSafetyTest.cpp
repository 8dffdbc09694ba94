// Proves that the audio callback never touches the heap: every allocation made on the calling
// thread while processBlock runs is counted.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationsWhileCounting { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        allocationsWhileCounting.fetch_add (1);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct AllocationCounter
{
    AllocationCounter() { countingAllocations = true; }
    ~AllocationCounter() { countingAllocations = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace brewlinger::testing;

TEST (RealtimeSafety, CounterSeesAllocations)
{
    const int before = allocationsWhileCounting.load();
    {
        AllocationCounter counter;
        delete new int (1);
    }
    EXPECT_EQ (allocationsWhileCounting.load(), before + 1);
    allocationsWhileCounting = 0;
}

TEST (RealtimeSafety, AudioCallbackNeverAllocates)
{
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.startTransport (128.0, 44100.0);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto ids = brewlinger::allParameterIds();
    juce::Random random (1234);

    juce::Array<juce::File> renderedFiles;

    for (int block = 0; block < 900; ++block)
    {
        // Every parameter changes somewhere in the run; the transport stops and starts again.
        auto* parameter = processor.getParameters()[block % ids.size()];
        parameter->setValueNotifyingHost (random.nextFloat());
        if (block == 200)
            playHead.position->setIsPlaying (false);
        if (block == 300)
            playHead.position->setIsPlaying (true);
        if (block == 400)
            processor.setCurrentProgram (22);
        // Capturing and then playing a prepared bar in place of the input touch the bar
        // buffers on the audio thread; neither may allocate.
        if (block == 100)
            processor.armCapture();
        if (block == 450)
        {
            juce::AudioBuffer<float> bar (2, 20000);
            fillWithHits (bar, 0, 5000);
            processor.loadCapturedBar (bar, bar.getNumSamples());
            if (processor.renderRecycledLoop())
                renderedFiles.add (processor.getPreviewFile());
        }
        if (block % 50 == 0)
            processor.requestFastLevelMatch();

        fillWithHits (buffer, (juce::int64) block * 256, 5000);
        {
            AllocationCounter counter;
            processor.processBlock (buffer, midi);
        }
        playHead.advance (256);
    }

    EXPECT_EQ (allocationsWhileCounting.load(), 0);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
    EXPECT_GE (processor.getPreviewIndex(), 0);
    for (auto& file : renderedFiles)
        file.deleteFile();
}
