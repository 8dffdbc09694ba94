#pragma once

// Deterministic test material shared by the engine tests and the benchmark.

#include "Engine/EngineParameters.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

namespace brewlinger::testing
{

struct StereoBuffer
{
    std::vector<float> left, right;
    std::size_t size() const noexcept { return left.size(); }
};

inline EngineParameters parametersWithSteps (std::array<int, numSteps> steps,
                                             std::array<float, 9> macros,
                                             float amount = 1.0f)
{
    EngineParameters p;
    float* fields[] = { &p.percolate, &p.groove, &p.space, &p.echo, &p.motion,
                        &p.chaos, &p.swing, &p.sensitivity, &p.mix };
    for (std::size_t i = 0; i < macros.size(); ++i)
        *fields[i] = macros[i];
    p.steps = steps;
    p.amounts.fill (amount);
    return p;
}

// Recipe 22: the busiest factory pattern, every effect in one bar.
inline EngineParameters finalPour()
{
    return parametersWithSteps ({ 3, 8, 6, 9, 4, 7, 0, 5, 3, 6, 8, 4, 9, 7, 5, 0 },
                                { 1.0f, 0.94f, 0.34f, 0.42f, 0.96f, 0.78f, 0.38f, 0.88f, 1.0f });
}

// Recipe 10: long echoes and space.
inline EngineParameters dubChamber()
{
    return parametersWithSteps ({ 3, 0, 1, 0, 2, 0, 1, 5, 3, 0, 1, 0, 2, 4, 5, 1 },
                                { 0.76f, 0.38f, 0.68f, 0.82f, 0.42f, 0.14f, 0.08f, 0.48f, 0.84f });
}

// Tiny LCG so the noise in the drums is the same on every platform.
class TestNoise
{
public:
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state = 12345u;
};

// A drum bar per bar: kick on 1 and 3 (plus the "and" of 3), snare on 2 and 4,
// a hat on every eighth panned slightly right.
inline StereoBuffer makeDrumBars (double sampleRate, double tempo, int bars)
{
    const auto sixteenth = static_cast<std::size_t> (sampleRate * 60.0 / tempo / 4.0);
    const std::size_t length = sixteenth * 16 * (std::size_t) bars;
    StereoBuffer out { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    TestNoise noise;
    const auto sr = static_cast<float> (sampleRate);

    auto addHit = [&] (std::size_t start, std::size_t duration, float panRight, auto&& voice) {
        for (std::size_t i = 0; i < duration && start + i < length; ++i)
        {
            const float v = voice (static_cast<float> (i) / sr);
            out.left[start + i] += v * (1.0f - panRight);
            out.right[start + i] += v * (1.0f + panRight);
        }
    };

    const auto kick = [] (float t) { return 0.8f * std::exp (-t * 18.0f) * std::sin (6.2831853f * (50.0f * t + 1.5f * (1.0f - std::exp (-t * 30.0f)))); };
    const auto snare = [&] (float t) { return std::exp (-t * 25.0f) * (0.35f * noise.next() + 0.25f * std::sin (6.2831853f * 190.0f * t)); };
    const auto hat = [&] (float t) { return 0.18f * std::exp (-t * 90.0f) * noise.next(); };

    for (int bar = 0; bar < bars; ++bar)
    {
        const std::size_t barStart = sixteenth * 16 * (std::size_t) bar;
        for (int s : { 0, 8, 10 })
            addHit (barStart + sixteenth * (std::size_t) s, sixteenth * 3, 0.0f, kick);
        for (int s : { 4, 12 })
            addHit (barStart + sixteenth * (std::size_t) s, sixteenth * 3, -0.1f, snare);
        for (int s = 2; s < 16; s += 4)
            addHit (barStart + sixteenth * (std::size_t) s, sixteenth, 0.3f, hat);
    }
    return out;
}

// 64-bit FNV-1a over the bit patterns of the samples, left then right per frame.
inline std::uint64_t fnv1a (const StereoBuffer& buffer)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash] (float value) {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    for (std::size_t i = 0; i < buffer.size(); ++i)
    {
        mix (buffer.left[i]);
        mix (buffer.right[i]);
    }
    return hash;
}

// Runs `input` through any engine in blocks, handing over the parameters once per block
// as the processor does; `parametersForBlock (blockIndex)` chooses them.
template <typename Engine, typename ParameterSource>
StereoBuffer processInBlocks (Engine& engine, const StereoBuffer& input, std::size_t blockSize, ParameterSource&& parametersForBlock)
{
    StereoBuffer output = input;
    for (std::size_t start = 0, block = 0; start < input.size(); start += blockSize, ++block)
    {
        engine.setParameters (parametersForBlock (block));
        const std::size_t end = std::min (start + blockSize, input.size());
        for (std::size_t i = start; i < end; ++i)
            engine.processSample (output.left[i], output.right[i]);
    }
    return output;
}

inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

} // namespace brewlinger::testing
