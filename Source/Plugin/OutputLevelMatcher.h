#pragma once

#include <array>

namespace brewlinger
{

// Sums of (L*L + R*R) / 2 over a run of frames, kept in four partial sums so the additions do not
// wait for one another. Each frame goes to the partial sum its index in the run names, so the
// total does not depend on how the run arrived in pieces.
class MeanSquares
{
public:
    // Adds numSamples frames that are frames firstIndex onwards of the run.
    void add (const float* left, const float* right, int numSamples, int firstIndex) noexcept;
    void addFrame (int index, float left, float right) noexcept;
    double total() const noexcept { return (partial[0] + partial[1]) + (partial[2] + partial[3]); }
    void clear() noexcept { partial = {}; }

private:
    std::array<double, 4> partial {};
};

// Keeps the effected signal near the loudness of what came in: it moves a gain towards the ratio
// of input and output RMS, slowly, or quickly for the first 1.5 s of input heard after a new sound
// has been loaded, and limits every sample.
//
// It measures in windows of a fixed length counted from the stream's start, whatever blocks the
// host splits the stream into, so a bounce at 4096-sample blocks sounds as live play at 64. Each
// window is ramped from the gain of two windows back to the gain its predecessor's measurement
// gave: the ramp is known when the window starts.
class OutputLevelMatcher
{
public:
    // Samples per window: as short as the smallest blocks hosts play live at, so the level there
    // is what it was when the matcher worked once per host block.
    static constexpr int windowLength = 64;
    static constexpr double fastWindowSeconds = 1.5;
    // No output sample goes beyond this.
    static constexpr float outputLimit = 0.98f;

    // Back to gain 1 at the start of a window (the stream starts again).
    void reset() noexcept;
    // A new window grid from the next sample on, keeping the gain reached (the host starts
    // playing): windows then fall the same whatever the host ran before.
    void restartWindows() noexcept;

    // Opens the fast window for the given number of samples of heard (not silent) input.
    void openFastWindow (int samples) noexcept { fastMatchSamples = samples; }

    // The stream goes through in runs of up to this many windows, so the effect can work on long
    // stretches: frames the current run may still take, counted from the current window's start.
    static constexpr int windowsPerRun = 32;
    int samplesLeftInWindow() const noexcept { return windowLength - windowPosition; }
    int samplesLeftInRun() const noexcept { return windowLength * windowsPerRun - windowPosition; }

    // The next run's frames as they go into the effect, at once or frame by frame (index within
    // the run), before the effect overwrites them.
    void measureInput (const float* left, const float* right, int numSamples) noexcept;
    void measureInputFrame (int index, float left, float right) noexcept;

    // Then the run as it came out of the effect, at offset in every channel (0 and 1 measured):
    // window by window, measures it, ramps and limits it (when apply is set), and where a window
    // fills up updates the gain.
    void level (float* const* channels, int numChannels, int offset, int numSamples, bool apply, double sampleRate) noexcept;

    // One window's update: takes its mean squares (sums over numSamples) and returns the gain
    // reached at its end.
    float advance (double sumIn, double sumOut, int numSamples, double sampleRate) noexcept;

    float getGain() const noexcept { return outputGain; }
    float getTargetGain() const noexcept { return targetGain; }
    int getFastMatchSamples() const noexcept { return fastMatchSamples; }

private:
    // exp (-n / (T x rate)) for the slow and the fast time constant.
    const std::array<float, 2>& smoothing (int numSamples, double sampleRate) noexcept;
    struct Smoothing
    {
        int numSamples = 0;
        double sampleRate = 0.0;
        std::array<float, 2> slowAndFast {};
    };
    Smoothing coefficients;

    float outputGain = 1.0f;
    float targetGain = 1.0f;
    int fastMatchSamples = 0;

    int windowPosition = 0;
    std::array<MeanSquares, windowsPerRun + 1> heardIn; // the current window's, then the run's next
    MeanSquares heardOut;
    float rampStart = 1.0f;     // the current window's gain at its first frame
    float rampIncrement = 0.0f; // and per frame after it
};

} // namespace brewlinger
