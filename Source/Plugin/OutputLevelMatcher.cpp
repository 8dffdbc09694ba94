#include "Plugin/OutputLevelMatcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
inline double meanSquare (const float* left, const float* right, int i) noexcept
{
    return (double) (left[i] * left[i] + right[i] * right[i]) * 0.5;
}

// Ramps a channel by a gain worked out from each frame's index rather than by adding the step
// frame after frame, so the frames do not wait on one another and the loop vectorises; then
// limits it. A NaN, should one ever come, leaves as the lower limit.
void rampAndLimitFrames (float* samples, int numSamples, float startGain, float increment, int firstIndex, float limit) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float ramped = samples[i] * (startGain + increment * (float) (firstIndex + i));
        const float aboveFloor = ramped > -limit ? ramped : -limit;
        samples[i] = aboveFloor < limit ? aboveFloor : limit;
    }
}
} // namespace

void MeanSquares::addFrame (int index, float left, float right) noexcept
{
    partial[(std::size_t) (index & 3)] += meanSquare (&left, &right, 0);
}

// The partial sums live in registers four frames a step: kept in the array indexed by frame,
// they went through memory on every frame.
void MeanSquares::add (const float* left, const float* right, int numSamples, int firstIndex) noexcept
{
    int i = 0;
    for (; i < numSamples && ((firstIndex + i) & 3) != 0; ++i)
        addFrame (firstIndex + i, left[i], right[i]);

    double p0 = partial[0], p1 = partial[1], p2 = partial[2], p3 = partial[3];
    for (; i + 4 <= numSamples; i += 4)
    {
        p0 += meanSquare (left, right, i);
        p1 += meanSquare (left, right, i + 1);
        p2 += meanSquare (left, right, i + 2);
        p3 += meanSquare (left, right, i + 3);
    }
    partial = { p0, p1, p2, p3 };

    for (; i < numSamples; ++i)
        addFrame (firstIndex + i, left[i], right[i]);
}

void OutputLevelMatcher::reset() noexcept
{
    outputGain = 1.0f;
    targetGain = 1.0f;
    restartWindows();
}

void OutputLevelMatcher::restartWindows() noexcept
{
    windowPosition = 0;
    for (auto& window : heardIn)
        window.clear();
    heardOut.clear();
    rampStart = outputGain;
    rampIncrement = 0.0f;
}

void OutputLevelMatcher::measureInput (const float* left, const float* right, int numSamples) noexcept
{
    for (int done = 0, window = 0, position = windowPosition; done < numSamples; ++window, position = 0)
    {
        const int count = std::min (numSamples - done, windowLength - position);
        heardIn[(std::size_t) window].add (left + done, right + done, count, position);
        done += count;
    }
}

void OutputLevelMatcher::measureInputFrame (int index, float left, float right) noexcept
{
    const int position = windowPosition + index;
    heardIn[(std::size_t) (position / windowLength)].addFrame (position % windowLength, left, right);
}

void OutputLevelMatcher::level (float* const* channels, int numChannels, int offset, int numSamples, bool apply,
                                double sampleRate) noexcept
{
    int window = 0;
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, windowLength - windowPosition);
        const int at = offset + done;
        heardOut.add (channels[0] + at, channels[1] + at, count, windowPosition);
        if (apply)
            for (int channel = 0; channel < numChannels; ++channel)
                rampAndLimitFrames (channels[channel] + at, count, rampStart, rampIncrement, windowPosition, outputLimit);

        done += count;
        windowPosition += count;
        if (windowPosition < windowLength)
            break;

        const float reached = outputGain;
        const float next = advance (heardIn[(std::size_t) window].total(), heardOut.total(), windowLength, sampleRate);
        rampStart = reached;
        rampIncrement = (next - reached) / (float) windowLength;
        windowPosition = 0;
        heardOut.clear();
        ++window;
    }

    // The window now under way keeps what it has heard so far; the finished ones are done.
    if (window > 0)
    {
        heardIn[0] = heardIn[(std::size_t) window];
        for (int finished = 1; finished <= window; ++finished)
            heardIn[(std::size_t) finished].clear();
    }
}

// The windows all have one length: their exponentials are worked out once per sample rate.
const std::array<float, 2>& OutputLevelMatcher::smoothing (int numSamples, double sampleRate) noexcept
{
    if (numSamples != coefficients.numSamples || sampleRate != coefficients.sampleRate)
    {
        coefficients.numSamples = numSamples;
        coefficients.sampleRate = sampleRate;
        int i = 0;
        for (const double timeConstant : { slowTimeConstant, fastTimeConstant })
            coefficients.slowAndFast[(std::size_t) i++] = std::exp ((float) (-numSamples / (timeConstant * sampleRate)));
    }
    return coefficients.slowAndFast;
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

    const float coefficient = smoothing (n, sampleRate)[fastMatchSamples > 0 ? 1 : 0];
    const float newGain = outputGain + (targetGain - outputGain) * (1.0f - coefficient);

    outputGain = newGain;
    // A sound is usually chosen with the transport stopped: the fast window waits for the music,
    // so it is not used up by silence, and a bounce does not depend on how long the host idled.
    if (rmsIn > silenceRms)
        fastMatchSamples = std::max (fastMatchSamples - n, 0);
    return newGain;
}

} // namespace brewlinger
