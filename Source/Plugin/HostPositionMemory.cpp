#include "Plugin/HostPositionMemory.h"

#include <cmath>

namespace brewlinger
{

void HostPositionMemory::reset() noexcept
{
    lastReported = juce::nullopt;
    samplesSinceReport = 0;
    samplesPlayedUncounted = 0;
    forgetClock();
}

juce::Optional<HostPositionMemory::PositionInfo> HostPositionMemory::positionForBlock (juce::AudioPlayHead* playHead, int numSamples,
                                                                                       double sampleRate)
{
    if (playHead == nullptr)
    {
        reset();
        return {};
    }

    const auto reported = playHead->getPosition();
    if (reported.hasValue())
    {
        lastReported = reported;
        samplesSinceReport = numSamples;
        return withCountedSongPosition (*reported, numSamples, sampleRate);
    }

    if (! lastReported.hasValue())
        return {};

    const auto since = samplesSinceReport;
    samplesSinceReport += numSamples;
    return withCountedSongPosition (lastReported->getIsPlaying() ? carriedForward (since, sampleRate) : *lastReported,
                                    numSamples, sampleRate);
}

// Some hosts say that they play and at which tempo but never where in the song (Ardour tells an
// LV2 no beat position). The song is then counted from where the host started playing, to the
// sample, as a host that computes its position from the start of the song does: bars start
// where such a host's would, not where the step clock's running sum of increments reaches
// them, which can be a sample off either way.
HostPositionMemory::PositionInfo HostPositionMemory::withCountedSongPosition (PositionInfo position, int numSamples,
                                                                               double sampleRate) noexcept
{
    const auto bpm = position.getBpm();
    if (! position.getIsPlaying() || position.getPpqPosition().hasValue() || ! bpm.hasValue())
    {
        samplesPlayedUncounted = 0;
        return position;
    }

    if (std::isfinite (*bpm) && *bpm > 0.0)
        position.setPpqPosition ((double) samplesPlayedUncounted / sampleRate * *bpm / 60.0);
    samplesPlayedUncounted += numSamples;
    return position;
}

juce::Optional<double> HostPositionMemory::songPositionToFollow (const juce::Optional<PositionInfo>& position, double clockBpm,
                                                                int numSamples, double sampleRate) noexcept
{
    const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::nullopt;
    // Without a position the clock runs free; before the song's start (a count-in) it waits:
    // either way the first position from the start on sets it.
    if (! ppq.hasValue() || *ppq < 0.0)
    {
        forgetClock();
        return {};
    }

    const bool rolling = numSamples > 0;
    const auto counted = syncedPpq + (double) samplesSinceSync / sampleRate * followedBpm / 60.0;
    const bool onCourse = following && rolling && clockBpm == followedBpm && std::abs (*ppq - counted) <= toleranceBeats;
    if (onCourse)
    {
        samplesSinceSync += numSamples;
        return {};
    }

    // A standing clock is set every block: a host may locate while stopped, and it starts at once.
    following = rolling;
    syncedPpq = *ppq;
    followedBpm = clockBpm;
    samplesSinceSync = numSamples;
    return *ppq;
}

HostPositionMemory::PositionInfo HostPositionMemory::carriedForward (juce::int64 samples, double sampleRate) const noexcept
{
    auto carried = *lastReported;
    if (auto time = carried.getTimeInSamples())
        carried.setTimeInSamples (*time + samples);
    if (auto seconds = carried.getTimeInSeconds())
        carried.setTimeInSeconds (*seconds + (double) samples / sampleRate);
    // The same arithmetic as a host that computes the position from the start of the song.
    if (auto ppq = carried.getPpqPosition())
        if (auto bpm = carried.getBpm())
            carried.setPpqPosition (*ppq + (double) samples / sampleRate * *bpm / 60.0);
    return carried;
}

} // namespace brewlinger
