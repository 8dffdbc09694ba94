#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace brewlinger
{

// Three-band transient detector: an onset is a band whose fast envelope rises clearly
// above its slow one. Splitting into bands lets a hi-hat register over a sustained bass.
class OnsetDetector
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Tracks one mono sample; true when it is an onset louder than `threshold`
    // and the hold-off since the previous onset has run out.
    bool detect (float input, float threshold) noexcept;

    int getHoldoff() const noexcept { return holdoff; }

private:
    static constexpr std::size_t numBands = 3;

    // Tracks one mono sample; true when some band's fast envelope stands more than `threshold`
    // above its slow one (or the threshold is below zero).
    bool risesAbove (float input, float threshold) noexcept;

    float lowSplit = 0.0f;   // 1 - exp (-2 pi 180 Hz / sr)
    float highSplit = 0.0f;  // 1 - exp (-2 pi 4200 Hz / sr)
    float fastSmoothing = 0.0f;
    float slowSmoothing = 0.0f;
    int holdoffLength = 0;

    float lowA = 0.0f;
    float lowB = 0.0f;
    std::array<float, numBands> fast {};
    std::array<float, numBands> slow {};
    int holdoff = 0;
};

// Inline: the engine runs the detector on every sample. The bands' comparisons are combined
// without branches: which band leads changes with every hit, so a branch per band would be
// mispredicted all the time.
inline bool OnsetDetector::risesAbove (float input, float threshold) noexcept
{
    lowA += lowSplit * (input - lowA);
    lowB += highSplit * (input - lowB);

    const std::array<float, numBands> magnitudes { std::abs (lowA), std::abs (lowB - lowA), std::abs (input - lowB) };
    bool rising = 0.0f > threshold;

    for (std::size_t band = 0; band < numBands; ++band)
    {
        fast[band] += fastSmoothing * (magnitudes[band] - fast[band]);
        slow[band] += slowSmoothing * (magnitudes[band] - slow[band]);
        rising |= fast[band] - slow[band] > threshold;
    }

    return rising;
}

inline bool OnsetDetector::detect (float input, float threshold) noexcept
{
    const bool rising = risesAbove (input, threshold);

    if (holdoff > 0)
    {
        --holdoff;
        return false;
    }

    if (! rising)
        return false;

    holdoff = holdoffLength;
    return true;
}

} // namespace brewlinger
