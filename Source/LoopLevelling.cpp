/*
 * Levels a loop in place. The mean of each channel is subtracted first, and the same pass gathers
 * the peak and the energy, so both describe the centred signal. One gain is then derived from
 * these figures across the channels and applied to them alike, which keeps their balance. With no
 * samples or no channels the buffer is left untouched.
 */
#include "LoopLevelling.h"

#include <algorithm>
#include <cmath>

namespace brewlinger
{

namespace
{
constexpr float targetPeak = 0.86f;
constexpr float targetRms = 0.19f;
constexpr float silenceLevel = 1.0e-6f;
constexpr float minGain = 0.32f;
constexpr float maxGain = 1.25f;
constexpr float sampleLimit = 0.92f;

// Each channel's sum runs in sample order; two channels are summed side by side, so that neither
// sum waits for the other's additions and the sums stay exactly what one channel at a time gave.
void sumChannelPair (const float* first, const float* second, int count, double& firstSum, double& secondSum) noexcept
{
    double a = 0.0, b = 0.0;
    for (int i = 0; i < count; ++i)
    {
        a += first[i];
        b += second[i];
    }
    firstSum = a;
    secondSum = b;
}

double sumOf (const float* samples, int count) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += samples[i];
    return sum;
}

// Adds to sumOfSquares rather than setting it, so the caller's total spans the channels, while the
// returned peak is this channel's alone. Needs a count of at least 1, because the mean divides by
// it.
float removeMean (float* samples, int count, double sum, double& sumOfSquares) noexcept
{
    const double mean = sum / count;

    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const auto corrected = (float) (samples[i] - mean);
        samples[i] = corrected;
        sumOfSquares += (double) corrected * corrected;
        peak = std::max (peak, std::abs (corrected));
    }
    return peak;
}

float levellingGain (float peak, float rms) noexcept
{
    const float peakGain = peak > silenceLevel ? targetPeak / peak : 1.0f;
    const float rmsGain = rms > silenceLevel ? targetRms / rms : 1.0f;
    const float gain = std::min (rmsGain, peakGain);
    return gain < minGain ? minGain : std::min (gain, maxGain);
}
} // namespace

void normaliseLoop (float* const* channels, int numChannels, int count) noexcept
{
    if (count < 1 || numChannels < 1)
        return;

    double sumOfSquares = 0.0;
    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; channel += 2)
    {
        const int inStep = std::min (2, numChannels - channel);
        double sums[2] {};
        if (inStep == 2)
            sumChannelPair (channels[channel], channels[channel + 1], count, sums[0], sums[1]);
        else
            sums[0] = sumOf (channels[channel], count);

        for (int k = 0; k < inStep; ++k)
            peak = std::max (peak, removeMean (channels[channel + k], count, sums[k], sumOfSquares));
    }

    const auto rms = (float) std::sqrt (sumOfSquares / std::max (1.0, (double) count * numChannels));
    const float gain = levellingGain (peak, rms);

    // The clamp matters when minGain has raised the gain: a peak of 4.0 asks for 0.215, gets 0.32,
    // and the resulting 1.28 is cut to 0.92.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < count; ++i)
            channels[channel][i] = std::clamp (channels[channel][i] * gain, -sampleLimit, sampleLimit);
}

} // namespace brewlinger
