#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brewlinger
{

// The strip over the editor while the app's input is muted: it says why and how to unmute, and
// its button unmutes at once (the owner then hides the strip).
//
// Thread contract: message thread only.
class InputMuteBanner : public juce::Component
{
public:
    static constexpr int height = 34;

    InputMuteBanner();

    std::function<void()> onUnmute;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton& getUnmuteButton() noexcept { return unmuteButton; }
    const juce::Label& getMessage() const noexcept { return message; }

private:
    juce::Label message;
    juce::TextButton unmuteButton { "UNMUTE INPUT" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMuteBanner)
};

} // namespace brewlinger
