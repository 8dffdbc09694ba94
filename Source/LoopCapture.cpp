#include "PluginProcessor.h"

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

    const int length = juce::jmin (sourceBar.getNumSamples(), capturedLength.load (std::memory_order_acquire));
    if (length <= 0)
        return;

    const int index = previewIndex % length;
    left = sourceBar.getSample (0, index);
    right = sourceBar.getSample (1, index);
    previewIndex = (previewIndex + 1) % length;
}

void BrewlingerAudioProcessor::startPreviewAtBarStart (CaptureState state, bool isPlaying, int step) noexcept
{
    if (state == CaptureState::Previewing && isPlaying && step == 0 && lastStep != 0 && previewIndex < 0)
        previewIndex = 0;
}

// Records the unprocessed input from the first sample of step 1 until one bar is complete.
void BrewlingerAudioProcessor::captureSample (int step, float inL, float inR) noexcept
{
    if (captureState.load (std::memory_order_acquire) == (int) CaptureState::WaitingForStep1 && step == 0 && lastStep != 0)
    {
        capturedLength.store (0, std::memory_order_release);
        captureState.store ((int) CaptureState::Capturing, std::memory_order_release);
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
        captureState.store ((int) CaptureState::Captured, std::memory_order_release);
}

void BrewlingerAudioProcessor::armCapture() {}
