/*
 * Chooses between JACK's transport and the app's own, and moves the app's on by each device block.
 * Readings are worked out afresh from both sources and store nothing; the device callback is where
 * the transport changes, and it stops the app's transport before advancing it.
 */
#include "Standalone/StandalonePlayHead.h"

namespace brewlinger
{

StandalonePlayHead::Reading StandalonePlayHead::currentReading() const noexcept
{
    JackTransportState state;
    const bool onJack = isFollowingJack() && jack.query (state);
    // With the app playing and JACK stopped, the app's clock is used; with both stopped, JACK's
    // position is; with JACK rolling, JACK's is in either case.
    if (! onJack || (transport.isPlaying() && ! state.rolling))
        return { Clock::app, appPosition() };

    // A rolling JACK transport leads; a stopped one still gives the position to stand on.
    return { hasUsableBarBeatTick (state) ? Clock::jackTimebase : Clock::jackFrames, positionFromJack (state, transport.getTempo()) };
}

StandalonePlayHead::PositionInfo StandalonePlayHead::appPosition() const noexcept
{
    const auto ppq = transport.getPpqPosition();
    PositionInfo info;
    info.setIsPlaying (transport.isPlaying());
    info.setBpm (transport.getTempo());
    info.setTimeSignature (TimeSignature { StandaloneTransport::beatsPerBar, 4 });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (StandaloneTransport::lastBarStart (ppq));
    return info;
}

void StandalonePlayHead::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData, int numOutputChannels,
                                                           int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds this callback's output to the player's: it adds nothing.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    JackTransportState state;
    if (transport.isPlaying() && isFollowingJack() && jack.query (state) && state.rolling)
        transport.setPlaying (false);

    // advance does nothing once the transport is stopped, so a block in which JACK took over
    // leaves the position alone.
    transport.advance (numSamples, sampleRate.load (std::memory_order_relaxed));
}

void StandalonePlayHead::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Without a usable rate the last one stands, 44100 at first.
    if (device != nullptr && device->getCurrentSampleRate() > 0.0)
        sampleRate.store (device->getCurrentSampleRate(), std::memory_order_relaxed);
}

} // namespace brewlinger
