#include "Capture/LoopRecorder.h"

#include "Brewing/LoopLevelling.h"
#include "Brewing/LoopResampling.h"
#include "Engine/EngineParameters.h"
#include "Engine/EngineTables.h"

#include <cmath>
#include <thread>
#include <utility>

namespace brewlinger
{

namespace
{
constexpr double barBufferSeconds = 10.0;
constexpr double beatsPerBar = 4.0;
constexpr int minimumRebuildLength = 16;
// A stuck or vanished audio thread must never hang the interface.
constexpr int maxHandOverWaitMs = 500;

// The four bars hold ten seconds each (some 15 MB at 48 kHz), and zero-filling them was most of
// what a host waited for in prepareToPlay. A new bar comes from zeroed allocation instead, whose
// pages the system maps only when first written: by the capture, a few per block, or by the
// message thread for the rebuilt and stored bars. A bar kept at the same size is cleared.
void sizeSilentBar (juce::AudioBuffer<float>& bar, int capacity)
{
    if (bar.getNumChannels() == 2 && bar.getNumSamples() == capacity)
    {
        bar.clear();
        return;
    }
    constexpr bool keepContent = false, zeroed = true;
    bar.setSize (2, capacity, keepContent, zeroed);
}

void copyBar (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int length)
{
    for (int channel = 0; channel < 2; ++channel)
        destination.copyFrom (channel, 0, source, channel, 0, length);
}
} // namespace

LoopRecorder::KeptBar LoopRecorder::prepare (double newSampleRate)
{
    const double rate = std::isfinite (newSampleRate) ? juce::jlimit (minSampleRate, maxSampleRate, newSampleRate) : minSampleRate;
    const auto state = getState();
    const bool holdsBar = isPrepared() && getReadableLength() > 0
                          && (state == CaptureState::Captured || state == CaptureState::Previewing);

    if (holdsBar && rate == sampleRate)
    {
        forgetAudioThreadPositions();
        return KeptBar::asItWas;
    }
    if (holdsBar)
    {
        resampleCaptureTo (rate);
        return KeptBar::resampled;
    }

    sizeBarsFor (rate);
    forgetPreviewFile();
    captureGeneration.fetch_add (1, std::memory_order_acq_rel);
    previewSource.store (0, std::memory_order_release);
    captureState.store ((int) CaptureState::Idle, std::memory_order_seq_cst);
    capturedLength.store (0, std::memory_order_release);
    forgetAudioThreadPositions();
    freshBarRequested.store (false, std::memory_order_relaxed);
    restartPreviewRequested.store (false, std::memory_order_relaxed);
    forgetLastStepRequested.store (false, std::memory_order_relaxed);
    return KeptBar::none;
}

// Every bar silent and ten seconds long at the rate; returns that length.
int LoopRecorder::sizeBarsFor (double rate)
{
    sampleRate = rate;
    const int barCapacity = juce::roundToInt (sampleRate * barBufferSeconds);
    for (auto* bar : { &captureBuffer, &sourceBars[0], &sourceBars[1], &previousSourceBar })
        sizeSilentBar (*bar, barCapacity);
    return barCapacity;
}

// The host prepares between blocks, so the audio thread's own positions may be reset here; the
// engine starts again on step 1 and a kept preview with it, from the next bar line.
void LoopRecorder::forgetAudioThreadPositions() noexcept
{
    lastStep = -1;
    previewIndex = -1;
    barLinesBeforePreview = 0;
    captureRunsFree = false;
    blockHostStopped = false;
    freshBarWaiting = false;
}

// The bar keeps its length in time; the rendered bars and the stored one are dropped, and the
// capture goes back to Captured so that it is rendered again at the new rate.
void LoopRecorder::resampleCaptureTo (double newSampleRate)
{
    const int oldLength = getReadableLength();
    const double oldSampleRate = sampleRate;
    juce::AudioBuffer<float> captured (2, oldLength);
    copyBar (captured, captureBuffer, oldLength);

    const int barCapacity = sizeBarsFor (newSampleRate);
    const int newLength = juce::jlimit (1, barCapacity, juce::roundToInt (oldLength * newSampleRate / oldSampleRate));
    for (int channel = 0; channel < 2; ++channel)
        resampleLoop (captured.getReadPointer (channel), oldLength, captureBuffer.getWritePointer (channel), newLength);

    forgetPreviewFile();
    captureGeneration.fetch_add (1, std::memory_order_acq_rel);
    previewSource.store (0, std::memory_order_release);
    captureTarget.store (newLength, std::memory_order_release);
    capturedLength.store (newLength, std::memory_order_release);
    captureState.store ((int) CaptureState::Captured, std::memory_order_seq_cst);
    forgetAudioThreadPositions();
}

//==============================================================================
LoopRecorder::BlockScope::BlockScope (LoopRecorder& r) noexcept : recorder (r)
{
    recorder.blockBarLine = noSongPosition;
    recorder.audioBlocksStarted.fetch_add (1, std::memory_order_seq_cst);
    recorder.consumeRequests();
    recorder.takePreviewSnapshot();
}

LoopRecorder::BlockScope::~BlockScope()
{
    recorder.audioBlocksFinished.fetch_add (1, std::memory_order_seq_cst);
}

void LoopRecorder::consumeRequests() noexcept
{
    if (freshBarRequested.exchange (false, std::memory_order_acq_rel))
        freshBarWaiting = true;
    if (restartPreviewRequested.exchange (false, std::memory_order_acq_rel))
    {
        previewIndex = -1;
        barLinesBeforePreview = 0; // the capture that counted them was stopped or replaced
    }
    if (forgetLastStepRequested.exchange (false, std::memory_order_acq_rel))
        lastStep = -1;
}

void LoopRecorder::takePreviewSnapshot() noexcept
{
    const auto source = previewSource.load (std::memory_order_acquire);
    blockPreviewBar = &sourceBars[(size_t) (source >> 32)];
    blockPreviewLength = juce::jmin (blockPreviewBar->getNumSamples(), (int) (source & 0xFFFFFFFFu));
}

void LoopRecorder::followBarLine (int barLineSample) noexcept
{
    blockBarLine = barLineSample;
    restartFreeCapture();
}

void LoopRecorder::restartFreeCapture() noexcept
{
    if (! std::exchange (captureRunsFree, false))
        return;

    auto capturing = (int) CaptureState::Capturing;
    if (captureState.compare_exchange_strong (capturing, (int) CaptureState::WaitingForStep1, std::memory_order_acq_rel))
    {
        capturedLength.store (0, std::memory_order_release);
        barLinesBeforePreview = 0;
    }
}

int LoopRecorder::findBarLine (double ppq, double bpm, double sampleRate, int numSamples) noexcept
{
    const double beatsPerSample = bpm / 60.0 / sampleRate;
    if (! (beatsPerSample > 0.0) || ! std::isfinite (ppq) || numSamples <= 0)
        return -1;

    const double bar = std::ceil ((ppq - 0.5 * beatsPerSample) / beatsPerBar) * beatsPerBar;
    const double offset = std::ceil ((bar - ppq) / beatsPerSample - 1.0e-6);
    return offset < (double) numSamples ? (int) juce::jmax (0.0, offset) : -1;
}

// While previewing, the prepared bar replaces the input, looping from the bar start.
bool LoopRecorder::replaceWithPreview (CaptureState state, bool isPlaying, int index, float& left, float& right) noexcept
{
    const bool barStarts = index == blockBarLine && passBarLine();

    if (state != CaptureState::Previewing || ! isPlaying)
    {
        previewIndex = -1;
        return false;
    }

    if (barStarts)
        previewIndex = 0;

    if (previewIndex < 0 || blockPreviewLength <= 0)
        return false;

    const int position = previewIndex % blockPreviewLength;
    const bool freshStart = freshBarWaiting && position == 0;
    freshBarWaiting = freshBarWaiting && ! freshStart;
    left = blockPreviewBar->getSample (0, position);
    right = blockPreviewBar->getSample (1, position);
    previewIndex = (previewIndex + 1) % blockPreviewLength;
    return freshStart;
}

// Counts a bar line towards the preview's first one; true when a preview may start on it.
bool LoopRecorder::passBarLine() noexcept
{
    if (barLinesBeforePreview == 0)
        return true;
    --barLinesBeforePreview;
    return barLinesBeforePreview == 0;
}

void LoopRecorder::followStep (CaptureState state, bool isPlaying, int index, int step, float inL, float inR) noexcept
{
    const bool turnsToStepOne = step == 0 && lastStep != 0;
    lastStep = step;

    if (! followsSongPosition())
    {
        // Without a song position the preview starts with the sample after the turn to step 1.
        const bool mayStart = turnsToStepOne && passBarLine();
        if (state == CaptureState::Previewing && isPlaying && mayStart && previewIndex < 0)
            previewIndex = 0;
        captureSample (turnsToStepOne, inL, inR);
        return;
    }

    captureSample (index == blockBarLine, inL, inR);
}

// Records the unprocessed input from the first sample of a bar until one bar is complete. The
// audio thread only ever moves the state forwards with compare-and-swap, so a message-thread
// change made meanwhile always wins.
void LoopRecorder::captureSample (bool barStarts, float inL, float inR) noexcept
{
    if (barStarts && ! blockHostStopped)
    {
        auto waiting = (int) CaptureState::WaitingForStep1;
        if (captureState.load (std::memory_order_acquire) == waiting)
        {
            capturedLength.store (0, std::memory_order_release);
            if (blockTempo > 0.0f)
                captureTarget.store (barLength (blockTempo), std::memory_order_release);
            if (captureState.compare_exchange_strong (waiting, (int) CaptureState::Capturing, std::memory_order_acq_rel))
            {
                barLinesBeforePreview = barLinesFromCaptureToPreview;
                captureRunsFree = ! followsSongPosition();
            }
        }
    }

    if (captureState.load (std::memory_order_acquire) != (int) CaptureState::Capturing)
        return;

    const int k = capturedLength.load (std::memory_order_acquire);
    const int target = captureTarget.load (std::memory_order_acquire);

    if (k < target && k < captureBuffer.getNumSamples())
    {
        captureBuffer.setSample (0, k, inL);
        captureBuffer.setSample (1, k, inR);
        capturedLength.store (k + 1, std::memory_order_release);
    }

    if (k + 1 >= target)
    {
        auto capturing = (int) CaptureState::Capturing;
        captureState.compare_exchange_strong (capturing, (int) CaptureState::Captured, std::memory_order_acq_rel);
    }
}

//==============================================================================
int LoopRecorder::barLength (float tempo) const noexcept
{
    const double barTempo = juce::jlimit ((double) minTempo, (double) maxTempo, (double) tempo);
    const auto bar = (int) std::nearbyint (sampleRate * 60.0 / barTempo * beatsPerBar);
    return bar < 1 ? 1 : juce::jmin (getCapacity(), bar);
}

bool LoopRecorder::hasCompleteCapture() const noexcept
{
    const int length = getCapturedLength();
    return length >= minimumRebuildLength && length >= getTarget();
}

const juce::AudioBuffer<float>& LoopRecorder::getSourceBar() const noexcept
{
    return sourceBars[(size_t) (previewSource.load (std::memory_order_acquire) >> 32)];
}

//==============================================================================
// Blocks run one at a time, so at most one can be in flight.
void LoopRecorder::waitForAudioBlockInFlight() const
{
    const auto finished = audioBlocksFinished.load (std::memory_order_seq_cst);
    if (audioBlocksStarted.load (std::memory_order_seq_cst) == finished)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxHandOverWaitMs;
    while (audioBlocksFinished.load (std::memory_order_seq_cst) == finished
           && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
}

void LoopRecorder::stop()
{
    captureState.store ((int) CaptureState::Idle, std::memory_order_seq_cst);
    captureGeneration.fetch_add (1, std::memory_order_acq_rel);
    restartPreview();
    waitForAudioBlockInFlight();
}

void LoopRecorder::arm (int target)
{
    stop();
    forgetPreviewFile();
    captureTarget.store (target, std::memory_order_release);
    capturedLength.store (0, std::memory_order_release);
    captureState.store ((int) CaptureState::WaitingForStep1, std::memory_order_seq_cst);
}

void LoopRecorder::armFromNextSample (int target)
{
    stop();
    captureBuffer.clear();
    captureTarget.store (target, std::memory_order_release);
    capturedLength.store (0, std::memory_order_release);
    forgetPreviewFile();
    captureState.store ((int) CaptureState::WaitingForStep1, std::memory_order_seq_cst);
    // Set after the state, so the capture may begin on the very next sample in step 1.
    forgetLastStepRequested.store (true, std::memory_order_release);
}

bool LoopRecorder::loadBar (const juce::AudioBuffer<float>& bar, int numSamples)
{
    const int length = juce::jmin (numSamples, bar.getNumSamples(), getCapacity());
    if (length < 1 || bar.getNumChannels() < 1)
        return false;

    stop();
    captureBuffer.clear();
    for (int channel = 0; channel < 2; ++channel)
        captureBuffer.copyFrom (channel, 0, bar, juce::jmin (channel, bar.getNumChannels() - 1), 0, length);

    forgetPreviewFile();
    captureTarget.store (length, std::memory_order_release);
    capturedLength.store (length, std::memory_order_release);
    captureState.store ((int) CaptureState::Captured, std::memory_order_seq_cst);
    return true;
}

void LoopRecorder::recaptureForRender()
{
    captureState.store ((int) CaptureState::Idle, std::memory_order_seq_cst);
    captureGeneration.fetch_add (1, std::memory_order_acq_rel);
    forgetPreviewFile();
    restartPreview();
    captureState.store ((int) CaptureState::Captured, std::memory_order_seq_cst);
    waitForAudioBlockInFlight();
}

//==============================================================================
juce::AudioBuffer<float>& LoopRecorder::getSpareSourceBar() noexcept
{
    return sourceBars[1 - (size_t) (previewSource.load (std::memory_order_acquire) >> 32)];
}

void LoopRecorder::publishSpareSourceBar (int length)
{
    const auto spareIndex = (juce::uint64) (1 - (previewSource.load (std::memory_order_acquire) >> 32));
    previewSource.store (spareIndex << 32 | (juce::uint64) juce::jmax (0, length), std::memory_order_seq_cst);
    // The bar just retired may be written next: no block may still be playing it.
    waitForAudioBlockInFlight();
}

void LoopRecorder::startPreviewing (const juce::File& file)
{
    previewFile = file;
    freshBarRequested.store (true, std::memory_order_release);
    captureState.store ((int) CaptureState::Previewing, std::memory_order_seq_cst);
}

// The audio thread only reads the source bar while previewing, so copying it needs no hand-over.
int LoopRecorder::keepPlayingBarAsPrevious()
{
    const auto& playing = getSourceBar();
    const int length = juce::jmin (playing.getNumSamples(), getCapturedLength());
    if (getState() != CaptureState::Previewing || length <= 0)
        return 0;

    copyBar (previousSourceBar, playing, length);
    return length;
}

// The new bar goes into the spare buffer and is published whole; the bar that was playing then
// becomes the stored one.
int LoopRecorder::exchangeWithPreviousBar (bool storedHasAudio, int storedLength)
{
    const auto& playing = getSourceBar();
    const int playingLength = juce::jmin (playing.getNumSamples(), getCapturedLength());
    auto& next = getSpareSourceBar();
    next.clear();

    int length = 0;
    if (storedHasAudio)
    {
        length = juce::jmin (next.getNumSamples(), storedLength);
        copyBar (next, previousSourceBar, length);
    }
    else
    {
        length = getReadableLength();
        copyBar (next, captureBuffer, length);
        normaliseLoop (next.getArrayOfWritePointers(), next.getNumChannels(), length);
    }

    capturedLength.exchange (length, std::memory_order_acq_rel);
    publishSpareSourceBar (length);

    if (playingLength > 0)
        copyBar (previousSourceBar, playing, playingLength);
    return juce::jmax (0, playingLength);
}

} // namespace brewlinger
