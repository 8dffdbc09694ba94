// Cost of the effect engine per stereo frame at 48 kHz, processed the way the processor
// drives it: blocks of 512 frames with one parameter hand-over per block.

#include "Engine/EffectEngine.h"

#include "../tests/engine/EngineTestSupport.h"

#include <benchmark/benchmark.h>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

#if BREWLINGER_BENCH_WITH_JUCE
 #include <juce_dsp/juce_dsp.h>
#endif

namespace
{
using namespace brewlinger;
using namespace brewlinger::testing;

constexpr double benchSampleRate = 48000.0;
constexpr std::size_t blockSize = 512;

// The plug-in processes with denormals flushed; measure under the same conditions.
void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}

StereoBuffer silence (std::size_t frames)
{
    return { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
}

void reportPerFrame (benchmark::State& state, std::size_t framesPerIteration)
{
    const auto frames = static_cast<double> (state.iterations()) * static_cast<double> (framesPerIteration);
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / benchSampleRate, benchmark::Counter::kIsRate);
}

void runEngine (benchmark::State& state, const StereoBuffer& input, const EngineParameters& parameters)
{
    flushDenormals();
    EffectEngine engine;
    engine.prepare (benchSampleRate);
    StereoBuffer work = input;

    for (auto _ : state)
    {
        for (std::size_t start = 0; start < input.size(); start += blockSize)
        {
            engine.setParameters (parameters);
            const std::size_t end = std::min (start + blockSize, input.size());
            std::copy (input.left.begin() + (long) start, input.left.begin() + (long) end, work.left.begin() + (long) start);
            std::copy (input.right.begin() + (long) start, input.right.begin() + (long) end, work.right.begin() + (long) start);
            for (std::size_t i = start; i < end; ++i)
                engine.processSample (work.left[i], work.right[i]);
        }
        benchmark::DoNotOptimize (work.left.data());
        benchmark::ClobberMemory();
    }
    reportPerFrame (state, input.size());
}

void BM_DrumsFinalPour (benchmark::State& state)
{
    static const auto drums = makeDrumBars (benchSampleRate, 120.0, 2);
    runEngine (state, drums, finalPour());
}

void BM_Silence (benchmark::State& state)
{
    static const auto quiet = silence (96000 * 2);
    runEngine (state, quiet, finalPour());
}

void BM_DrumsDefaults (benchmark::State& state)
{
    static const auto drums = makeDrumBars (benchSampleRate, 120.0, 2);
    runEngine (state, drums, EngineParameters {});
}

BENCHMARK (BM_DrumsFinalPour);
BENCHMARK (BM_Silence);
BENCHMARK (BM_DrumsDefaults);

#if BREWLINGER_BENCH_WITH_JUCE
// Yardstick: a stock stereo reverb over the same drums and block size.
void BM_JuceReverbYardstick (benchmark::State& state)
{
    flushDenormals();
    static const auto drums = makeDrumBars (benchSampleRate, 120.0, 2);
    juce::dsp::Reverb reverb;
    reverb.prepare ({ benchSampleRate, (juce::uint32) blockSize, 2 });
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
    reportPerFrame (state, drums.size());
}

BENCHMARK (BM_JuceReverbYardstick);
#endif

} // namespace

BENCHMARK_MAIN();
