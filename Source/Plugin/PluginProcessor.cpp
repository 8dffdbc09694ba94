#include "Plugin/PluginProcessor.h"

#include "Brewing/FactoryRecipes.h"
#include "Brewing/LoopLevelling.h"

using namespace brewlinger;

namespace
{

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

// Playing starts from a clean effect and a fresh measuring grid: what the host played before
// (however many blocks it ran with its transport stopped, which varies from one export to the
// next) leaves nothing in the sound, so the same song renders to the same samples every time.
void BrewlingerAudioProcessor::followTransport (bool isPlaying) noexcept
{
    if (isPlaying != wasPlaying)
        engine.reset();
    if (isPlaying && ! wasPlaying)
    {
        levelMatcher.restartWindows();
        recorder.transportStarted();
    }
    if (! isPlaying && wasPlaying)
        recorder.transportStopped();
    wasPlaying = isPlaying;
}

void BrewlingerAudioProcessor::followSongPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                                   bool isPlaying, int numSamples) noexcept
{
    const double clockBpm = engine.getParameters().tempo;
    if (auto followed = hostPosition.songPositionToFollow (position, clockBpm, isPlaying ? numSamples : 0, sampleRate))
        engine.syncToPpq (*followed);

    const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::nullopt;
    if (! ppq.hasValue() || ! std::isfinite (*ppq))
        return;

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
    {
        engine.reset();
        hostPosition.forgetClock();
    }

    const auto position = hostPosition.positionForBlock (getPlayHead(), buffer.getNumSamples(), sampleRate);
    const auto snapshot = readParameters (position);
    tempo.store (snapshot.tempo, std::memory_order_relaxed);
    recorder.followTempo (snapshot.tempo);
    recorder.followHostStopped (position.hasValue() && ! position->getIsPlaying());

    followTransport (snapshot.playing);
    // The swung clock keeps its own count between host jumps; a new swing moves where the steps
    // of the current pair fall, so the song position places the clock again.
    if (snapshot.swing != clockSwing)
        hostPosition.forgetClock();
    clockSwing = snapshot.swing;
    engine.setParameters (snapshot);

    followSongPosition (position, snapshot.playing, buffer.getNumSamples());

    if (recipeLoaded.exchange (false, std::memory_order_acq_rel))
        levelMatcher.openFastWindow (juce::roundToInt (sampleRate * OutputLevelMatcher::fastWindowSeconds));

    // In runs the level matcher can measure window by window, so its measurements and ramps do
    // not depend on how the host splits the stream.
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int count = juce::jmin (buffer.getNumSamples() - start, levelMatcher.samplesLeftInRun());
        processSamples (buffer, start, count, snapshot.playing);
        applyOutputLevel (buffer, start, count);
        start += count;
    }

    currentStep.store (engine.getReportedStep(), std::memory_order_relaxed);
    stepLights.publish (engine.getFireCounts());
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

void BrewlingerAudioProcessor::processSamples (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool isPlaying) noexcept
{
    auto* left = buffer.getWritePointer (0, start);
    auto* right = buffer.getWritePointer (1, start);

    if (! recorder.blockNeedsSampleHooks())
    {
        silenceNonFinite (left, numSamples);
        silenceNonFinite (right, numSamples);
        levelMatcher.measureInput (left, right, numSamples);
        engine.process (left, right, numSamples);
        recorder.skipSampleHooks (engine.getReportedStep());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = finiteOrSilence (left[i]);
        const float inR = finiteOrSilence (right[i]);
        const auto state = recorder.sampleState();

        float l = inL, r = inR;
        if (recorder.replaceWithPreview (state, isPlaying, start + i, l, r))
            engine.reset();
        levelMatcher.measureInputFrame (i, l, r);

        engine.processSample (l, r);

        recorder.followStep (state, isPlaying, start + i, engine.getReportedStep(), inL, inR);

        left[i] = l;
        right[i] = r;
    }
}

void BrewlingerAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const bool apply = ! buffer.hasBeenCleared();
    levelMatcher.level (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples, apply, sampleRate);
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
namespace
{
// Set once by the plug-in's entry point (or a test program) and read by any instance after.
std::atomic<BrewlingerAudioProcessor::EditorFactory> editorFactory { nullptr };
} // namespace

void BrewlingerAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* BrewlingerAudioProcessor::createEditor()
{
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

bool BrewlingerAudioProcessor::hasEditor() const
{
    return editorFactory.load() != nullptr;
}
