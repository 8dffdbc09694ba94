/*
 * Sets the coefficients detect() runs on and clears its running state; until prepare() has run
 * they are zero and the envelopes never move.
 */
#include "Engine/OnsetDetector.h"

#include "Engine/EngineMath.h"

#include <cmath>

namespace brewlinger
{

namespace
{
float onePoleCoefficient (float radiansPerSecond, float sampleRate) noexcept
{
    return 1.0f - math::exp (-radiansPerSecond / sampleRate);
}

constexpr double holdoffSeconds = 0.025;
} // namespace

void OnsetDetector::prepare (double sampleRate) noexcept
{
    const auto sr = static_cast<float> (sampleRate);
    lowSplit = onePoleCoefficient (1130.9734f, sr);      // 2 pi x 180 Hz
    highSplit = onePoleCoefficient (26389.379f, sr);     // 2 pi x 4200 Hz
    fastSmoothing = onePoleCoefficient (565.4867f, sr);  // 2 pi x 90 Hz
    slowSmoothing = onePoleCoefficient (50.265484f, sr); // 2 pi x 8 Hz
    // Truncates to whole samples: 44100 Hz gives 1102, the number of detect() calls that return
    // false after an onset.
    holdoffLength = static_cast<int> (sampleRate * holdoffSeconds);
}

void OnsetDetector::reset() noexcept
{
    // Coefficients and hold-off length stay, so a reset needs no new prepare().
    lowA = lowB = 0.0f;
    fast.fill (0.0f);
    slow.fill (0.0f);
    holdoff = 0;
}

} // namespace brewlinger
