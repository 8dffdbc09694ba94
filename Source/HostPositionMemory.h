#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace brewlinger
{

// Carries the host's transport forward between the blocks where the host reports it. LV2 hosts
// send a time position only when it changes (start, stop, relocation, a new tempo), and the LV2
// wrapper reports a position only in the block that brought one; a VST3 host reports it in every
// block. Without this memory the same session would run free at 120 beats per minute in one
// format and follow the host in the other. Until a host has reported anything, or without a
// play head at all, there is nothing to carry: the processor runs free.
//
// Thread contract: audio thread only (prepareToPlay's reset included, which never runs during a
// block); no allocation, no locks.
class HostPositionMemory
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    void reset() noexcept;

    // The position a block of numSamples plays at: the play head's own when it reports one, else
    // the last one it reported moved on by the samples played since, if it was playing.
    juce::Optional<PositionInfo> positionForBlock (juce::AudioPlayHead* playHead, int numSamples, double sampleRate);

private:
    PositionInfo carriedForward (juce::int64 samples, double sampleRate) const noexcept;

    juce::Optional<PositionInfo> lastReported;
    juce::int64 samplesSinceReport = 0;
};

} // namespace brewlinger
