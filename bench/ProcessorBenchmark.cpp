// Cost of the whole processor per stereo frame through processBlock, as a host drives it: a
// transport at 120 BPM with a song position, blocks of 512 frames, recipe "Final Pour" on the
// recorded drum loop the engine benchmarks play. The engine alone runs beside it on the same
// loop and parameters, so the ratio is what the shell adds.

#include "BenchSupport.h"

#include "processor/ProcessorTestSupport.h"

#include "Brewing/FactoryRecipes.h"

#include <memory>

namespace
{
using namespace brewlinger;
using namespace brewlinger::bench;

int recipeIndex (const char* name)
{
    for (int i = 0; i < numFactoryRecipes; ++i)
        if (juce::String (factoryRecipes()[(size_t) i].name) == name)
            return i;
    return 0;
}

// A processor playing "Final Pour" under a running transport.
struct PlayingProcessor
{
    PlayingProcessor()
    {
        playHead.startTransport (tempo, sampleRate);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, (int) blockSize);
        processor.setCurrentProgram (recipeIndex ("Final Pour"));
    }

    void playLoop (const StereoBuffer& input)
    {
        const int frames = (int) input.size();
        for (int start = 0; start < frames; start += (int) blockSize)
        {
            const int n = juce::jmin ((int) blockSize, frames - start);
            block.setSize (2, n, false, false, true);
            block.copyFrom (0, 0, input.left.data() + start, n);
            block.copyFrom (1, 0, input.right.data() + start, n);
            processor.processBlock (block, midi);
            playHead.advance (n);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    BrewlingerAudioProcessor processor;
    testing::ScriptedPlayHead playHead;
    juce::AudioBuffer<float> block { 2, (int) blockSize };
    juce::MidiBuffer midi;
};

void BM_ProcessorFinalPour (benchmark::State& state)
{
    if (! haveMaterial (state))
        return;

    const auto& drums = recordedLoop();
    auto player = std::make_unique<PlayingProcessor>();
    for (auto _ : state)
        player->playLoop (drums);
    reportPerFrame (state, (double) drums.size());
}

// The processor and the engine alone in turn within every iteration.
void BM_ProcessorVersusEngineFinalPour (benchmark::State& state)
{
    if (! haveMaterial (state))
        return;

    const auto& drums = recordedLoop();
    auto player = std::make_unique<PlayingProcessor>();
    player->playLoop (drums); // settles the parameters the engine alone then plays
    const auto sound = player->processor.getEngine().getParameters();

    flushDenormals();
    auto engine = std::make_unique<EffectEngine>();
    engine->prepare (sampleRate);
    StereoBuffer work = drums;

    const auto [processorTime, engineTime] = timeSideBySide (
        state, [&] { player->playLoop (drums); }, [&] { playLoop (*engine, drums, work, sound); });

    const auto frames = static_cast<double> (state.iterations()) * static_cast<double> (drums.size());
    state.counters["processor_ns_per_frame"] = nanosecondsPerFrame (processorTime, frames);
    state.counters["engine_ns_per_frame"] = nanosecondsPerFrame (engineTime, frames);
    state.counters["processor_over_engine"] = processorTime / engineTime;
    state.counters["processor_realtime_x"] = frames / sampleRate / processorTime;
}

BENCHMARK (BM_ProcessorFinalPour);
BENCHMARK (BM_ProcessorVersusEngineFinalPour);

} // namespace
