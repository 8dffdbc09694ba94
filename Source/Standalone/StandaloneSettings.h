#pragma once

#include "Standalone/StandaloneTransport.h"

#include <juce_core/juce_core.h>

namespace brewlinger
{

// The app's own choices in its settings file, beside JUCE's audio setup and window place: the
// transport's tempo and play state, and the input mute the user chose where it differs from the
// device's default. On JACK the input is live by default (its connections are made by hand, so no
// loop forms by itself); on a direct device it is muted, since speakers may feed a microphone.
//
// Thread contract: message thread only, like the property set it writes to.
class StandaloneSettings
{
public:
    explicit StandaloneSettings (juce::PropertySet& appSettings) : settings (appSettings) {}

    void restoreTransport (StandaloneTransport& transport) const;
    void storeTransport (const StandaloneTransport& transport);

    static bool defaultInputMute (bool deviceIsJack) noexcept { return ! deviceIsJack; }
    // The user's choice when there is one, else the device's default.
    bool inputMuteFor (bool deviceIsJack) const;
    // Keeps a choice only where it differs from the device's default, so a user who unmuted on
    // JACK (where the input is live anyway) is not left unmuted on a direct device later.
    void recordInputMute (bool muted, bool deviceIsJack);
    // What JUCE's player should open the device with, before the device type is known: muted
    // unless the user chose a live input, so no loop sounds before the app has looked.
    void muteUntilDeviceKnown();

    static constexpr const char* tempoKey = "transportTempo";
    static constexpr const char* playingKey = "transportPlaying";
    static constexpr const char* inputChoiceKey = "inputMuteChoice";
    static constexpr const char* juceMuteKey = "shouldMuteInput";

private:
    juce::PropertySet& settings;
};

} // namespace brewlinger
