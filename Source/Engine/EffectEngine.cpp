#include "Engine/EffectEngine.h"

#include "Engine/EngineMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brewlinger
{

namespace
{
constexpr float levelFloor = 0.002f;        // below this a level no longer colours the sound
constexpr float scatterThreshold = 0.01f;
constexpr float feedbackCeiling = 0.88f;
constexpr float gateClosedGain = 0.04f;
constexpr int stutterFadeSamples = 96;
constexpr double minReverseSamples = 128.0;
constexpr double minStutterSlice = 48.0;
constexpr float swingSmoothingRadians = 345.5752f; // 2 pi x 55 Hz

float unitClamp (float value) noexcept { return std::min (std::max (value, 0.0f), 1.0f); }

// exp (-1 / (seconds x sr)) with the time constant formed in double, then rounded to float.
float decayFactor (double timeConstantSeconds, double sampleRate) noexcept
{
    const auto samples = static_cast<float> (timeConstantSeconds * sampleRate);
    return math::exp (-1.0f / samples);
}

float echoBeatsForGroove (float groove) noexcept
{
    if (groove < 0.33f)
        return 0.5f;
    return groove < 0.66f ? 0.25f : 0.375f;
}

bool isOddStep (int stepIndex) noexcept { return (stepIndex & 1) != 0; }
} // namespace

// The per-sample steps are inlined into the block loop whatever the compiler's size heuristics
// say: as calls they cost register spills on every sample.
#if defined(__GNUC__) || defined(__clang__)
 #define BREWLINGER_PER_SAMPLE [[gnu::always_inline]] inline
#else
 #define BREWLINGER_PER_SAMPLE inline
#endif
// The passes over a chunk are inlined into both compilations of it below.
#define BREWLINGER_CHUNK_PASS BREWLINGER_PER_SAMPLE

#if defined(__GNUC__) && ! defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
 #define BREWLINGER_WIDE_CHUNKS 1
#else
 #define BREWLINGER_WIDE_CHUNKS 0
#endif

EffectEngine::EffectEngine (Instructions instructions)
    : runs (instructions == Instructions::fastest ? &math::fastestRunFunctions() : &math::portableRunFunctions()),
      processChunkWith (instructions == Instructions::fastest && math::wideRunFunctions() != nullptr
                            ? &EffectEngine::processChunkWide
                            : &EffectEngine::processChunkPortable)
{
    detector.prepare (sampleRate);
    deriveCoefficients();
}

void EffectEngine::prepare (double newSampleRate)
{
    // The processor prepares only at supported rates; anything else is limited, never trusted.
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, minSampleRate, maxSampleRate) : minSampleRate;
    sampleRateFloat = static_cast<float> (sampleRate);

    const auto longLength = static_cast<std::size_t> (sampleRate * echoSeconds) + 1;
    echoLines.allocate (longLength);
    history.allocate (longLength);
    swingLines.allocate (static_cast<std::size_t> (sampleRate * swingSeconds) + 1);
    leftBank.allocate (leftCombSeconds, sampleRate);
    rightBank.allocate (rightCombSeconds, sampleRate);
    longestChunk = static_cast<int> (std::min ({ static_cast<std::size_t> (chunkFrames), leftBank.longestRun(), rightBank.longestRun() }));

    detector.prepare (sampleRate);
    deriveCoefficients();
    resetState(); // the lines were allocated cleared: megabytes not to fill twice
}

void EffectEngine::reset()
{
    echoLines.clear();
    swingLines.clear();
    history.clear();
    leftBank.clear();
    rightBank.clear();
    resetState();
}

void EffectEngine::resetState() noexcept
{
    detector.reset();

    phase = 0.0;
    step = 0;
    reportedStep = 0;
    levels = {};
    swingBlend = 0.0f;
    reverse = {};
    stutter = {};
    stutterSlicePosition = 0;
    crushHold = 0;
    held = {};
    heldShaped = {};
    filterState = {};
    gatePhase = 0.0f;
    modulationAngle = 0.0f;
}

void EffectEngine::setParameters (const EngineParameters& newParameters)
{
    parameters = clampedParameters (newParameters);
    deriveCoefficients();
}

void EffectEngine::deriveCoefficients() noexcept
{
    const auto& p = parameters;
    const float sr = sampleRateFloat;
    auto& c = coefficients;

    c.beat = sampleRate * 60.0 / static_cast<double> (p.tempo);
    const double straight = c.beat * 0.25;
    const double swingShare = 0.45 * static_cast<double> (p.swing);
    const double longStep = std::max (straight * (1.0 + swingShare), 1.0);
    const double shortStep = std::max (straight * (1.0 - swingShare), 1.0);
    c.phaseIncrement[0] = 1.0 / longStep;
    c.phaseIncrement[1] = 1.0 / shortStep;
    c.longStepShare = longStep / (longStep + shortStep);

    c.onsetThreshold = (1.0f - p.sensitivity) * 0.055f + 0.002f;

    c.echoSeconds = echoBeatsForGroove (p.groove) * (60.0f / p.tempo);
    c.modulationIncrement = (p.motion * 1.7f + 0.08f) * twoPi / sr;
    c.feedbackBase = p.echo * 0.58f + 0.18f;
    c.combFeedback = p.space * 0.25f + 0.66f;
    c.returnScale = p.percolate * 1.55f + 0.25f;
    c.echoReturn = p.echo * 1.65f + 0.2f;
    c.spaceReturn = p.space * 1.75f + 0.18f;

    c.reverseScale = p.percolate * 1.65f + 0.35f;
    c.stutterScale = p.percolate * 0.34f + 0.62f;
    c.toneBlendScale = p.percolate * 0.38f + 0.55f;

    c.crushSteps = (1.0f - p.chaos) * 38.0f + 10.0f;
    c.crushHoldLength = 1 + static_cast<int> (30.0f * p.percolate);
    c.filterSpan = p.motion * 5000.0f + 7800.0f;
    c.gateIncrement = (p.groove * 10.0f + 6.0f) * (p.tempo / 60.0f) / sr;
    c.gateOpenFraction = p.motion * 0.28f + 0.28f;

    c.dryGain = 1.0f - p.mix;
    c.outputGain = math::decibelsToGain (p.output);
    for (int i = 0; i < numSteps; ++i)
        c.accent[(std::size_t) i] = (accentTable[(std::size_t) i] - 1.0f) * p.groove * 0.82f + 1.0f;

    const double swingDelay = std::max (sampleRate * 60.0 / static_cast<double> (p.tempo) * 0.25
                                            * static_cast<double> (p.swing) * 0.46, 1.0);
    c.swingDelay = std::min (static_cast<std::size_t> (swingDelay), std::max (swingLines.size(), std::size_t { 1 }) - 1);
    c.swingTarget = p.swing * 0.96f;

    const double historyLast = static_cast<double> (history.size()) - 1.0;
    const double reverseSteps = p.groove < 0.5f ? 0.25 : 0.5;
    c.reverseLength = static_cast<int> (std::max (std::min (c.beat * reverseSteps, historyLast), minReverseSamples));
    const auto slice = static_cast<int> (std::max ((static_cast<double> (p.groove) * 0.055 + 0.035) * c.beat, minStutterSlice));
    c.stutterSlice = std::min (slice, static_cast<int> (history.size() / 4));
    c.stutterLength = static_cast<int> ((static_cast<double> (p.percolate) * 0.45 + 0.35) * c.beat);

    c.decay.echo = decayFactor (static_cast<double> (p.echo) * 1.75 + 0.18, sampleRate);
    c.decay.space = decayFactor (static_cast<double> (p.space) * 4.2 + 0.55, sampleRate);
    c.decay.scatter = decayFactor (0.2, sampleRate);
    c.decay.crush = decayFactor (static_cast<double> (p.groove) * 0.22 + 0.1, sampleRate);
    c.decay.filter = decayFactor (static_cast<double> (p.motion) * 0.34 + 0.12, sampleRate);
    c.decay.gate = decayFactor (static_cast<double> (p.groove) * 0.28 + 0.14, sampleRate);
    c.swingSmoothing = 1.0f - math::exp (-swingSmoothingRadians / sr);

    filterCache = {}; // motion may have changed
    echoDelayCache = {}; // so may the tempo, groove and line length
}

void EffectEngine::syncToPpq (double ppq)
{
    if (ppq < 0.0)
        return;

    // Each pair of steps lasts two straight steps whatever the swing, so the song position names
    // the swung step and its phase: the long step takes the pair's first share. A host-synced
    // clock then runs exactly as a free one, and swing is heard at any block size.
    const double pairs = std::floor (ppq * 2.0);
    const double intoPair = ppq * 2.0 - pairs; // 0 to 1
    const double longShare = coefficients.longStepShare;
    const bool inShortStep = intoPair >= longShare;
    const auto pairStep = static_cast<int> ((static_cast<long long> (pairs) * 2) & (numSteps - 1));
    step = pairStep + (inShortStep ? 1 : 0);
    phase = inShortStep ? (intoPair - longShare) / (1.0 - longShare) : intoPair / longShare;
}

void EffectEngine::setClock (int newStep, double newPhase) noexcept
{
    step = ((newStep % numSteps) + numSteps) % numSteps;
    phase = std::min (std::max (newPhase, 0.0), 1.0);
}

BREWLINGER_PER_SAMPLE void EffectEngine::advanceClock() noexcept
{
    const auto& increments = coefficients.phaseIncrement;
    phase += increments[(std::size_t) (step & 1)];
    if (phase >= 1.0)
    {
        // The overshoot is time already spent in the next step: measured in that step's length,
        // so a swung pair lasts exactly two straight steps and the clock never drifts off the
        // song position (without swing the factor is exactly 1).
        const double overshoot = phase - 1.0;
        const auto next = (step + 1) % numSteps;
        phase = overshoot * (increments[(std::size_t) (next & 1)] / increments[(std::size_t) (step & 1)]);
        step = next;
    }
    reportedStep = step;
}

void EffectEngine::triggerStep() noexcept
{
    const auto effect = static_cast<StepEffect> (parameters.steps[(std::size_t) step]);
    const float amount = parameters.amounts[(std::size_t) step];

    if (effect != StepEffect::Dry && random.next() > amount)
        return;

    // A dry step or one at amount 0 changes nothing that could be heard.
    if (effect != StepEffect::Dry && amount > 0.0f)
        ++fireCounts[(std::size_t) step];

    startEffect (effect, amount);
    timeScale = (2.0f * random.next() - 1.0f) * parameters.chaos * 0.32f + 1.0f;
}

void EffectEngine::startEffect (StepEffect effect, float amount) noexcept
{
    switch (effect)
    {
        case StepEffect::Dry: break;
        case StepEffect::Echo: levels.echo = amount; break;
        case StepEffect::Space: levels.space = amount; break;
        case StepEffect::Both: levels.echo = levels.space = amount; break;
        case StepEffect::Scatter: levels.scatter = levels.echo = amount; break;
        case StepEffect::Reverse: startReverse (amount); break;
        case StepEffect::Stutter: startStutter (amount); break;
        case StepEffect::Crush: levels.crush = amount; crushHold = 0; break;
        case StepEffect::Filter: levels.filter = amount; filterPredicted = false; break;
        case StepEffect::Gate: levels.gate = amount; gatePhase = 0.0f; break;
    }
}

void EffectEngine::startReverse (float amount) noexcept
{
    if (history.empty())
        return;

    reverse.amount = amount;
    reverse.remaining = reverse.total = coefficients.reverseLength;
    reverse.readIndex = history.wrapBackward (history.write);
}

void EffectEngine::startStutter (float amount) noexcept
{
    if (history.empty())
        return;

    stutter.amount = amount;
    stutter.counter = 0;
    stutterSlicePosition = 0;
    stutter.slice = coefficients.stutterSlice;
    stutter.remaining = coefficients.stutterLength;
    stutter.sliceStart = history.behindWrite ((std::size_t) stutter.slice);
}

BREWLINGER_PER_SAMPLE EffectEngine::VoiceOutput EffectEngine::readReverse() noexcept
{
    if (reverse.remaining <= 0 || reverse.total <= 0)
        return {};

    const auto stored = history.at (reverse.readIndex);
    const Frame frame { stored.left, stored.right };
    reverse.readIndex = history.wrapBackward (reverse.readIndex);
    const float progress = 1.0f - static_cast<float> (reverse.remaining) / static_cast<float> (reverse.total);
    const float fade = std::min (std::min (12.0f * progress, 12.0f * (1.0f - progress)), 1.0f);
    --reverse.remaining;
    return { frame, fade };
}

BREWLINGER_PER_SAMPLE EffectEngine::VoiceOutput EffectEngine::readStutter() noexcept
{
    if (stutter.remaining <= 0 || stutter.slice <= 0)
        return {};

    auto index = stutter.sliceStart + (std::size_t) stutterSlicePosition;
    if (index >= history.size())
        index -= history.size();

    const auto stored = history.at (index);
    const Frame frame { stored.left, stored.right };
    ++stutter.counter;
    if (++stutterSlicePosition == stutter.slice)
        stutterSlicePosition = 0;

    // A correctly rounded quotient of at least 96 / 96 is at least 1, so the division only
    // matters during the closing fade.
    const float fade = stutter.remaining >= stutterFadeSamples
                           ? 1.0f
                           : static_cast<float> (stutter.remaining) / static_cast<float> (stutterFadeSamples);
    --stutter.remaining;
    return { frame, fade };
}

void EffectEngine::refreshCrush (float inL, float inR) noexcept
{
    if (crushHold > 0)
    {
        --crushHold;
        return;
    }

    const float steps = coefficients.crushSteps;
    held = { std::round (steps * inL) / steps, std::round (steps * inR) / steps };
    heldShaped = { held.left * 2.4f, held.right * 2.4f };
    math::tanhPair (heldShaped.left, heldShaped.right);
    crushHold = coefficients.crushHoldLength;
}

BREWLINGER_PER_SAMPLE float EffectEngine::filterExponent (float open) const noexcept
{
    const float cutoff = coefficients.filterSpan * (open * open) + 180.0f;
    return -twoPi * cutoff / sampleRateFloat;
}

BREWLINGER_PER_SAMPLE float EffectEngine::filterCoefficient() noexcept
{
    // The coefficient is a pure function of the opening. The opening stands still while the
    // level is 0 or too small to change 1 - level; while the level decays, the next sample's
    // opening is known (unless an onset intervenes) and its exponential is taken together with
    // this one's.
    const float open = 1.0f - levels.filter;
    for (const auto& cached : filterCache)
        if (open == cached.open)
            return cached.smoothing;

    const float nextOpen = 1.0f - levels.filter * coefficients.decay.filter;
    float now = 0.0f, next = 0.0f;
    math::expPair (filterExponent (open), filterExponent (nextOpen), now, next);
    filterCache = { { { open, 1.0f - now }, { nextOpen, 1.0f - next } } };
    return filterCache[0].smoothing;
}

BREWLINGER_PER_SAMPLE void EffectEngine::advanceFilter (float inL, float inR, const ChunkScratch& scratch, int frame) noexcept
{
    const float smoothing = filterPredicted ? scratch.filterSmoothing[(std::size_t) frame] : filterCoefficient();
    filterState.left += smoothing * (inL - filterState.left);
    filterState.right += smoothing * (inR - filterState.right);
}

BREWLINGER_PER_SAMPLE float EffectEngine::advanceGate() noexcept
{
    gatePhase += coefficients.gateIncrement;
    if (gatePhase >= 1.0f)
        gatePhase -= 1.0f;
    return gatePhase < coefficients.gateOpenFraction ? 1.0f : gateClosedGain;
}

std::size_t EffectEngine::getEchoDelaySamples() const noexcept
{
    if (echoLines.empty())
        return 0;

    float seconds = coefficients.echoSeconds * timeScale;
    if (levels.scatter > scatterThreshold)
        seconds *= 0.25f;

    const double delay = std::max (static_cast<double> (seconds) * sampleRate, 1.0);
    return std::min (static_cast<std::size_t> (delay), echoLines.size() - 1);
}

// The delay changes only with timeScale, with scatter starting or ending, and per block.
BREWLINGER_PER_SAMPLE std::size_t EffectEngine::echoDelay() noexcept
{
    const bool scattering = levels.scatter > scatterThreshold;
    if (timeScale != echoDelayCache.timeScale || scattering != echoDelayCache.scattering)
        echoDelayCache = { timeScale, scattering, getEchoDelaySamples() };
    return echoDelayCache.delay;
}

float EffectEngine::getEchoFeedback() const noexcept
{
    return std::min (coefficients.feedbackBase + levels.scatter * 0.12f, feedbackCeiling);
}

// The states a chunk can know in advance: the modulation angle, and the filter's opening while
// no filter hit comes (the level then only decays). Both are running chains, advanced in one
// loop so that they overlap; their sines and exponentials then go four at a time. A filter hit
// hands the rest of the chunk back to filterCoefficient().
BREWLINGER_CHUNK_PASS void EffectEngine::prepareChunk (ChunkScratch& scratch, std::size_t numFrames) noexcept
{
    const float increment = coefficients.modulationIncrement;
    const float decay = coefficients.decay.filter;
    float angle = modulationAngle;
    float level = levels.filter;
    auto& opening = scratch.filterSmoothing; // the openings first, the coefficients in the end

    for (std::size_t i = 0; i < numFrames; ++i)
    {
        angle += increment;
        if (angle > twoPi)
            angle -= twoPi;
        scratch.wobble[i] = angle;
        opening[i] = 1.0f - level;
        level *= decay; // as decayLevels() will
    }
    modulationAngle = angle;

    runs->sin (scratch.wobble.data(), numFrames);
    for (std::size_t i = 0; i < numFrames; ++i)
        scratch.wobble[i] = scratch.wobble[i] * parameters.motion * 0.35f;

    // The level never grows between hits, so an opening equal at both ends stands still.
    const bool standsStill = opening[0] == opening[numFrames - 1];
    const std::size_t distinct = standsStill ? 1 : numFrames;
    for (std::size_t i = 0; i < distinct; ++i)
        opening[i] = filterExponent (opening[i]);
    runs->exp (opening.data(), distinct);
    for (std::size_t i = 0; i < distinct; ++i)
        opening[i] = 1.0f - opening[i];
    std::fill (opening.begin() + (std::ptrdiff_t) distinct, opening.begin() + (std::ptrdiff_t) numFrames, opening[0]);
    filterPredicted = true;
}

BREWLINGER_PER_SAMPLE EffectEngine::Frame EffectEngine::runEcho (float inL, float inR, float wobble) noexcept
{
    Frame tap;
    if (! echoLines.empty())
    {
        const auto readIndex = echoLines.behindWrite (echoDelay());
        const auto stored = echoLines.at (readIndex);
        tap = { stored.left, stored.right };
    }

    const float send = unitClamp (levels.echo * 1.5f);
    const float feedback = getEchoFeedback();

    // Each side feeds the other's line: the echoes bounce between left and right.
    if (! echoLines.empty())
        echoLines.push ((0.65f + wobble) * tap.right * feedback + send * inL,
                        (0.65f - wobble) * tap.left * feedback + send * inR);
    return tap;
}

// The banks' outputs were read before the chunk; their inputs are written back after it.
BREWLINGER_PER_SAMPLE EffectEngine::Frame EffectEngine::runSpace (Frame echoTap, float inL, float inR,
                                                                 ChunkScratch& scratch, int frame) noexcept
{
    const auto i = static_cast<std::size_t> (frame);
    const float spaceSend = unitClamp (levels.space * 2.0f) * (inL + inR) * 0.68f;
    scratch.combInLeft[i] = echoTap.left * 0.1f + spaceSend;
    scratch.combInRight[i] = echoTap.right * 0.1f + spaceSend;
    return { scratch.combLeft[i], scratch.combRight[i] };
}

BREWLINGER_PER_SAMPLE float EffectEngine::beforeSoftClip (float dry, float wet) const noexcept
{
    const auto& c = coefficients;
    return (dry * c.dryGain + wet * parameters.mix) * c.outputGain * c.accent[(std::size_t) step];
}

BREWLINGER_PER_SAMPLE float EffectEngine::swingTarget() const noexcept
{
    return isOddStep (step) ? coefficients.swingTarget : 0.0f;
}

BREWLINGER_PER_SAMPLE float EffectEngine::advanceSwingBlend() noexcept
{
    swingBlend += coefficients.swingSmoothing * (swingTarget() - swingBlend);
    return swingBlend;
}

// A delay of at least the chunk reads only frames written before it: the taps are read in one
// stretch and the chunk written after them. A shorter delay reads this chunk's own frames, so
// it goes frame by frame.
BREWLINGER_CHUNK_PASS void EffectEngine::applySwingDelay (float* left, float* right, const ChunkScratch& scratch, int numFrames) noexcept
{
    if (swingLines.empty())
        return;

    const auto count = static_cast<std::size_t> (numFrames);
    const auto delay = coefficients.swingDelay;
    std::array<float, chunkFrames> tapLeft, tapRight;

    if (delay >= count)
    {
        swingLines.copyOut (swingLines.behindWrite (delay), tapLeft.data(), tapRight.data(), count);
        swingLines.pushAll (left, right, count);
    }
    else
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto stored = swingLines.at (swingLines.behindWrite (delay));
            tapLeft[i] = stored.left;
            tapRight[i] = stored.right;
            swingLines.push (left[i], right[i]);
        }
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        const float blend = scratch.swingBlend[i];
        left[i] = (1.0f - blend) * left[i] + blend * tapLeft[i];
        right[i] = (1.0f - blend) * right[i] + blend * tapRight[i];
    }
}

BREWLINGER_PER_SAMPLE void EffectEngine::decayLevels() noexcept
{
    const auto& decay = coefficients.decay;
    levels.echo *= decay.echo;
    levels.space *= decay.space;
    levels.scatter *= decay.scatter;
    levels.crush *= decay.crush;
    levels.filter *= decay.filter;
    levels.gate *= decay.gate;
}

BREWLINGER_PER_SAMPLE void EffectEngine::processUpToSoftClip (float& left, float& right, ChunkScratch& scratch, int frame) noexcept
{
    const float inL = left;
    const float inR = right;
    const auto& c = coefficients;

    if (parameters.playing)
        advanceClock();

    if (detector.detect ((inL + inR) * 0.5f, c.onsetThreshold))
        triggerStep();

    if (! history.empty())
        history.push (inL, inR);

    const auto reversed = readReverse();
    const auto stuttered = readStutter();

    if (levels.crush > levelFloor)
        refreshCrush (inL, inR);

    advanceFilter (inL, inR, scratch, frame);
    const float gateGain = advanceGate();
    const Frame echoTap = runEcho (inL, inR, scratch.wobble[(std::size_t) frame]);
    const Frame comb = runSpace (echoTap, inL, inR, scratch, frame);

    const float echoGain = c.echoReturn * levels.echo * c.returnScale;
    const float spaceGain = c.spaceReturn * levels.space * c.returnScale;
    const float reverseGain = reversed.fade * reverse.amount * c.reverseScale;
    float wetL = inL + echoTap.left * echoGain + comb.left * spaceGain + reverseGain * reversed.frame.left;
    float wetR = inR + echoTap.right * echoGain + comb.right * spaceGain + reverseGain * reversed.frame.right;

    if (stuttered.fade > 0.0f)
    {
        const float o = stuttered.fade * stutter.amount * c.stutterScale;
        wetL = o * stuttered.frame.left * 1.35f + wetL * (1.0f - o);
        wetR = o * stuttered.frame.right * 1.35f + wetR * (1.0f - o);
    }

    if (levels.crush > levelFloor)
    {
        const float o = c.toneBlendScale * levels.crush;
        wetL = heldShaped.left * o + wetL * (1.0f - o);
        wetR = heldShaped.right * o + wetR * (1.0f - o);
    }

    if (levels.filter > levelFloor)
    {
        const float o = c.toneBlendScale * levels.filter;
        wetL = filterState.left * 1.25f * o + wetL * (1.0f - o);
        wetR = filterState.right * 1.25f * o + wetR * (1.0f - o);
    }

    if (levels.gate > levelFloor)
    {
        const float m = levels.gate * gateGain + (1.0f - levels.gate);
        wetL *= m;
        wetR *= m;
    }

    left = beforeSoftClip (inL, wetL);
    right = beforeSoftClip (inR, wetR);
    decayLevels();
}

// The frames of a chunk run in passes: the modulation, whose sines depend on nothing else; the
// filter's coefficients while no hit comes; the comb banks' delayed samples, written before the
// chunk; the effects up to the soft clip, whose
// state carries from frame to frame; the combs' inputs; the soft clip, which carries nothing, so
// the processor works on several frames at once; and the swing delay. Each frame still takes
// exactly the operations of one processSample.
BREWLINGER_CHUNK_PASS void EffectEngine::processChunk (float* left, float* right, int numFrames) noexcept
{
    ChunkScratch scratch;
    const auto count = static_cast<std::size_t> (numFrames);

    prepareChunk (scratch, count);

    leftBank.readOutputs (scratch.combLeft.data(), count);
    rightBank.readOutputs (scratch.combRight.data(), count);

    const bool swinging = ! swingLines.empty();
    for (int i = 0; i < numFrames; ++i)
    {
        processUpToSoftClip (left[i], right[i], scratch, i);
        if (swinging)
            scratch.swingBlend[(std::size_t) i] = advanceSwingBlend();
    }

    leftBank.writeInputs (scratch.combInLeft.data(), coefficients.combFeedback, count);
    rightBank.writeInputs (scratch.combInRight.data(), coefficients.combFeedback, count);

    runs->tanh (left, count);
    runs->tanh (right, count);

    applySwingDelay (left, right, scratch, numFrames);
}

// The chunk's passes compiled twice: for any processor, and with AVX2, whose three-operand
// instructions and wider registers carry the same operations in fewer instructions.
void EffectEngine::processChunkPortable (float* left, float* right, int numFrames) noexcept
{
    processChunk (left, right, numFrames);
}

#if BREWLINGER_WIDE_CHUNKS
[[gnu::target ("avx2")]] void EffectEngine::processChunkWide (float* left, float* right, int numFrames) noexcept
{
    processChunk (left, right, numFrames);
}
#else
void EffectEngine::processChunkWide (float* left, float* right, int numFrames) noexcept
{
    processChunk (left, right, numFrames);
}
#endif

void EffectEngine::processSample (float& left, float& right)
{
    (this->*processChunkWith) (&left, &right, 1);
}

void EffectEngine::process (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += longestChunk)
        (this->*processChunkWith) (left + start, right + start, std::min (longestChunk, numSamples - start));
}

std::size_t EffectEngine::getCombLength (bool rightBankWanted, std::size_t comb) const noexcept
{
    return (rightBankWanted ? rightBank : leftBank).lineLength (comb);
}

} // namespace brewlinger
