// Cost of the effect engine per stereo frame at 48 kHz, processed the way the processor
// drives it: blocks of 512 frames with one parameter hand-over per block, on a loop played on
// a recorded drum kit. The plain reference engine (the oracle of the identity tests) runs in
// the same process on the same loop, so their ratio holds whatever else the machine is doing.

#include "BenchSupport.h"

#include "Engine/EffectEngine.h"

#include "engine/ReferenceEffectEngine.h"

#include <memory>

#if BREWLINGER_BENCH_WITH_JUCE
 #include <juce_dsp/juce_dsp.h>
#endif

namespace
{
using namespace brewlinger;
using namespace brewlinger::bench;
using testing::ReferenceEffectEngine;

StereoBuffer silence (std::size_t frames)
{
    return { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
}

template <typename Engine>
void runEngine (benchmark::State& state, const StereoBuffer& input, const EngineParameters& parameters)
{
    flushDenormals();
    auto engine = std::make_unique<Engine>();
    engine->prepare (sampleRate);
    StereoBuffer work = input;

    for (auto _ : state)
        playLoop (*engine, input, work, parameters);
    reportPerFrame (state, (double) input.size());
}

void BM_EngineFinalPour (benchmark::State& state)
{
    if (haveMaterial (state))
        runEngine<EffectEngine> (state, recordedLoop(), testing::finalPour());
}

void BM_ReferenceEngineFinalPour (benchmark::State& state)
{
    if (haveMaterial (state))
        runEngine<ReferenceEffectEngine> (state, recordedLoop(), testing::finalPour());
}

// Both engines in turn within every iteration: the ratio of their times is the speed-up.
void BM_EngineVersusReferenceFinalPour (benchmark::State& state)
{
    if (! haveMaterial (state))
        return;

    flushDenormals();
    const auto& input = recordedLoop();
    auto engine = std::make_unique<EffectEngine>();
    auto reference = std::make_unique<ReferenceEffectEngine>();
    engine->prepare (sampleRate);
    reference->prepare (sampleRate);
    StereoBuffer work = input;

    const auto [engineTime, referenceTime] = timeSideBySide (
        state, [&] { playLoop (*engine, input, work, testing::finalPour()); },
        [&] { playLoop (*reference, input, work, testing::finalPour()); });

    const auto frames = static_cast<double> (state.iterations()) * static_cast<double> (input.size());
    state.counters["engine_ns_per_frame"] = nanosecondsPerFrame (engineTime, frames);
    state.counters["reference_ns_per_frame"] = nanosecondsPerFrame (referenceTime, frames);
    state.counters["speedup"] = referenceTime / engineTime;
    state.counters["engine_realtime_x"] = frames / sampleRate / engineTime;
}

void BM_EngineSilence (benchmark::State& state)
{
    static const auto quiet = silence (96000 * 2);
    runEngine<EffectEngine> (state, quiet, testing::finalPour());
}

void BM_EngineDefaults (benchmark::State& state)
{
    if (haveMaterial (state))
        runEngine<EffectEngine> (state, recordedLoop(), EngineParameters {});
}

BENCHMARK (BM_EngineFinalPour);
BENCHMARK (BM_ReferenceEngineFinalPour);
BENCHMARK (BM_EngineVersusReferenceFinalPour);
BENCHMARK (BM_EngineSilence);
BENCHMARK (BM_EngineDefaults);

#if BREWLINGER_BENCH_WITH_JUCE
// Yardstick: a stock stereo reverb over the same drums and block size.
void BM_JuceReverbYardstick (benchmark::State& state)
{
    if (! haveMaterial (state))
        return;

    flushDenormals();
    const auto& drums = recordedLoop();
    juce::dsp::Reverb reverb;
    reverb.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    juce::AudioBuffer<float> block (2, (int) blockSize);

    for (auto _ : state)
    {
        for (std::size_t start = 0; start < drums.size(); start += blockSize)
        {
            const int frames = (int) std::min (blockSize, drums.size() - start);
            block.copyFrom (0, 0, drums.left.data() + start, frames);
            block.copyFrom (1, 0, drums.right.data() + start, frames);
            juce::dsp::AudioBlock<float> audio (block.getArrayOfWritePointers(), 2, (size_t) frames);
            reverb.process (juce::dsp::ProcessContextReplacing<float> (audio));
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportPerFrame (state, (double) drums.size());
}

BENCHMARK (BM_JuceReverbYardstick);
#endif

} // namespace

BENCHMARK_MAIN();
