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
} // namespace

InputMuteBanner::InputMuteBanner()
{
    setOpaque (true);
    message.setText ("Input muted so speakers cannot feed back into a microphone. With headphones on, click UNMUTE INPUT "
                     "(also under Options, Audio/MIDI Settings).",
                     juce::dontSendNotification);
    message.setFont (compat::makeFont (textHeight));
    message.setColour (juce::Label::textColourId, Palette::night);
    message.setMinimumHorizontalScale (0.7f);

    unmuteButton.setWantsKeyboardFocus (false);
    unmuteButton.setColour (juce::TextButton::buttonColourId, Palette::teal);
    unmuteButton.setColour (juce::TextButton::textColourOffId, Palette::cream);
    unmuteButton.onClick = [this] {
        if (onUnmute)
            onUnmute();
    };

    addAndMakeVisible (message);
    addAndMakeVisible (unmuteButton);
}

void InputMuteBanner::paint (juce::Graphics& g)
{
    g.fillAll (Palette::caramel.brighter (0.9f));
    g.setColour (Palette::caramel);
    g.fillRect (getLocalBounds().removeFromBottom (1));
}

void InputMuteBanner::resized()
{
    auto area = getLocalBounds().reduced (padding);
    unmuteButton.setBounds (area.removeFromRight (buttonWidth));
    area.removeFromRight (padding);
    message.setBounds (area);
}

} // namespace brewlinger
