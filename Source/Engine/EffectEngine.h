#pragma once

#include "Engine/CombBank.h"
#include "Engine/EngineParameters.h"
#include "Engine/EngineTables.h"
#include "Engine/OnsetDetector.h"
#include "Engine/StereoRing.h"
#include "Engine/XorShiftRandom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace brewlinger
{

namespace math
{
struct RunFunctions;
}

// Effect levels: set by an onset, decaying exponentially every sample.
struct Envelopes
{
    float echo = 0.0f;
    float space = 0.0f;
    float scatter = 0.0f;
    float crush = 0.0f;
    float filter = 0.0f;
    float gate = 0.0f;
};

struct ReverseVoice
{
    std::size_t readIndex = 0;
    int remaining = 0;
    int total = 0;
    float amount = 1.0f;
};

struct StutterVoice
{
    std::size_t sliceStart = 0;
    int counter = 0;
    int slice = 0;
    int remaining = 0;
    float amount = 1.0f;
};

// Stereo per-sample processor: a swung 16-step clock, an onset detector, and the
// effect each onset fires on the current step. Not thread-safe; never allocates
// or locks after prepare().
class EffectEngine
{
public:
    // Which of the processor's instructions the engine may use: the fastest it has (AVX2 where
    // present), or those of every x86-64 (or other) processor. Both give the same bits.
    enum class Instructions
    {
        fastest,
        portable
    };

    explicit EffectEngine (Instructions instructions = Instructions::fastest);

    void prepare (double sampleRate);
    void reset();
    void setParameters (const EngineParameters& newParameters);
    // Puts the swung clock where a host's song position (in quarter notes, from 0) says it is.
    void syncToPpq (double ppq);
    void setClock (int newStep, double newPhase) noexcept;
    void processSample (float& left, float& right);
    // The same as processSample on each pair in turn.
    void process (float* left, float* right, int numSamples) noexcept;

    int getReportedStep() const noexcept { return reportedStep; }
    // How often each step has fired its effect since the engine was made. A reset keeps the
    // counts, so whoever watches them for a change never mistakes a reset for a fire.
    const std::array<std::uint32_t, numSteps>& getFireCounts() const noexcept { return fireCounts; }
    int getStep() const noexcept { return step; }
    double getPhase() const noexcept { return phase; }
    double getSampleRate() const noexcept { return sampleRate; }
    const EngineParameters& getParameters() const noexcept { return parameters; }

    const Envelopes& getEnvelopes() const noexcept { return levels; }
    const ReverseVoice& getReverseVoice() const noexcept { return reverse; }
    const StutterVoice& getStutterVoice() const noexcept { return stutter; }
    float getTimeScale() const noexcept { return timeScale; }
    std::uint32_t getRandomState() const noexcept { return random.getState(); }
    int getHoldoff() const noexcept { return detector.getHoldoff(); }
    int getCrushHoldCounter() const noexcept { return crushHold; }
    float getGatePhase() const noexcept { return gatePhase; }
    float getSwingBlend() const noexcept { return swingBlend; }
    std::size_t getEchoLineLength() const noexcept { return echoLines.size(); }
    std::size_t getHistoryLength() const noexcept { return history.size(); }
    std::size_t getSwingLineLength() const noexcept { return swingLines.size(); }
    std::size_t getCombLength (bool rightBank, std::size_t comb) const noexcept;

    // The echo's read distance for the next sample (0 before prepare).
    std::size_t getEchoDelaySamples() const noexcept;
    // The share of each echo tap written back into the other side's line.
    float getEchoFeedback() const noexcept;

private:
    struct Frame
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    struct VoiceOutput
    {
        Frame frame;
        float fade = 0.0f;
    };

    // Everything that depends only on the parameters and the sample rate, worked out once
    // per block with exactly the operations the per-sample formulas would use.
    struct Coefficients
    {
        std::array<double, 2> phaseIncrement {}; // long (even) and short (odd) step
        double longStepShare = 0.5;              // of a pair of steps, the long step's share
        double beat = 0.0;
        float onsetThreshold = 0.0f;
        float echoSeconds = 0.0f;
        float modulationIncrement = 0.0f;
        float feedbackBase = 0.0f;
        float combFeedback = 0.0f;
        float echoReturn = 0.0f;
        float spaceReturn = 0.0f;
        float returnScale = 0.0f;
        float reverseScale = 0.0f;
        float stutterScale = 0.0f;
        float toneBlendScale = 0.0f;
        float crushSteps = 0.0f;
        int crushHoldLength = 0;
        float filterSpan = 0.0f;
        float gateIncrement = 0.0f;
        float gateOpenFraction = 0.0f;
        float dryGain = 0.0f;
        float outputGain = 0.0f;
        std::array<float, numSteps> accent {};
        std::size_t swingDelay = 0;
        float swingTarget = 0.0f;
        int reverseLength = 0;
        int stutterSlice = 0;
        int stutterLength = 0;
        Envelopes decay;
        float swingSmoothing = 0.0f;
    };

    void deriveCoefficients() noexcept;
    void resetState() noexcept; // everything reset clears but the lines

    void advanceClock() noexcept;
    void triggerStep() noexcept;
    void startEffect (StepEffect effect, float amount) noexcept;
    void startReverse (float amount) noexcept;
    void startStutter (float amount) noexcept;

    VoiceOutput readReverse() noexcept;
    VoiceOutput readStutter() noexcept;
    void refreshCrush (float inL, float inR) noexcept;
    float filterExponent (float open) const noexcept;
    float filterCoefficient() noexcept;
    float advanceGate() noexcept;
    std::size_t echoDelay() noexcept;
    Frame runEcho (float inL, float inR, float wobble) noexcept;
    static constexpr int chunkFrames = 64;

    // What the passes over one chunk of frames hand each other.
    struct ChunkScratch
    {
        std::array<float, chunkFrames> wobble, swingBlend, filterSmoothing;
        std::array<float, chunkFrames> combLeft, combRight;     // the banks' outputs
        std::array<float, chunkFrames> combInLeft, combInRight; // and what goes into them
    };

    void prepareChunk (ChunkScratch& scratch, std::size_t numFrames) noexcept;
    void advanceFilter (float inL, float inR, const ChunkScratch& scratch, int frame) noexcept;
    Frame runSpace (Frame echoTap, float inL, float inR, ChunkScratch& scratch, int frame) noexcept;
    float beforeSoftClip (float dry, float wet) const noexcept;
    float swingTarget() const noexcept;
    float advanceSwingBlend() noexcept;
    void applySwingDelay (float* left, float* right, const ChunkScratch& scratch, int numFrames) noexcept;
    void decayLevels() noexcept;
    void processUpToSoftClip (float& left, float& right, ChunkScratch& scratch, int frame) noexcept;
    void processChunk (float* left, float* right, int numFrames) noexcept;
    void processChunkPortable (float* left, float* right, int numFrames) noexcept;
    void processChunkWide (float* left, float* right, int numFrames) noexcept;

    EngineParameters parameters;
    Coefficients coefficients;
    int reportedStep = 0;
    std::array<std::uint32_t, numSteps> fireCounts {};

    double sampleRate = 44100.0;
    float sampleRateFloat = 44100.0f;
    double phase = 0.0;
    int step = 0;

    OnsetDetector detector;
    StereoRing echoLines;
    StereoRing swingLines;
    float swingBlend = 0.0f;
    Envelopes levels;
    StereoRing history;
    ReverseVoice reverse;
    StutterVoice stutter;
    int stutterSlicePosition = 0; // counter mod slice, kept without a division
    int crushHold = 0;
    Frame held;
    Frame heldShaped; // tanh of the held values, refreshed with them
    Frame filterState;
    struct FilterSmoothing
    {
        float open = std::numeric_limits<float>::quiet_NaN(); // 1 - filterLevel at which it holds
        float smoothing = 0.0f;                                // 1 - c for that opening
    };
    std::array<FilterSmoothing, 2> filterCache {};
    struct EchoDelay
    {
        float timeScale = std::numeric_limits<float>::quiet_NaN(); // the key: timeScale and
        bool scattering = false;                                   // scatter above its threshold
        std::size_t delay = 0;
    };
    EchoDelay echoDelayCache;
    float gatePhase = 0.0f;
    float modulationAngle = 0.0f;
    float timeScale = 1.0f;
    XorShiftRandom random;
    CombBank leftBank, rightBank;
    bool filterPredicted = false; // filterSmoothing holds this chunk's coefficients
    const math::RunFunctions* runs; // sines, exponentials and soft clips four at a time
    void (EffectEngine::*processChunkWith) (float*, float*, int) noexcept;
    int longestChunk = chunkFrames; // no longer than the shortest comb line
};

} // namespace brewlinger
