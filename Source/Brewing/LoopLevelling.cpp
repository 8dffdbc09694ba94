#include "Brewing/LoopLevelling.h"

#include <algorithm>
#include <array>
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

// A sum in four interleaved partial sums, so that the additions do not wait for one another: a
// long bar's sum was one chain of hundreds of thousands of dependent additions.
template <typename Term>
double sumOfTerms (int count, Term&& term) noexcept
{
    double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        p0 += term (i);
        p1 += term (i + 1);
        p2 += term (i + 2);
        p3 += term (i + 3);
    }
    for (; i < count; ++i)
        p0 += term (i);
    return (p0 + p1) + (p2 + p3);
}

double sumOf (const float* samples, int count) noexcept
{
    return sumOfTerms (count, [samples] (int i) { return (double) samples[i]; });
}

// Takes the mean out of a channel; returns its peak and adds its sum of squares. Four frames a
// step, each with its own partial peak and sum, so that no frame waits for the one before.
float removeMean (float* samples, int count, double sum, double& sumOfSquares) noexcept
{
    const double mean = sum / count;
    std::array<float, 4> peaks {};
    std::array<double, 4> squares {};

    const auto take = [&] (int i, std::size_t lane)
    {
        const auto corrected = (float) (samples[i] - mean);
        samples[i] = corrected;
        const float magnitude = std::abs (corrected);
        peaks[lane] = magnitude > peaks[lane] ? magnitude : peaks[lane];
        squares[lane] += (double) corrected * corrected;
    };

    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t lane = 0; lane < 4; ++lane)
            take (i + (int) lane, lane);
    for (; i < count; ++i)
        take (i, 0);

    sumOfSquares += (squares[0] + squares[1]) + (squares[2] + squares[3]);
    return std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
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
    for (int channel = 0; channel < numChannels; ++channel)
        peak = std::max (peak, removeMean (channels[channel], count, sumOf (channels[channel], count), sumOfSquares));

    const auto rms = (float) std::sqrt (sumOfSquares / std::max (1.0, (double) count * numChannels));
    const float gain = levellingGain (peak, rms);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < count; ++i)
            channels[channel][i] = std::clamp (channels[channel][i] * gain, -sampleLimit, sampleLimit);
}

} // namespace brewlinger
