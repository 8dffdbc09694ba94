/*
 * Builds and prepares a fresh processor twenty times and prints the smallest wall-clock and CPU
 * times; it checks nothing, and its DISABLED_ prefix keeps it out of ordinary runs.
 */
#include "Plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

// What a host waits for before the first block: the processor's construction and prepareToPlay.
//   ./tests/brewlinger-tests --gtest_also_run_disabled_tests --gtest_filter='ProcessorStartCost.*'
namespace
{
// Counts the calling thread alone, so work done on other threads is left out; 2 s and 500000000 ns
// give 2500 ms.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
}
} // namespace

TEST (ProcessorStartCost, DISABLED_ConstructionAndPrepare)
{
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr int runs = 20;
    double bestConstructMs = 1.0e9, bestPrepareMs = 1.0e9, bestCpuMs = 1.0e9;
    for (int run = 0; run < runs; ++run)
    {
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        // Destroyed at the end of each pass, after the last clock reading, so teardown stays out
        // of the figures.
        BrewlingerAudioProcessor processor;
        const auto constructed = std::chrono::steady_clock::now();
        processor.prepareToPlay (48000.0, 512);
        const auto prepared = std::chrono::steady_clock::now();
        // Each minimum is kept on its own, so the three printed figures may come from different
        // runs.
        bestCpuMs = std::min (bestCpuMs, threadCpuMs() - cpuStart);
        bestConstructMs = std::min (bestConstructMs, std::chrono::duration<double, std::milli> (constructed - start).count());
        bestPrepareMs = std::min (bestPrepareMs, std::chrono::duration<double, std::milli> (prepared - constructed).count());
    }
    std::printf ("[ figures  ] best of %d: construction %.2f ms, prepareToPlay (48 kHz, 512) %.2f ms, CPU of both %.2f ms\n",
                 runs, bestConstructMs, bestPrepareMs, bestCpuMs);
}
