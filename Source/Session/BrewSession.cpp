#include "Session/BrewSession.h"

#include "Brewing/FactoryRecipes.h"
#include "Parameters/NamedFiles.h"
#include "Parameters/PresetFiles.h"

namespace brewlinger
{

BrewSession::BrewSession (LiveChain& c, ParameterStore& store, juce::AudioProcessorValueTreeState& tree, LoopRecorder& r)
    : chain (c), parameterStore (store), parameters (tree), recorder (r)
{
    // Preview bars of earlier sessions go once a week has passed, once per run of the program.
    static std::once_flag stalePreviewsRemoved;
    std::call_once (stalePreviewsRemoved, [] { removePreviewsOlderThan (previewLifetime); });
}

// A render nobody will collect leaves no file behind.
BrewSession::~BrewSession()
{
    cancelPendingUpdate();
    stopTimer();
    renderer.waitUntilFinished (renderTimeoutMs);
    if (auto result = renderer.takeResult())
        result->file.deleteFile();
}

//==============================================================================
// A capture armed before the host prepares (a recipe that rebuilds, chosen or restored before
// the host started its audio) stays armed, or it would silently never happen.
void BrewSession::prepare (double sampleRate)
{
    const auto guard = lockSession();
    const auto state = recorder.getState();
    const bool captureArmed = state == CaptureState::WaitingForStep1 || state == CaptureState::Capturing;

    switch (recorder.prepare (sampleRate))
    {
        case LoopRecorder::KeptBar::asItWas:
            // A render under way finishes as it would have; a preview plays on.
            watchCapture();
            return;

        case LoopRecorder::KeptBar::resampled:
            forgetPreviousBar();
            renderAttempted = false;
            setRenderPhase (RenderPhase::none);
            watchCapture();
            return;

        case LoopRecorder::KeptBar::none:
            break;
    }

    brewer.keepAsPrevious ({});
    renderAttempted = false;
    setRenderPhase (RenderPhase::none);

    if (captureArmed)
    {
        recorder.arm (recorder.barLength (chain.getTempo()));
        watchCapture();
    }
}

// The previous sound stays; the bar that went with it was at the old rate and is gone.
void BrewSession::forgetPreviousBar()
{
    auto previous = brewer.getPreviousVariation();
    previous.hasAudio = false;
    previous.audioLength = 0;
    brewer.keepAsPrevious (previous);
}

void BrewSession::writeHostState (juce::MemoryBlock& destination)
{
    writeStateBlob (parameters, getCurrentProgram(), destination);
}

bool BrewSession::restoreHostState (const void* data, int sizeInBytes)
{
    const auto reading = readStateBlob (data, sizeInBytes);
    const auto guard = lockSession();
    if (! restoreStateLocked (reading))
        return false;

    const auto program = reading.state->program;
    hostProgramChange.cancel();
    brewer.restoreProgram (program);
    // A session saved on a recipe that rebuilds rebuilds again when it comes back: it captures
    // its next bar and plays the new beat, as when the recipe was chosen.
    if (isReseqRecipe (program))
        armReseqLocked (program - firstReseqRecipe);
    return true;
}

void BrewSession::requestProgram (int index, bool brewOnTheMessageThread)
{
    if (brewOnTheMessageThread)
        hostProgramChange.request (index);
    else
        applyFactoryRecipe (index);
}

//==============================================================================
void BrewSession::applyFactoryRecipe (int index)
{
    const auto guard = lockSession();
    applyRecipeLocked (index);
}

void BrewSession::applyRecipeLocked (int index)
{
    if (! isValidRecipeIndex (index))
        return;

    if (index != getCurrentProgram())
        storePreviousLocked();

    brewer.applyRecipe (index);
    announceNewSound();
    chain.tellHostProgramChanged();

    if (isReseqRecipe (index))
        armReseqLocked (index - firstReseqRecipe);
}

void BrewSession::armReseqRecipe (int reseqRecipe)
{
    const auto guard = lockSession();
    armReseqLocked (reseqRecipe);
}

void BrewSession::armReseqLocked (int reseqRecipe)
{
    brewer.requestRebuildForRecipe (reseqRecipe);
    recorder.restartPreview();
    renderAttempted = false;

    // While previewing, the bar already captured is rebuilt instead of waiting for a new one.
    if (recorder.getState() == CaptureState::Previewing && recorder.getCapturedLength() >= minimumRenderLength)
        requestRenderOfCapturedBar();
    else
        recorder.armFromNextSample (recorder.barLength (chain.getTempo()));
    watchCapture();
}

// The bar already captured goes back to Captured, so the scheduler renders it again with the
// current request.
void BrewSession::requestRenderOfCapturedBar()
{
    chain.requestEngineReset();
    recorder.recaptureForRender();
    renderAttempted = false;
    watchCapture();
}

void BrewSession::storePreviousVariation()
{
    const auto guard = lockSession();
    storePreviousLocked();
}

void BrewSession::storePreviousLocked()
{
    brewer.rememberSound (recorder.keepPlayingBarAsPrevious());
}

void BrewSession::rollMusicalPattern()
{
    const auto guard = lockSession();
    storePreviousLocked();
    brewer.roll();
    chain.requestEngineReset();
}

bool BrewSession::flipPattern()
{
    const auto guard = lockSession();
    return editPatternLocked (&PatternBrewer::flip);
}

bool BrewSession::shufflePattern()
{
    const auto guard = lockSession();
    return editPatternLocked (&PatternBrewer::shuffle);
}

bool BrewSession::editPatternLocked (void (PatternBrewer::*edit)())
{
    if (! recorder.isPrepared())
        return false;

    storePreviousLocked();
    (brewer.*edit)();
    chain.requestEngineReset();
    return refreshAfterEditLocked();
}

bool BrewSession::refreshAfterPatternEdit()
{
    const auto guard = lockSession();
    return refreshAfterEditLocked();
}

bool BrewSession::refreshAfterEditLocked()
{
    brewer.requestPlainCopy();

    const auto state = recorder.getState();
    if (state == CaptureState::Previewing)
        writeWavLocked (recorder.getPreviewFile(), FileSync::leftToTheSystem);
    else if (state == CaptureState::Captured && recorder.hasCompleteCapture())
        requestRenderOfCapturedBar();
    else
        armCaptureLocked();

    return true;
}

// PREVIOUS swaps the current sound, and while previewing its bar, with the stored variation.
bool BrewSession::restorePreviousVariation()
{
    const auto guard = lockSession();
    const auto state = recorder.getState();
    if (! brewer.hasPrevious() || (state != CaptureState::Idle && state != CaptureState::Previewing))
        return false;

    const auto stored = brewer.getPreviousVariation();
    auto replaced = brewer.exchangeWithPrevious();
    if (state == CaptureState::Previewing)
    {
        replaced.audioLength = recorder.exchangeWithPreviousBar (stored.hasAudio, stored.audioLength);
        replaced.hasAudio = replaced.audioLength > 0;
    }
    brewer.keepAsPrevious (replaced);
    chain.requestEngineReset();

    if (state != CaptureState::Previewing)
        return refreshAfterEditLocked();

    writeWavLocked (recorder.getPreviewFile(), FileSync::leftToTheSystem);
    return true;
}

bool BrewSession::recyclePattern()
{
    const auto guard = lockSession();
    if (! recorder.isPrepared())
        return false;

    storePreviousLocked();
    const auto state = recorder.getState();
    brewer.requestRecycle (state == CaptureState::Previewing);

    if (state == CaptureState::Previewing || (state == CaptureState::Captured && recorder.hasCompleteCapture()))
        requestRenderOfCapturedBar();
    else
        armCaptureLocked();

    return true;
}

void BrewSession::setPatternRandom (juce::Random* generator) noexcept
{
    brewer.setRandom (generator);
}

//==============================================================================
void BrewSession::armCapture()
{
    const auto guard = lockSession();
    armCaptureLocked();
}

void BrewSession::armCaptureLocked()
{
    recorder.arm (recorder.barLength (chain.getTempo()));
    chain.requestEngineReset();
    renderAttempted = false;
    watchCapture();
}

bool BrewSession::loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples)
{
    const auto guard = lockSession();
    renderAttempted = false;
    return recorder.loadBar (bar, numSamples);
}

void BrewSession::setReseqRequest (const ReseqRequest& request)
{
    const auto guard = lockSession();
    brewer.setReseqRequest (request);
}

juce::File BrewSession::getPreviewFile() const
{
    const auto guard = lockSession();
    return recorder.getPreviewFile();
}

EngineParameters BrewSession::currentSound() const noexcept
{
    auto sound = parameterStore.readSnapshot();
    sound.tempo = chain.getTempo();
    sound.playing = true;
    return sound;
}

//==============================================================================
bool BrewSession::renderRecycledLoop()
{
    const auto guard = lockSession();
    if (recorder.getState() == CaptureState::Previewing)
        return recorder.getPreviewFile() != juce::File() && recorder.getPreviewFile().existsAsFile();

    if (! startRenderLocked())
        return false;
    renderer.waitUntilFinished (renderTimeoutMs);
    return followRenderLocked() == RenderProgress::previewing;
}

bool BrewSession::startRecycleRender()
{
    const auto guard = lockSession();
    return startRenderLocked();
}

// The job takes copies of the captured bar and the sound, so neither the audio thread nor a
// later operation can change what the worker reads.
bool BrewSession::startRenderLocked()
{
    const int n = recorder.getReadableLength();
    if (recorder.getState() != CaptureState::Captured || n < minimumRenderLength || renderer.isBusy())
        return false;

    RecycleJob job;
    job.sampleRate = chain.getSampleRateInUse();
    job.request = brewer.getReseqRequest();
    job.sound = currentSound();
    job.file = createPreviewFile();
    job.capture = recorder.getCaptureGeneration();
    const auto reserved = job.file;
    if (renderer.start (recorder.getCaptureBuffer(), n, std::move (job)))
    {
        setRenderPhase (RenderPhase::creating);
        return true;
    }

    reserved.deleteFile(); // the name was reserved for a render that will not run
    return false;
}

BrewSession::RenderProgress BrewSession::followRecycleRender()
{
    const auto guard = lockSession();
    return followRenderLocked();
}

BrewSession::RenderProgress BrewSession::followRenderLocked()
{
    auto result = renderer.takeResult();
    if (! result.has_value())
        return renderer.isBusy() ? RenderProgress::running : RenderProgress::none;

    if (result->capture != recorder.getCaptureGeneration() || recorder.getState() != CaptureState::Captured)
    {
        // Made from a bar that was replaced meanwhile: nobody will play or drag it.
        result->file.deleteFile();
        setRenderPhase (RenderPhase::none);
        return RenderProgress::none;
    }

    if (publishRenderedBar (*result))
    {
        setRenderPhase (RenderPhase::none);
        return RenderProgress::previewing;
    }

    result->file.deleteFile(); // a reserved name, empty or half written
    setRenderPhase (RenderPhase::failed);
    return RenderProgress::failed;
}

// In Captured the audio thread plays no source bar, so the spare one can take the result.
bool BrewSession::publishRenderedBar (RecycleResult& result)
{
    if (! result.written)
        return false;

    // Only what lies past the new bar is cleared: the rest is overwritten.
    const int n = result.bar->getNumSamples();
    auto& spare = recorder.getSpareSourceBar();
    for (int channel = 0; channel < 2; ++channel)
    {
        spare.copyFrom (channel, 0, *result.bar, channel, 0, n);
        spare.clear (channel, n, spare.getNumSamples() - n);
    }
    recorder.publishSpareSourceBar (n);
    brewer.setReseqRequest (result.request);
    // The engine starts clean on the bar's first sample (the loop recorder reports it).
    recorder.startPreviewing (result.file);
    return true;
}

//==============================================================================
// One attempt per stretch of Captured: a failed render stays failed until a command arms or
// recaptures again, rather than retrying on every tick.
void BrewSession::tick()
{
    {
        const auto guard = lockSession();
        followRenderLocked();
        if (recorder.getState() == CaptureState::Captured && ! renderAttempted && ! renderer.isBusy())
        {
            renderAttempted = true;
            if (! startRenderLocked())
                setRenderPhase (RenderPhase::failed);
        }
        if (needsWatching())
            return;
    }
    stopTimer();
}

void BrewSession::renderInPlace()
{
    const auto guard = lockSession();
    if (recorder.getState() != CaptureState::Captured)
        return;

    // The scheduler may have started the render already: before the run turned non-realtime, or
    // on the message thread between the capture's last sample and this call. It is collected
    // here all the same, so the rebuilt bar is ready at the same point of the stream whichever
    // thread got to it first.
    renderer.waitUntilFinished (renderTimeoutMs);
    if (followRenderLocked() == RenderProgress::previewing || renderAttempted)
        return;

    renderAttempted = true;
    if (! startRenderLocked())
    {
        setRenderPhase (RenderPhase::failed);
        return;
    }
    renderer.waitUntilFinished (renderTimeoutMs);
    followRenderLocked();
}

// While a capture is armed, waits, or a render runs or waits to be collected, the scheduler
// looks every few milliseconds; otherwise it sleeps, so an idle plug-in costs nothing.
bool BrewSession::needsWatching() const
{
    const auto state = recorder.getState();
    const bool waiting = state == CaptureState::WaitingForStep1 || state == CaptureState::Capturing;
    const bool toRender = state == CaptureState::Captured && ! renderAttempted;
    return waiting || toRender || renderer.isBusy() || getRenderPhase() == RenderPhase::creating;
}

// Timers live on the message thread: a capture armed elsewhere (a preset or program a host
// applies from its own thread) is handed over to it.
void BrewSession::watchCapture()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating(); messages != nullptr && messages->isThisTheMessageThread())
        startTimer (schedulerPeriodMs);
    else
        triggerAsyncUpdate();
}

void BrewSession::handleAsyncUpdate()
{
    startTimer (schedulerPeriodMs);
}

void BrewSession::timerCallback()
{
    const auto before = getRenderPhase();
    const auto stateBefore = recorder.getState();
    tick();
    if (getRenderPhase() != before || recorder.getState() != stateBefore)
        sendChangeMessage();
}

void BrewSession::setRenderPhase (RenderPhase phase)
{
    renderPhase.store (phase, std::memory_order_release);
}

//==============================================================================
bool BrewSession::renderEffectedLoop (juce::AudioBuffer<float>& buffer)
{
    const auto guard = lockSession();
    return renderEffectedBar (recorder.getSourceBar(), recorder.getCapturedLength(), currentSound(), chain.getSampleRateInUse(), buffer);
}

bool BrewSession::refreshPreviewFile()
{
    const auto guard = lockSession();
    return recorder.getState() == CaptureState::Previewing && writeWavLocked (recorder.getPreviewFile(), FileSync::leftToTheSystem);
}

bool BrewSession::writeRecycledWav (const juce::File& file, FileSync sync)
{
    const auto guard = lockSession();
    return writeWavLocked (file, sync);
}

bool BrewSession::writeWavLocked (const juce::File& file, FileSync sync)
{
    return brewlinger::writeRecycledWav (file, recorder.getSourceBar(), recorder.getCapturedLength(), currentSound(),
                                         chain.getSampleRateInUse(), sync);
}

juce::Result BrewSession::exportRecycledWav (const juce::File& file)
{
    const auto guard = lockSession();
    if (recorder.getState() != CaptureState::Previewing)
        return juce::Result::fail ("no rebuilt bar to export");
    if (auto problem = whyNotWritable (file); problem.isNotEmpty())
        return juce::Result::fail (problem);
    if (! writeWavLocked (file, FileSync::toDisk))
        return juce::Result::fail ("file cannot be written");
    return juce::Result::ok();
}

//==============================================================================
juce::Result BrewSession::savePresetFile (const juce::File& file)
{
    if (auto problem = whyNotWritable (file); problem.isNotEmpty())
        return juce::Result::fail (problem);
    if (! writePresetFile (parameters, file))
        return juce::Result::fail ("file cannot be written");
    return juce::Result::ok();
}

juce::Result BrewSession::loadPresetFile (const juce::File& file)
{
    const auto reading = readPresetFile (file);
    const auto guard = lockSession();
    return restoreStateLocked (reading) ? juce::Result::ok() : juce::Result::fail (lastRefusal);
}

juce::String BrewSession::getLastRefusal() const
{
    const auto guard = lockSession();
    return lastRefusal;
}

// A refused state leaves the sound, the pattern memory and the engine as they were.
bool BrewSession::restoreStateLocked (const StateReading& reading)
{
    if (! reading.state.has_value())
    {
        lastRefusal = reading.problem;
        return false;
    }

    lastRefusal.clear();
    restoreState (parameters, *reading.state);
    brewer.forgetMemory();
    announceNewSound();
    return true;
}

void BrewSession::announceNewSound() noexcept
{
    chain.requestEngineReset();
    chain.requestFastLevelMatch();
}

} // namespace brewlinger
