#include "PluginProcessor.h"

#include "FactoryRecipes.h"
#include "LoopLevelling.h"

using namespace brewlinger;

namespace
{
constexpr float outputLimit = 0.98f;

// A misbehaving plug-in upstream can send NaN or infinity; heard as silence it cannot poison
// the delay lines, the filters, the capture or the level matcher.
inline float finiteOrSilence (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

void silenceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = finiteOrSilence (samples[i]);
}

inline double meanSquare (const float* left, const float* right, int i) noexcept
{
    return (double) (left[i] * left[i] + right[i] * right[i]) * 0.5;
}

// The sum of (L*L + R*R) / 2 over the block, in four interleaved partial sums so the additions
// do not wait for one another. The partial sums live in registers, four frames a step: kept in
// an array indexed by frame, they went through memory on every frame.
double meanSquareSum (const float* left, const float* right, int numSamples) noexcept
{
    double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0;
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        p0 += meanSquare (left, right, i);
        p1 += meanSquare (left, right, i + 1);
        p2 += meanSquare (left, right, i + 2);
        p3 += meanSquare (left, right, i + 3);
    }
    double* const partial[4] = { &p0, &p1, &p2, &p3 };
    for (; i < numSamples; ++i)
        *partial[i & 3] += meanSquare (left, right, i);
    return (p0 + p1) + (p2 + p3);
}

// Ramps a channel from one gain to the other across the block and limits it. Each frame's gain
// is worked out from its index rather than by adding the step frame after frame, so the frames
// do not wait on one another and the loop vectorises. A NaN, should one ever come, leaves as the
// lower limit.
void rampAndLimit (float* samples, int numSamples, float startGain, float endGain, float limit) noexcept
{
    const float increment = (endGain - startGain) / (float) std::max (numSamples, 1);
    for (int i = 0; i < numSamples; ++i)
    {
        const float ramped = samples[i] * (startGain + increment * (float) i);
        const float aboveFloor = ramped > -limit ? ramped : -limit;
        samples[i] = aboveFloor < limit ? aboveFloor : limit;
    }
}
} // namespace

BrewlingerAudioProcessor::BrewlingerAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateTreeType, createParameterLayout())
{
}

BrewlingerAudioProcessor::~BrewlingerAudioProcessor() = default;

bool BrewlingerAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void BrewlingerAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // At a rate no audio equipment runs at, the buffers are left as they are and every block
    // comes out silent (processBlock), until the host prepares at a usable rate.
    rateSupported.store (isSupportedSampleRate (newSampleRate), std::memory_order_release);
    if (! rateSupported.load (std::memory_order_relaxed))
        return;

    engine.prepare (newSampleRate);
    sampleRate = newSampleRate;
    session.prepare (newSampleRate);
    wasPlaying = false;
    hostPosition.reset();
    // A sound loaded before the host prepares still gets its fast level match: hosts restore a
    // program or state before or after activating, and either order must sound the same.
    levelMatcher.reset();
}

//==============================================================================
EngineParameters BrewlingerAudioProcessor::readParameters (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) const noexcept
{
    // A value a host made NaN keeps the one the engine plays now.
    auto snapshot = parameterStore.readSnapshot (engine.getParameters());
    if (position.hasValue())
    {
        if (auto bpm = position->getBpm(); bpm && std::isfinite (*bpm) && std::abs (*bpm) < (double) std::numeric_limits<float>::max())
            snapshot.tempo = (float) *bpm;
        snapshot.playing = position->getIsPlaying();
    }

    return snapshot;
}

void BrewlingerAudioProcessor::followTransport (bool isPlaying) noexcept
{
    if (! isPlaying && wasPlaying)
    {
        engine.reset();
        recorder.transportStopped();
    }
    wasPlaying = isPlaying;
}

void BrewlingerAudioProcessor::followSongPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                                   bool isPlaying, int numSamples) noexcept
{
    const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::nullopt;
    if (! ppq.hasValue() || ! std::isfinite (*ppq))
        return;

    engine.syncToPpq (*ppq);
    const double hostBpm = position->getBpm().orFallback ((double) ParameterStore::defaultTempo);
    const double bpm = std::isfinite (hostBpm) && hostBpm > 0.0 ? hostBpm : (double) ParameterStore::defaultTempo;
    recorder.followBarLine (isPlaying ? LoopRecorder::findBarLine (*ppq, bpm, sampleRate, numSamples) : -1);
}

void BrewlingerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processLiveBlock (buffer);
    renderCaptureInPlaceWhenNonRealtime();
}

void BrewlingerAudioProcessor::processLiveBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const LoopRecorder::BlockScope recorderBlock (recorder);

    if (! rateSupported.load (std::memory_order_acquire))
    {
        buffer.clear();
        return;
    }

    if (buffer.getNumChannels() < 2)
        return;

    if (patternChanged.exchange (false, std::memory_order_acq_rel))
        engine.reset();

    const auto position = hostPosition.positionForBlock (getPlayHead(), buffer.getNumSamples(), sampleRate);
    const auto snapshot = readParameters (position);
    tempo.store (snapshot.tempo, std::memory_order_relaxed);
    recorder.followTempo (snapshot.tempo);

    followTransport (snapshot.playing);
    engine.setParameters (snapshot);

    followSongPosition (position, snapshot.playing, buffer.getNumSamples());

    double sumIn = 0.0, sumOut = 0.0;
    processSamples (buffer, snapshot.playing, sumIn, sumOut);

    if (recipeLoaded.exchange (false, std::memory_order_acq_rel))
        levelMatcher.openFastWindow (juce::roundToInt (sampleRate * OutputLevelMatcher::fastWindowSeconds));

    applyOutputLevel (buffer, sumIn, sumOut);
    currentStep.store (engine.getReportedStep(), std::memory_order_relaxed);
}

// Nobody listens live to a non-realtime run, so a bar whose capture has just ended is rendered
// here and then, not whenever a worker happens to finish: an offline export then sounds the
// same every time. In real time the session's scheduler renders it on the message thread. It
// runs after the block has left the loop recorder's hand-over, which publishing the bar waits for.
void BrewlingerAudioProcessor::renderCaptureInPlaceWhenNonRealtime()
{
    if (isNonRealtime() && recorder.getState() == CaptureState::Captured)
        session.renderInPlace();
}

void BrewlingerAudioProcessor::processSamples (juce::AudioBuffer<float>& buffer, bool isPlaying, double& sumIn, double& sumOut) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();

    if (numSamples > 0 && ! recorder.blockNeedsSampleHooks())
    {
        silenceNonFinite (left, numSamples);
        silenceNonFinite (right, numSamples);
        sumIn = meanSquareSum (left, right, numSamples);
        engine.process (left, right, numSamples);
        sumOut = meanSquareSum (left, right, numSamples);
        recorder.skipSampleHooks (engine.getReportedStep());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = finiteOrSilence (left[i]);
        const float inR = finiteOrSilence (right[i]);
        const auto state = recorder.sampleState();

        float l = inL, r = inR;
        if (recorder.replaceWithPreview (state, isPlaying, i, l, r))
            engine.reset();
        sumIn += (double) (l * l + r * r) * 0.5;

        engine.processSample (l, r);
        sumOut += (double) (l * l + r * r) * 0.5;

        recorder.followStep (state, isPlaying, i, engine.getReportedStep(), inL, inR);

        left[i] = l;
        right[i] = r;
    }
}

void BrewlingerAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer, double sumIn, double sumOut) noexcept
{
    const float startGain = levelMatcher.getGain();
    const float endGain = levelMatcher.advance (sumIn, sumOut, buffer.getNumSamples(), sampleRate);

    if (! buffer.hasBeenCleared())
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            rampAndLimit (buffer.getWritePointer (channel), buffer.getNumSamples(), startGain, endGain, outputLimit);
}

//==============================================================================
int BrewlingerAudioProcessor::getNumPrograms()
{
    return numFactoryRecipes;
}

const juce::String BrewlingerAudioProcessor::getProgramName (int index)
{
    return isValidRecipeIndex (index) ? juce::String (factoryRecipes()[(size_t) index].name) : juce::String();
}

void BrewlingerAudioProcessor::setCurrentProgram (int index)
{
    // Only the VST3 wrapper needs the change on its message thread: only there does it give the
    // recipe's new values to the host (and to what the host reads back). Elsewhere (the LV2
    // bundle's preset writer, the command-line tool) the caller expects the recipe brewed on return.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool elsewhere = wrapperType == wrapperType_VST3 && messages != nullptr && ! messages->isThisTheMessageThread();
    session.requestProgram (index, elsewhere);
}

void BrewlingerAudioProcessor::tellHostProgramChanged()
{
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

//==============================================================================
void BrewlingerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    session.writeHostState (destData);
}

void BrewlingerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    session.restoreHostState (data, sizeInBytes);
}

//==============================================================================
void BrewlingerAudioProcessor::normaliseLoop (juce::AudioBuffer<float>& buffer, int count) noexcept
{
    brewlinger::normaliseLoop (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                               juce::jmin (buffer.getNumSamples(), count));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrewlingerAudioProcessor();
}
