// Cost of the whole processor per stereo frame through processBlock, as a host drives it: a
// transport at 120 BPM with a song position, blocks of 512 frames, recipe "Final Pour" on the
// same drums the engine benchmark plays. Compare with BM_DrumsFinalPour for what the shell adds.

#include "processor/ProcessorTestSupport.h"
#include "engine/EngineTestSupport.h"

#include "FactoryRecipes.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace brewlinger;
using namespace brewlinger::testing;

constexpr double benchSampleRate = 48000.0;
constexpr int blockSize = 512;

int recipeIndex (const char* name)
{
    for (int i = 0; i < numFactoryRecipes; ++i)
        if (juce::String (factoryRecipes()[(size_t) i].name) == name)
            return i;
    return 0;
}

void BM_ProcessorFinalPour (benchmark::State& state)
{
    static const auto drums = makeDrumBars (benchSampleRate, 120.0, 2);
    const int frames = (int) drums.size();

    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, benchSampleRate);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (benchSampleRate, blockSize);
    processor.setCurrentProgram (recipeIndex ("Final Pour"));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += blockSize)
        {
            const int n = juce::jmin (blockSize, frames - start);
            block.setSize (2, n, false, false, true);
            block.copyFrom (0, 0, drums.left.data() + start, n);
            block.copyFrom (1, 0, drums.right.data() + start, n);
            processor.processBlock (block, midi);
            playHead.advance (n);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto total = (double) state.iterations() * frames;
    state.SetItemsProcessed ((int64_t) total);
    state.counters["ns_per_frame"] = benchmark::Counter (total * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (total / benchSampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK (BM_ProcessorFinalPour);

} // namespace
