/*
 * Answers each block with the host's own position or, when it gives none, the last report moved on
 * by the samples counted since.
 */
#include "HostPositionMemory.h"

namespace brewlinger
{

void HostPositionMemory::reset() noexcept
{
    lastReported = juce::nullopt;
    samplesSinceReport = 0;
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
        // The report is for this block's start; the next block begins numSamples later.
        samplesSinceReport = numSamples;
        return reported;
    }

    if (! lastReported.hasValue())
        return {};

    // Read before this block is added: after a report in a 512-sample block, the next one starts
    // 512 samples on and leaves the count at 1024.
    const auto since = samplesSinceReport;
    samplesSinceReport += numSamples;
    return lastReported->getIsPlaying() ? carriedForward (since, sampleRate) : lastReported;
}

HostPositionMemory::PositionInfo HostPositionMemory::carriedForward (juce::int64 samples, double sampleRate) const noexcept
{
    auto carried = *lastReported;
    // Each value moves only if the host gave it; the beat position also needs a tempo. At 48000 Hz
    // and 120 bpm, 24000 samples add 0.5 seconds and 1 quarter note.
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
