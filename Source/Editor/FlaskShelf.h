#pragma once

#include "Editor/ActionButtons.h"
#include "Editor/EditorSection.h"

#include <array>

namespace brewlinger
{

// The four action flasks: near-invisible hit areas over the flasks the face draws, and the glow
// that answers a press at the flask itself (the only answer a press gets there). What a press
// does is wired by whoever owns the shelf; the command starts the flask's flash.
//
// Message thread only.
class FlaskShelf : public EditorSection
{
public:
    enum Flask
    {
        roll = 0,
        shuffle = 1,
        flip = 2,
        recycle = 3,
        numFlasks = 4
    };

    FlaskShelf();
    ~FlaskShelf() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Button& getButton (Flask flask) const { return *buttons[(size_t) flask]; }

    // Starts the flask's glow, full.
    void flash (Flask flask);
    // The window's tick, `ticks` timer periods after the last one shown.
    void showTicks (int ticks);

    // Ticks left in each flask's glow, in Flask order.
    using FlashFrames = std::array<int, numFlasks>;
    const FlashFrames& getFlashFrames() const noexcept { return flashFrames; }
    void setFlashFrames (const FlashFrames& frames);

    static constexpr int flashLength = 60;

private:
    void paintGlow (juce::Graphics&, size_t flask) const;

    std::array<std::unique_ptr<juce::Button>, numFlasks> buttons;
    FlashFrames flashFrames {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlaskShelf)
};

} // namespace brewlinger
