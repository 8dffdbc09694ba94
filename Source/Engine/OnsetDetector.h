#pragma once

#include <array>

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
    static constexpr int numBands = 3;

    float strengthOf (float input) noexcept;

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

} // namespace brewlinger
