#include "OnsetDetector.h"

#include "EngineMath.h"

#include <algorithm>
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
    holdoffLength = static_cast<int> (sampleRate * holdoffSeconds);
}

void OnsetDetector::reset() noexcept
{
    lowA = lowB = 0.0f;
    fast.fill (0.0f);
    slow.fill (0.0f);
    holdoff = 0;
}

float OnsetDetector::strengthOf (float input) noexcept
{
    lowA += lowSplit * (input - lowA);
    lowB += highSplit * (input - lowB);

    const std::array<float, numBands> magnitudes { std::abs (lowA), std::abs (lowB - lowA), std::abs (input - lowB) };
    float strength = 0.0f;

    for (int band = 0; band < numBands; ++band)
    {
        fast[band] += fastSmoothing * (magnitudes[band] - fast[band]);
        slow[band] += slowSmoothing * (magnitudes[band] - slow[band]);
        strength = std::max (strength, fast[band] - slow[band]);
    }

    return strength;
}

bool OnsetDetector::detect (float input, float threshold) noexcept
{
    const float strength = strengthOf (input);

    if (holdoff > 0)
    {
        --holdoff;
        return false;
    }

    if (strength <= threshold)
        return false;

    holdoff = holdoffLength;
    return true;
}

} // namespace brewlinger
