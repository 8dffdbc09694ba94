#include "PluginProcessor.h"

#include <thread>

namespace
{
constexpr double beatsPerBar = 4.0;
// A stuck or vanished audio thread must never hang the interface.
constexpr int maxHandOverWaitMs = 500;
} // namespace

//==============================================================================
// Hand-over between the threads. The audio thread touches captureBuffer only while Capturing
// and sourceBar only while Previewing; the message thread first moves the state elsewhere and
// then waits for any block that may still have seen the old state, so a buffer is never
// cleared or replaced under the audio thread's feet and no block captures or plays a torn bar.

void BrewlingerAudioProcessor::consumeAudioThreadRequests() noexcept
{
    if (restartPreviewRequested.exchange (false, std::memory_order_acq_rel))
        previewIndex = -1;
    if (forgetLastStepRequested.exchange (false, std::memory_order_acq_rel))
        lastStep = -1;
}

void BrewlingerAudioProcessor::waitForAudioBlockInFlight() const
{
    // Blocks run one at a time, so at most one can be in flight.
    const auto finished = audioBlocksFinished.load (std::memory_order_seq_cst);
    if (audioBlocksStarted.load (std::memory_order_seq_cst) == finished)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxHandOverWaitMs;
    while (audioBlocksFinished.load (std::memory_order_seq_cst) == finished
           && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
}

void BrewlingerAudioProcessor::stopCaptureAndPreview()
{
    captureState.store ((int) CaptureState::Idle, std::memory_order_seq_cst);
    restartPreviewRequested.store (true, std::memory_order_release);
    waitForAudioBlockInFlight();
}

//==============================================================================
const juce::AudioBuffer<float>& BrewlingerAudioProcessor::activeSourceBar() const noexcept
{
    return sourceBars[(size_t) (previewSource.load (std::memory_order_acquire) >> 32)];
}

juce::AudioBuffer<float>& BrewlingerAudioProcessor::spareSourceBar() noexcept
{
    return sourceBars[1 - (size_t) (previewSource.load (std::memory_order_acquire) >> 32)];
}

void BrewlingerAudioProcessor::publishSpareSourceBar (int length)
{
    const auto spareIndex = (juce::uint64) (1 - (previewSource.load (std::memory_order_acquire) >> 32));
    previewSource.store (spareIndex << 32 | (juce::uint64) juce::jmax (0, length), std::memory_order_seq_cst);
    // The bar just retired may be written next: no block may still be playing it.
    waitForAudioBlockInFlight();
}

void BrewlingerAudioProcessor::takePreviewSnapshot() noexcept
{
    const auto source = previewSource.load (std::memory_order_acquire);
    blockPreviewBar = &sourceBars[(size_t) (source >> 32)];
    blockPreviewLength = juce::jmin (blockPreviewBar->getNumSamples(), (int) (source & 0xFFFFFFFFu));
}

bool BrewlingerAudioProcessor::loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples)
{
    const int length = juce::jmin (numSamples, bar.getNumSamples(), captureBuffer.getNumSamples());
    if (length < 1 || bar.getNumChannels() < 1)
        return false;

    stopCaptureAndPreview();
    captureBuffer.clear();
    for (int channel = 0; channel < 2; ++channel)
        captureBuffer.copyFrom (channel, 0, bar, juce::jmin (channel, bar.getNumChannels() - 1), 0, length);

    previewFile = juce::File();
    captureTarget.store (length, std::memory_order_release);
    capturedLength.store (length, std::memory_order_release);
    captureState.store ((int) CaptureState::Captured, std::memory_order_seq_cst);
    return true;
}

int BrewlingerAudioProcessor::barLengthForCurrentTempo() const noexcept
{
    const double barTempo = juce::jlimit ((double) brewlinger::minTempo, (double) brewlinger::maxTempo,
                                          (double) tempo.load (std::memory_order_relaxed));
    const auto bar = (int) std::nearbyint (sampleRate * 60.0 / barTempo * beatsPerBar);
    return bar < 1 ? 1 : juce::jmin (captureBuffer.getNumSamples(), bar);
}

void BrewlingerAudioProcessor::armCapture()
{
    stopCaptureAndPreview();
    requestEngineReset();
    previewFile = juce::File();

    captureTarget.store (barLengthForCurrentTempo(), std::memory_order_release);
    capturedLength.store (0, std::memory_order_release);
    captureState.store ((int) CaptureState::WaitingForStep1, std::memory_order_seq_cst);
}

//==============================================================================
// While previewing, the prepared bar replaces the input, looping from the turn to step 1.
void BrewlingerAudioProcessor::replaceWithPreview (CaptureState state, bool isPlaying, float& left, float& right) noexcept
{
    if (state != CaptureState::Previewing || ! isPlaying)
    {
        previewIndex = -1;
        return;
    }

    if (previewIndex < 0)
        return;

    const int length = blockPreviewLength;
    if (length <= 0)
        return;

    const int index = previewIndex % length;
    left = blockPreviewBar->getSample (0, index);
    right = blockPreviewBar->getSample (1, index);
    previewIndex = (previewIndex + 1) % length;
}

void BrewlingerAudioProcessor::startPreviewAtBarStart (CaptureState state, bool isPlaying, int step) noexcept
{
    if (state == CaptureState::Previewing && isPlaying && step == 0 && lastStep != 0 && previewIndex < 0)
        previewIndex = 0;
}

// Records the unprocessed input from the first sample of step 1 until one bar is complete. The
// audio thread only ever moves the state forwards with compare-and-swap, so a message-thread
// change made meanwhile always wins.
void BrewlingerAudioProcessor::captureSample (int step, float inL, float inR) noexcept
{
    if (step == 0 && lastStep != 0)
    {
        auto waiting = (int) CaptureState::WaitingForStep1;
        if (captureState.load (std::memory_order_acquire) == waiting)
        {
            capturedLength.store (0, std::memory_order_release);
            captureState.compare_exchange_strong (waiting, (int) CaptureState::Capturing, std::memory_order_acq_rel);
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
