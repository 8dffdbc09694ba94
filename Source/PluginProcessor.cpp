/*
 * Runs a stereo effect in the audio callback and, beside it, the commands that change the sound,
 * capture a bar and render it to a preview file. Each block reads the parameters, follows the
 * host's transport and song position, then sends the samples in runs through the recorder, the
 * engine and the level matcher. Commands that edit the pattern or the capture hold the state lock,
 * which processBlock does not take itself; it picks up their requests from atomic flags. A
 * captured bar goes to a worker through startRecycleRender, and followRecycleRender collects the
 * result and starts the preview.
 */
#include "PluginProcessor.h"

#include "FactoryRecipes.h"
#include "LoopLevelling.h"
#include "PresetFiles.h"
#include "RecycleRenderer.h"

using namespace brewlinger;

namespace
{
constexpr const char* stateTreeType = "BREWLINGER_STATE";
// Far beyond the longest render (8 s bar, a few tens of milliseconds).
constexpr int renderTimeoutMs = 10000;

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

// A render nobody will collect leaves no file behind.
BrewlingerAudioProcessor::~BrewlingerAudioProcessor()
{
    // The wait comes first: asked while the worker still runs, takeResult has nothing to give, and
    // the file finished later would stay on disk.
    recycleRenderer.waitUntilFinished (renderTimeoutMs);
    if (auto result = recycleRenderer.takeResult())
        result->file.deleteFile();
}

// Mono or surround on either side is refused, because the processing works on channels 0 and 1 as
// a left and right pair.
bool BrewlingerAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void BrewlingerAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // Held through the whole preparation, so a command taking the same lock cannot find the engine
    // at the new rate and the recorder still at the old one.
    const auto guard = lockState();
    engine.prepare (newSampleRate);
    sampleRate = newSampleRate;
    recorder.prepare (newSampleRate);
    wasPlaying = false;
    hostPosition.reset();
    // Replaces the stored variation with an empty one, so a bar length remembered at the old rate
    // is not carried over to the new one.
    brewer.keepAsPrevious ({});
    // A sound loaded before the host prepares still gets its fast level match: hosts restore a
    // program or state before or after activating, and either order must sound the same.
    levelMatcher.reset();
}

//==============================================================================
EngineParameters BrewlingerAudioProcessor::readParameters (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) const noexcept
{
    // The host's playing flag replaces the stored one whenever there is a position, its tempo only
    // if it reports one. Without a position both stay as the parameter store gives them.
    auto snapshot = parameterStore.readSnapshot();
    if (position.hasValue())
    {
        if (auto bpm = position->getBpm())
            snapshot.tempo = (float) *bpm;
        snapshot.playing = position->getIsPlaying();
    }

    return snapshot;
}

// Acts once, on the block where playing turns into stopped. A start, or a further stopped block,
// only updates wasPlaying.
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
    // Reads the tempo back from the engine, so setParameters must have run for this block. While
    // stopped, 0 samples are passed, because the song does not advance.
    const double clockBpm = engine.getParameters().tempo;
    if (auto followed = hostPosition.songPositionToFollow (position, clockBpm, isPlaying ? numSamples : 0, sampleRate))
        engine.syncToPpq (*followed);

    const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::nullopt;
    if (! ppq.hasValue())
        return;

    // A host may report a song position but no tempo; the default tempo then stands in for
    // locating the bar line.
    const double bpm = position->getBpm().orFallback ((double) ParameterStore::defaultTempo);
    recorder.followBarLine (isPlaying ? LoopRecorder::findBarLine (*ppq, bpm, sampleRate, numSamples) : -1);
}

void BrewlingerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const LoopRecorder::BlockScope recorderBlock (recorder);

    if (buffer.getNumChannels() < 2)
        return;

    // exchange clears the flag while reading it: several requests between two blocks cost one
    // reset, and one arriving after this line is kept for the next block.
    if (patternChanged.exchange (false, std::memory_order_acq_rel))
    {
        engine.reset();
        hostPosition.forgetClock();
    }

    const auto position = hostPosition.positionForBlock (getPlayHead(), buffer.getNumSamples(), sampleRate);
    const auto snapshot = readParameters (position);
    tempo.store (snapshot.tempo, std::memory_order_relaxed);

    // The order matters: a stop resets the engine before this block's parameters go in, and
    // followSongPosition comes last because it reads the tempo they set.
    followTransport (snapshot.playing);
    engine.setParameters (snapshot);

    followSongPosition (position, snapshot.playing, buffer.getNumSamples());

    if (recipeLoaded.exchange (false, std::memory_order_acq_rel))
        levelMatcher.openFastWindow (juce::roundToInt (sampleRate * OutputLevelMatcher::fastWindowSeconds));

    // In runs the level matcher can measure window by window, so its measurements and ramps do
    // not depend on how the host splits the stream.
    for (int start = 0; start < buffer.getNumSamples();)
    {
        // A block of 512 samples with 300 left in the run is split into 300 and then at most 212.
        // The loop ends only if samplesLeftInRun gives at least 1, since start would otherwise
        // stand still.
        const int count = juce::jmin (buffer.getNumSamples() - start, levelMatcher.samplesLeftInRun());
        processSamples (buffer, start, count, snapshot.playing);
        applyOutputLevel (buffer, start, count);
        start += count;
    }

    currentStep.store (engine.getReportedStep(), std::memory_order_relaxed);
}

void BrewlingerAudioProcessor::processSamples (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool isPlaying) noexcept
{
    auto* left = buffer.getWritePointer (0, start);
    auto* right = buffer.getWritePointer (1, start);

    // When the recorder needs no work per sample, the run passes through the engine in one call.
    // Otherwise it goes frame by frame, because the recorder may replace the input and must follow
    // the step the engine has reached after each sample.
    if (! LoopRecorder::needsSampleHooks (recorder.sampleState()))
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
        // Read once per frame and given to both recorder calls, so they agree on the state even if
        // it changes in between.
        const auto state = recorder.sampleState();

        // l and r may become the preview and then turn into the effected sound, so inL and inR
        // keep the input for followStep. The level is measured after the replacement, on what the
        // engine is really fed.
        float l = inL, r = inR;
        recorder.replaceWithPreview (state, isPlaying, start + i, l, r);
        levelMatcher.measureInputFrame (i, l, r);

        engine.processSample (l, r);

        recorder.followStep (state, isPlaying, start + i, engine.getReportedStep(), inL, inR);

        left[i] = l;
        right[i] = r;
    }
}

void BrewlingerAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    // Asked before getArrayOfWritePointers, which marks the buffer as no longer cleared.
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
    // Only the VST3 wrapper needs the change on its message thread; elsewhere (the LV2 bundle's
    // preset writer, the command-line tool) the caller expects the recipe brewed on return.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // With no message manager, or already on its thread, the recipe is applied before returning.
    if (wrapperType == wrapperType_VST3 && messages != nullptr && ! messages->isThisTheMessageThread())
        hostProgramChange.request (index);
    else
        applyFactoryRecipe (index);
}

// Stores the index for timerCallback to apply on the message thread. A pending value of -1 means
// nothing waits, and a later request overwrites an earlier one: of two valid requests, 3 and then
// 7, made before the callback takes the index, only 7 is applied.
void BrewlingerAudioProcessor::HostProgramChange::request (int index)
{
    if (! isValidRecipeIndex (index))
        return;
    pending.store (index, std::memory_order_release);
    triggerAsyncUpdate(); // the timer starts on the message thread
}

void BrewlingerAudioProcessor::HostProgramChange::cancel()
{
    // Cleared before the update and the timer are stopped, so a callback already on its way finds
    // -1 and applies nothing.
    pending.store (-1, std::memory_order_release);
    cancelPendingUpdate();
    stopTimer();
}

void BrewlingerAudioProcessor::HostProgramChange::timerCallback()
{
    stopTimer();
    // Taken under the state lock, so a state restored meanwhile (which cancels under the same
    // lock) is never brewed over by the request it replaced.
    const auto guard = processor.lockState();
    const auto index = pending.exchange (-1, std::memory_order_acq_rel);
    if (index >= 0)
        processor.applyFactoryRecipe (index);
}

//==============================================================================
void BrewlingerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateBlob (parameters, getCurrentProgram(), destData);
}

void BrewlingerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto guard = lockState();
    // Data that cannot be read changes nothing. Only a restore that succeeds cancels a waiting
    // program change and sets the stored program number.
    if (auto xml = readStateBlob (data, sizeInBytes))
    {
        const auto program = takeStoredProgram (*xml);
        if (restoreState (*xml))
        {
            hostProgramChange.cancel();
            brewer.restoreProgram (program);
        }
    }
}

bool BrewlingerAudioProcessor::savePresetFile (const juce::File& file)
{
    return writePresetFile (parameters, file);
}

bool BrewlingerAudioProcessor::loadPresetFile (const juce::File& file)
{
    const auto guard = lockState();
    auto xml = readPresetFile (file);
    return xml != nullptr && restoreState (*xml);
}

bool BrewlingerAudioProcessor::restoreState (juce::XmlElement& xml)
{
    // The qualifier selects the free function; without it the name would find this method instead.
    // A refused state returns here, before the brewer's memory is dropped.
    if (! brewlinger::restoreState (parameters, xml))
        return false;

    brewer.forgetMemory();
    announceNewSound();
    return true;
}

// A newly loaded sound needs both requests, while pattern commands such as rollMusicalPattern ask
// for the engine reset alone.
void BrewlingerAudioProcessor::announceNewSound() noexcept
{
    requestEngineReset();
    requestFastLevelMatch();
}

//==============================================================================
void BrewlingerAudioProcessor::applyFactoryRecipe (int index)
{
    const auto guard = lockState();
    if (! isValidRecipeIndex (index))
        return;

    // Must come before applyRecipe overwrites the sound. Choosing the current program again leaves
    // the stored variation alone, so PREVIOUS still leads back to what was there before.
    if (index != getCurrentProgram())
        storePreviousVariation();

    brewer.applyRecipe (index);
    announceNewSound();

    // Hosts swallow the parameter notifications made inside their own program change; this
    // tells them to read every value again.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));

    // The subtraction turns a program index into a number within the ReSeq group: the group's
    // first recipe gives 0, the one two places later gives 2.
    if (isReseqRecipe (index))
        armReseqRecipe (index - firstReseqRecipe);
}

// Sets how the bar is to be rebuilt, then picks its source: the bar being previewed if it is long
// enough to render, otherwise a new capture as long as a bar at the current tempo.
void BrewlingerAudioProcessor::armReseqRecipe (int reseqRecipe)
{
    const auto guard = lockState();
    brewer.requestRebuildForRecipe (reseqRecipe);
    recorder.restartPreview();

    // While previewing, the bar already captured is rebuilt instead of waiting for a new one.
    if (getCaptureState() == CaptureState::Previewing && getCapturedLength() >= minimumRenderLength)
        requestRenderOfCapturedBar();
    else
        recorder.armFromNextSample (recorder.barLength (getTempo()));
}

// Asks the editor's timer to render the bar already captured again, with the current request.
void BrewlingerAudioProcessor::requestRenderOfCapturedBar()
{
    requestEngineReset();
    recorder.recaptureForRender();
}

// Stores the sound before rolling, so PREVIOUS can bring it back. Unlike flip and shuffle, it
// neither refreshes the preview nor arms a capture.
void BrewlingerAudioProcessor::rollMusicalPattern()
{
    const auto guard = lockState();
    storePreviousVariation();
    brewer.roll();
    requestEngineReset();
}

bool BrewlingerAudioProcessor::flipPattern()
{
    return editPattern (&PatternBrewer::flip);
}

bool BrewlingerAudioProcessor::shufflePattern()
{
    return editPattern (&PatternBrewer::shuffle);
}

// Shared body of flip and shuffle; edit names the brewer method to run between storing the old
// sound and refreshing the capture. Before the recorder is prepared it returns false and changes
// nothing.
bool BrewlingerAudioProcessor::editPattern (void (PatternBrewer::*edit)())
{
    const auto guard = lockState();
    if (! recorder.isPrepared())
        return false;

    storePreviousVariation();
    (brewer.*edit)();
    requestEngineReset();
    return refreshAfterPatternEdit();
}

bool BrewlingerAudioProcessor::refreshAfterPatternEdit()
{
    const auto guard = lockState();
    brewer.requestPlainCopy();

    // A bar being previewed only needs its file written again with the new pattern. A complete
    // capture is sent for rendering, and any other state, including an incomplete capture, starts
    // a new one.
    const auto state = getCaptureState();
    if (state == CaptureState::Previewing)
        refreshPreviewFile();
    else if (state == CaptureState::Captured && recorder.hasCompleteCapture())
        requestRenderOfCapturedBar();
    else
        armCapture();

    return true;
}

// PREVIOUS swaps the current sound, and while previewing its bar, with the stored variation.
bool BrewlingerAudioProcessor::restorePreviousVariation()
{
    const auto guard = lockState();
    const auto state = getCaptureState();
    // Refused with nothing changed if no variation is stored, or in a state such as Captured,
    // where a bar still waits for its render.
    if (! brewer.hasPrevious() || (state != CaptureState::Idle && state != CaptureState::Previewing))
        return false;

    // A copy, because its audio fields are still needed after the exchange below.
    const auto stored = brewer.getPreviousVariation();
    auto replaced = brewer.exchangeWithPrevious();
    if (state == CaptureState::Previewing)
    {
        replaced.audioLength = recorder.exchangeWithPreviousBar (stored.hasAudio, stored.audioLength);
        replaced.hasAudio = replaced.audioLength > 0;
    }
    // Keeping the replaced sound, with its bar length if it had one, lets a second PREVIOUS undo
    // the first.
    brewer.keepAsPrevious (replaced);
    requestEngineReset();

    // From Idle the common refresh arms a new capture. While previewing, the bar was already
    // swapped above, so only its file is written again.
    if (state != CaptureState::Previewing)
        return refreshAfterPatternEdit();

    refreshPreviewFile();
    return true;
}

bool BrewlingerAudioProcessor::recyclePattern()
{
    const auto guard = lockState();
    if (! recorder.isPrepared())
        return false;

    storePreviousVariation();
    const auto state = getCaptureState();
    brewer.requestRecycle (state == CaptureState::Previewing);

    // Unlike a pattern edit, recycling during a preview sends the bar for a new render instead of
    // only rewriting its file.
    if (state == CaptureState::Previewing || (state == CaptureState::Captured && recorder.hasCompleteCapture()))
        requestRenderOfCapturedBar();
    else
        armCapture();

    return true;
}

//==============================================================================
EngineParameters BrewlingerAudioProcessor::currentSound() const noexcept
{
    // Takes the tempo of the latest block and forces playing on, so a render does not depend on
    // whether the host's transport is running.
    auto sound = parameterStore.readSnapshot();
    sound.tempo = getTempo();
    sound.playing = true;
    return sound;
}

void BrewlingerAudioProcessor::storePreviousVariation()
{
    // Callers such as editPattern already hold this lock, so it has to be re-entrant.
    const auto guard = lockState();
    brewer.rememberSound (recorder.keepPlayingBarAsPrevious());
}

void BrewlingerAudioProcessor::armCapture()
{
    const auto guard = lockState();
    recorder.arm (recorder.barLength (getTempo()));
    requestEngineReset();
}

bool BrewlingerAudioProcessor::loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples)
{
    const auto guard = lockState();
    return recorder.loadBar (bar, numSamples);
}

juce::File BrewlingerAudioProcessor::getPreviewFile() const
{
    const auto guard = lockState();
    return recorder.getPreviewFile();
}

void BrewlingerAudioProcessor::setReseqRequest (const ReseqRequest& request)
{
    const auto guard = lockState();
    brewer.setReseqRequest (request);
}

// Blocking form of start and follow. It keeps the state lock while waiting, up to 10000 ms, so
// other commands stand still meanwhile. During a preview nothing is rendered, and the result tells
// whether the file exists.
bool BrewlingerAudioProcessor::renderRecycledLoop()
{
    const auto guard = lockState();
    if (getCaptureState() == CaptureState::Previewing)
        return getPreviewFile() != juce::File() && getPreviewFile().existsAsFile();

    if (! startRecycleRender())
        return false;
    waitForRecycleRender (renderTimeoutMs);
    // A render that outlasts the wait reports running, which gives false here; its result stays
    // for a later call to collect.
    return followRecycleRender() == RenderProgress::previewing;
}

// The job takes copies of the captured bar and the sound, so neither the audio thread nor a
// later operation can change what the worker reads.
bool BrewlingerAudioProcessor::startRecycleRender()
{
    const auto guard = lockState();
    const int n = recorder.getReadableLength();
    if (getCaptureState() != CaptureState::Captured || n < minimumRenderLength || recycleRenderer.isBusy())
        return false;

    RecycleJob job;
    job.sampleRate = getSampleRateInUse();
    job.request = brewer.getReseqRequest();
    job.sound = currentSound();
    job.file = createPreviewFile();
    // Ties the job to the bar it copies: if a job carries generation 4 and the recorder has
    // reached 5 when it ends, followRecycleRender deletes the file.
    job.capture = recorder.getCaptureGeneration();
    // Copied before the job is moved away, because a refused start still has to delete this file.
    const auto reserved = job.file;
    if (recycleRenderer.start (recorder.getCaptureBuffer(), n, std::move (job)))
        return true;

    reserved.deleteFile(); // the name was reserved for a render that will not run
    return false;
}

BrewlingerAudioProcessor::RenderProgress BrewlingerAudioProcessor::followRecycleRender()
{
    const auto guard = lockState();
    auto result = recycleRenderer.takeResult();
    // With no result to take, the busy flag tells a render in progress from none at all.
    if (! result.has_value())
        return recycleRenderer.isBusy() ? RenderProgress::running : RenderProgress::none;

    if (result->capture != recorder.getCaptureGeneration() || getCaptureState() != CaptureState::Captured)
    {
        // Made from a bar that was replaced meanwhile: nobody will play or drag it.
        result->file.deleteFile();
        return RenderProgress::none;
    }

    if (publishRenderedBar (*result))
        return RenderProgress::previewing;

    result->file.deleteFile(); // a reserved name, empty or half written
    return RenderProgress::failed;
}

// In Captured the audio thread plays no source bar, so the spare one can take the result.
bool BrewlingerAudioProcessor::publishRenderedBar (RecycleResult& result)
{
    if (! result.written)
        return false;

    // Only what lies past the new bar is cleared: the rest is overwritten.
    const int n = result.bar->getNumSamples();
    // For a bar of 88200 samples in a spare of 352800, the first 88200 are copied over and the
    // remaining 264600 cleared, so nothing of an older, longer bar is left behind.
    auto& spare = recorder.getSpareSourceBar();
    for (int channel = 0; channel < 2; ++channel)
    {
        spare.copyFrom (channel, 0, *result.bar, channel, 0, n);
        spare.clear (channel, n, spare.getNumSamples() - n);
    }
    // The samples must be in place before the spare is published, and the bar published before the
    // preview starts, or the preview could begin on the wrong audio.
    recorder.publishSpareSourceBar (n);
    brewer.setReseqRequest (result.request);

    requestEngineReset();
    recorder.startPreviewing (result.file);
    return true;
}

bool BrewlingerAudioProcessor::renderEffectedLoop (juce::AudioBuffer<float>& buffer)
{
    const auto guard = lockState();
    return renderEffectedBar (getSourceBar(), getCapturedLength(), currentSound(), sampleRate, buffer);
}

void BrewlingerAudioProcessor::normaliseLoop (juce::AudioBuffer<float>& buffer, int count) noexcept
{
    // A count beyond the buffer is cut to its length: 5000 asked of 4096 samples levels 4096.
    brewlinger::normaliseLoop (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                               juce::jmin (buffer.getNumSamples(), count));
}

bool BrewlingerAudioProcessor::refreshPreviewFile()
{
    const auto guard = lockState();
    return getCaptureState() == CaptureState::Previewing && writeRecycledWav (getPreviewFile(), FileSync::leftToTheSystem);
}

bool BrewlingerAudioProcessor::writeRecycledWav (const juce::File& file, FileSync sync)
{
    const auto guard = lockState();
    return brewlinger::writeRecycledWav (file, getSourceBar(), getCapturedLength(), currentSound(), sampleRate, sync);
}

bool BrewlingerAudioProcessor::exportRecycledWav (const juce::File& file)
{
    const auto guard = lockState();
    // Outside a preview nothing is written. An export asks for the data to reach the disk, while
    // the preview file, which can be made again, leaves that to the system.
    return getCaptureState() == CaptureState::Previewing && writeRecycledWav (file, FileSync::toDisk);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrappers call this for a new instance and take ownership of it.
    return new BrewlingerAudioProcessor();
}
