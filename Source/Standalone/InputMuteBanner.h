#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brewlinger
{

// The strip over the editor while something keeps the app from being heard: with no audio
// device it says so and its button opens the audio settings; while the input is muted it says
// why and how to unmute, and its button unmutes at once (the owner then hides the strip).
//
// Thread contract: message thread only.
class InputMuteBanner : public juce::Component
{
public:
    static constexpr int height = 34;

    InputMuteBanner();

    std::function<void()> onUnmute;
    std::function<void()> onChooseDevice;

    // What the strip says: that there is no audio device, or that the input is muted.
    void showNoDevice (bool noDevice);
    bool isShowingNoDevice() const noexcept { return noDeviceShown; }

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton& getUnmuteButton() noexcept { return unmuteButton; }
    const juce::Label& getMessage() const noexcept { return message; }

private:
    juce::Label message;
    juce::TextButton unmuteButton { "UNMUTE INPUT" };
    bool noDeviceShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMuteBanner)
};

} // namespace brewlinger
