#pragma once

// What every benchmark shares: the recorded drum loop at 48 kHz and 120 BPM, the processor's
// floating-point mode and block size, and the per-frame figures.

#include "Engine/EffectEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/RecordedDrumLoop.h"

#include <benchmark/benchmark.h>

#include <ctime>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace brewlinger::bench
{

using testing::StereoBuffer;

constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr std::size_t blockSize = 512;

// The plug-in processes with denormals flushed; measure under the same conditions.
inline void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}

inline const StereoBuffer& recordedLoop()
{
    static const auto loop = testing::makeRecordedDrumLoop (sampleRate, tempo, 2);
    return loop;
}

inline bool haveMaterial (benchmark::State& state)
{
    if (testing::recordedKitIsInstalled())
        return true;
    state.SkipWithError ("the recorded drum kit is missing: run scripts/install-deps.sh");
    return false;
}

// CPU seconds of the calling thread: the machine is shared, and time spent descheduled is not
// the code's.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

inline benchmark::Counter nanosecondsPerFrame (double seconds, double frames)
{
    return benchmark::Counter (seconds * 1.0e9 / frames);
}

// Thread seconds spent in each of two passes run one after the other in every iteration, so
// both see the same machine load and their ratio holds even when the machine is busy.
struct SideBySide
{
    double first = 0.0, second = 0.0;
};

template <typename First, typename Second>
SideBySide timeSideBySide (benchmark::State& state, First&& first, Second&& second)
{
    SideBySide seconds;
    for (auto _ : state)
    {
        const double start = threadSeconds();
        first();
        const double middle = threadSeconds();
        second();
        seconds.first += middle - start;
        seconds.second += threadSeconds() - middle;
    }
    return seconds;
}

inline void reportPerFrame (benchmark::State& state, double framesPerIteration)
{
    const auto frames = static_cast<double> (state.iterations()) * framesPerIteration;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

// The engine takes a block at once, as the processor hands it over; the reference has no such call.
inline void processBlock (EffectEngine& engine, float* left, float* right, std::size_t frames)
{
    engine.process (left, right, (int) frames);
}

template <typename Engine>
void processBlock (Engine& engine, float* left, float* right, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i)
        engine.processSample (left[i], right[i]);
}

// One pass of the loop through any engine, the processor's way: a parameter hand-over per block.
template <typename Engine>
void playLoop (Engine& engine, const StereoBuffer& input, StereoBuffer& work, const EngineParameters& parameters)
{
    for (std::size_t start = 0; start < input.size(); start += blockSize)
    {
        engine.setParameters (parameters);
        const std::size_t end = std::min (start + blockSize, input.size());
        std::copy (input.left.begin() + (long) start, input.left.begin() + (long) end, work.left.begin() + (long) start);
        std::copy (input.right.begin() + (long) start, input.right.begin() + (long) end, work.right.begin() + (long) start);
        processBlock (engine, work.left.data() + start, work.right.data() + start, end - start);
    }
    benchmark::DoNotOptimize (work.left.data());
    benchmark::ClobberMemory();
}

} // namespace brewlinger::bench
