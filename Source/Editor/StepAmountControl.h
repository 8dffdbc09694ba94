#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger
{

// The horizontal depth-and-chance bar under a step button.
class StepAmountControl : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    explicit StepAmountControl (juce::RangedAudioParameter* amountParameter);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    // The arrows move the amount by a percent, Page Up and Page Down by ten, Home and End to
    // either end.
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Takes the parameter's value as the one to draw; true when it differs from the one drawn.
    bool followParameter();
    float getShownValue() const noexcept { return shownValue; }

    juce::RangedAudioParameter* parameter;

private:
    static constexpr float platePadding = 3.0f, plateCornerRadius = 3.0f;

    // Where the percentage and its dark plate go: centred, as wide as the text.
    juce::Rectangle<float> textPlate (const juce::Font& font, const juce::String& text) const;

    void setValueFrom (const juce::MouseEvent&);
    void writeValue (float normalised);
    // One whole change gesture to the given amount (0 .. 1).
    void setAmount (float normalised);

    float shownValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepAmountControl)
};

} // namespace brewlinger
