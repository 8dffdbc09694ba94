#pragma once

namespace brewlinger
{

// Keeps the effected signal near the loudness of what came in: once per block it moves a gain
// towards the ratio of input and output RMS, slowly, or quickly for the first 1.5 s of input
// heard after a new sound has been loaded.
class OutputLevelMatcher
{
public:
    void reset() noexcept;

    // Opens the fast window for the given number of samples of heard (not silent) input.
    void openFastWindow (int samples) noexcept { fastMatchSamples = samples; }

    // Takes the block's mean squares (sums of (L*L + R*R) / 2 over numSamples) and returns the
    // gain at the block's end; the block should ramp from getGain() (read before) to it.
    float advance (double sumIn, double sumOut, int numSamples, double sampleRate) noexcept;

    float getGain() const noexcept { return outputGain; }
    float getTargetGain() const noexcept { return targetGain; }
    int getFastMatchSamples() const noexcept { return fastMatchSamples; }

    static constexpr double fastWindowSeconds = 1.5;

private:
    float outputGain = 1.0f;
    float targetGain = 1.0f;
    int fastMatchSamples = 0;
};

} // namespace brewlinger
