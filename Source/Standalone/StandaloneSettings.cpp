/*
 * Maps the transport and the input mute to and from the property set, where a mute choice has
 * three states: muted, live, or no entry, which means the device's default.
 */
#include "Standalone/StandaloneSettings.h"

namespace brewlinger
{

namespace
{
constexpr const char* mutedChoice = "muted";
constexpr const char* liveChoice = "live";
} // namespace

void StandaloneSettings::restoreTransport (StandaloneTransport& transport) const
{
    transport.setTempo (settings.getDoubleValue (tempoKey, StandaloneTransport::defaultTempo));
    transport.setPlaying (settings.getBoolValue (playingKey, false));
}

void StandaloneSettings::storeTransport (const StandaloneTransport& transport)
{
    settings.setValue (tempoKey, transport.getTempo());
    settings.setValue (playingKey, transport.isPlaying());
}

bool StandaloneSettings::inputMuteFor (bool deviceIsJack) const
{
    const auto choice = settings.getValue (inputChoiceKey);
    if (choice == mutedChoice)
        return true;
    if (choice == liveChoice)
        return false;
    // Reached when the entry is missing or holds any other text.
    return defaultInputMute (deviceIsJack);
}

void StandaloneSettings::recordInputMute (bool muted, bool deviceIsJack)
{
    // Unmuting on a direct device differs from its default and stores "live"; muting there again
    // matches it and removes the entry.
    if (muted == defaultInputMute (deviceIsJack))
        settings.removeValue (inputChoiceKey);
    else
        settings.setValue (inputChoiceKey, muted ? mutedChoice : liveChoice);
}

void StandaloneSettings::muteUntilDeviceKnown()
{
    settings.setValue (juceMuteKey, settings.getValue (inputChoiceKey) != liveChoice);
}

} // namespace brewlinger
