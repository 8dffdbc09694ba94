/*
 * Shows one of two messages with a button beside it. showNoDevice sets the flag, the message and
 * the button text together, and the button's handler reads the flag when clicked, so one button
 * serves both cases and its action matches its text.
 */
#include "Standalone/InputMuteBanner.h"

#include "Editor/Palette.h"
#include "JuceCompat.h"

namespace brewlinger
{

namespace
{
constexpr int buttonWidth = 130;
constexpr int padding = 5;
constexpr float textHeight = 14.0f;

struct BannerText
{
    const char* message;
    const char* button;
};
constexpr BannerText mutedInput { "Input muted so speakers cannot feed back into a microphone. With headphones on, click UNMUTE INPUT "
                                  "(also under Options, Audio/MIDI Settings).",
                                  "UNMUTE INPUT" };
constexpr BannerText noAudioDevice { "No audio device: nothing plays or is heard. Choose one in the audio settings "
                                     "(also under Options, Audio/MIDI Settings).",
                                     "AUDIO SETTINGS" };
} // namespace

InputMuteBanner::InputMuteBanner()
{
    // An opaque component has to cover its whole area, which paint does by filling it first;
    // otherwise stale pixels could show.
    setOpaque (true);
    message.setFont (compat::makeFont (textHeight));
    message.setColour (juce::Label::textColourId, Palette::night);
    message.setMinimumHorizontalScale (0.7f);

    unmuteButton.setWantsKeyboardFocus (false);
    unmuteButton.setColour (juce::TextButton::buttonColourId, Palette::teal);
    unmuteButton.setColour (juce::TextButton::textColourOffId, Palette::cream);
    // An unset callback is skipped, so the owner may leave either one empty.
    unmuteButton.onClick = [this] {
        if (const auto& action = noDeviceShown ? onChooseDevice : onUnmute)
            action();
    };

    addAndMakeVisible (message);
    addAndMakeVisible (unmuteButton);
    showNoDevice (false);
}

void InputMuteBanner::showNoDevice (bool noDevice)
{
    noDeviceShown = noDevice;
    const auto& text = noDevice ? noAudioDevice : mutedInput;
    message.setText (text.message, juce::dontSendNotification);
    unmuteButton.setButtonText (text.button);
}

void InputMuteBanner::paint (juce::Graphics& g)
{
    g.fillAll (Palette::caramel.brighter (0.9f));
    g.setColour (Palette::caramel);
    g.fillRect (getLocalBounds().removeFromBottom (1));
}

void InputMuteBanner::resized()
{
    // At a width of 600 and the height of 34, the button gets 130 by 24, the gap 5 and the message
    // the remaining 455.
    auto area = getLocalBounds().reduced (padding);
    unmuteButton.setBounds (area.removeFromRight (buttonWidth));
    area.removeFromRight (padding);
    message.setBounds (area);
}

} // namespace brewlinger
