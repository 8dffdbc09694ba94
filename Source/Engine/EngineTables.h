#pragma once

#include "Engine/EngineParameters.h"

#include <array>
#include <cstdint>

namespace brewlinger
{

// Gain per step that gives the bar its groove: strong downbeats, weak off-beats.
constexpr std::array<float, numSteps> accentTable { 1.18f, 0.70f, 0.94f, 0.64f, 1.10f, 0.72f, 1.02f, 0.66f,
                                                    1.15f, 0.69f, 0.91f, 0.62f, 1.08f, 0.74f, 1.04f, 0.65f };

constexpr int combsPerBank = 4;

// Comb delay times in seconds; the right bank is slightly longer so the two sides decorrelate.
constexpr std::array<double, combsPerBank> leftCombSeconds { 0.0297, 0.0371, 0.0411, 0.0437 };
constexpr std::array<double, combsPerBank> rightCombSeconds { 0.0307, 0.0383, 0.0423, 0.0451 };

// The rates audio equipment runs at. Outside them the plug-in stays silent and the renderer
// refuses the file: every buffer is sized from the rate, and at a billion hertz the sizes no
// longer fit memory (nor an int).
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 768000.0;

constexpr bool isSupportedSampleRate (double rate) noexcept
{
    return rate >= minSampleRate && rate <= maxSampleRate; // false for NaN
}

constexpr double echoSeconds = 2.5;     // echo lines and input history
constexpr double swingSeconds = 0.3;

constexpr float twoPi = 6.2831853071795865f;
constexpr std::uint32_t randomSeed = 0x51F15E5Du;

} // namespace brewlinger
