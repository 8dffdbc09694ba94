#pragma once

// The play head of a host that plays from the start of the song at one tempo: what the
// processor hears from a real host during an offline bounce.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brewlinger::cli
{

class HostTransport : public juce::AudioPlayHead
{
public:
    HostTransport (double beatsPerMinute, double sampleRate) : bpm (beatsPerMinute), rate (sampleRate) {}

    // Where the next block starts, in samples from the start of the song.
    void moveTo (juce::int64 sample) noexcept { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / rate);
        info.setPpqPosition ((double) position / rate * bpm / 60.0);
        return info;
    }

private:
    double bpm, rate;
    juce::int64 position = 0;
};

} // namespace brewlinger::cli
