#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace brewlinger
{

// Carries the host's transport forward between the blocks where the host reports it, and tells
// when the step clock must be set from the host's song position.
//
// LV2 hosts send a time position only when it changes (start, stop, relocation, a new tempo), and
// the LV2 wrapper reports a position only in the block that brought one; a VST3 host reports it
// in every block. Without this memory the same session would run free at 120 beats per minute in
// one format and follow the host in the other. Until a host has reported anything, or without a
// play head at all, there is nothing to carry: the processor runs free.
//
// While the host rolls on as the samples played say it should, the clock keeps its own exact
// count: hosts round their positions (Ardour to 1/1920 beat), and setting the clock from every
// one of them would make it jitter. A start, a locate, a loop or a new tempo sets it at once.
//
// Thread contract: audio thread only (prepareToPlay's reset included, which never runs during a
// block); no allocation, no locks.
class HostPositionMemory
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    void reset() noexcept;

    // The position a block of numSamples plays at: the play head's own when it reports one, else
    // the last one it reported moved on by the samples played since, if it was playing. A host
    // that plays without a song position is given one, counted from where it started playing.
    juce::Optional<PositionInfo> positionForBlock (juce::AudioPlayHead* playHead, int numSamples, double sampleRate);

    // The song position (quarter notes) to set the clock to at the start of a block, or none when
    // the clock is where its own count says and keeps it. clockBpm is the tempo the clock runs at
    // over the block, numSamples how far it runs (0 when it stands still).
    juce::Optional<double> songPositionToFollow (const juce::Optional<PositionInfo>& position, double clockBpm, int numSamples,
                                                 double sampleRate) noexcept;

    // The clock was put back on step 1 by other means: the next song position sets it again.
    void forgetClock() noexcept { following = false; }

    // How far a reported position may lie from the clock's count and still be the same place:
    // two of Ardour's 1/1920-beat ticks, so rounding either way never re-syncs, while a loop or a
    // locate (always far longer) does. A drift this small is half a millisecond at 120 BPM.
    static constexpr double toleranceBeats = 2.0 / 1920.0;

private:
    PositionInfo carriedForward (juce::int64 samples, double sampleRate) const noexcept;
    PositionInfo withCountedSongPosition (PositionInfo position, int numSamples, double sampleRate) noexcept;

    juce::Optional<PositionInfo> lastReported;
    juce::int64 samplesSinceReport = 0;
    // Samples played since a host that gives no song position started playing.
    juce::int64 samplesPlayedUncounted = 0;

    // The clock's count: where it was last set, at which tempo, and the samples it ran since.
    bool following = false;
    double syncedPpq = 0.0;
    double followedBpm = 0.0;
    juce::int64 samplesSinceSync = 0;
};

} // namespace brewlinger
