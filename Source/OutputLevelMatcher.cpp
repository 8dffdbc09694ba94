#include "OutputLevelMatcher.h"

#include <algorithm>
#include <cmath>

namespace brewlinger
{

namespace
{
constexpr double silenceRms = 0.0005;
constexpr float ratioExponent = 0.72f;
// About -4.5 dB to +4.5 dB: the matcher evens out loudness, it does not rescue a level.
const float minTargetGain = std::pow (10.0f, -0.225f);
const float maxTargetGain = std::pow (10.0f, 0.225f);
constexpr double fastTimeConstant = 0.12;
constexpr double slowTimeConstant = 0.85;
} // namespace

void OutputLevelMatcher::reset() noexcept
{
    outputGain = 1.0f;
    targetGain = 1.0f;
}

float OutputLevelMatcher::advance (double sumIn, double sumOut, int numSamples, double sampleRate) noexcept
{
    const int n = std::max (numSamples, 1);
    const double rmsIn = std::sqrt (sumIn / n);
    const double rmsOut = std::sqrt (sumOut / n);

    if (rmsIn > silenceRms && rmsOut > silenceRms)
    {
        const auto ratio = (float) (rmsIn / rmsOut);
        targetGain = std::clamp (std::pow (ratio, ratioExponent), minTargetGain, maxTargetGain);
    }

    const double timeConstant = fastMatchSamples > 0 ? fastTimeConstant : slowTimeConstant;
    const auto coefficient = std::exp ((float) (-n / (timeConstant * sampleRate)));
    const float newGain = outputGain + (targetGain - outputGain) * (1.0f - coefficient);

    outputGain = newGain;
    // A sound is usually chosen with the transport stopped: the fast window waits for the music,
    // so it is not used up by silence, and a bounce does not depend on how long the host idled.
    if (rmsIn > silenceRms)
        fastMatchSamples = std::max (fastMatchSamples - n, 0);
    return newGain;
}

} // namespace brewlinger
