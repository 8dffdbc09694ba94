#pragma once

#include "Standalone/JackTransportReader.h"
#include "Standalone/StandaloneTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace brewlinger
{

// The clock that drives the processor in the app, as a host's play head would: a rolling JACK
// transport when the app plays on JACK (with a timebase master's bars, beats and tempo, or
// without one the app's tempo against JACK's frames); otherwise the app's own transport. When
// both stand, a JACK server's stopped position is reported, so a relocation there moves the step.
//
// It is also a device callback of its own, added after the app's player: each device block it
// moves the app's transport on by the samples just played, and stops the app's transport when a
// JACK transport starts rolling, so the app stops with JACK rather than running on by itself.
//
// Thread contract: getPosition and the device callbacks on the audio thread; currentReading from
// any thread (it computes, never stores); followJackTransport on the message thread. The
// transport and the JACK reader state their own contracts; both outlive this object's use.
class StandalonePlayHead : public juce::AudioPlayHead,
                           public juce::AudioIODeviceCallback
{
public:
    enum class Clock
    {
        app,          // the app's own transport
        jackTimebase, // JACK's transport with a timebase master's bars, beats and tempo
        jackFrames    // JACK's transport frames against the app's tempo
    };

    struct Reading
    {
        Clock clock = Clock::app;
        PositionInfo position;
    };

    StandalonePlayHead (StandaloneTransport& appTransport, JackTransportReader& jackReader) : transport (appTransport), jack (jackReader) {}

    // Whether the audio device is the JACK server the reader is connected to.
    void followJackTransport (bool shouldFollow) noexcept { followJack.store (shouldFollow, std::memory_order_release); }
    bool isFollowingJack() const noexcept { return followJack.load (std::memory_order_acquire); }

    juce::Optional<PositionInfo> getPosition() const override { return currentReading().position; }
    Reading currentReading() const noexcept;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
                                           int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

private:
    PositionInfo appPosition() const noexcept;

    StandaloneTransport& transport;
    JackTransportReader& jack;
    std::atomic<bool> followJack { false };
    std::atomic<double> sampleRate { 44100.0 };
};

} // namespace brewlinger
