#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger
{

// The horizontal depth-and-chance bar under a step button.
class StepAmountControl : public juce::Component
{
public:
    explicit StepAmountControl (juce::RangedAudioParameter* amountParameter);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Takes the parameter's value as the one to draw; true when it differs from the one drawn.
    bool followParameter();
    float getShownValue() const noexcept { return shownValue; }

    juce::RangedAudioParameter* parameter;

private:
    void setValueFrom (const juce::MouseEvent&);
    void writeValue (float normalised);

    float shownValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepAmountControl)
};

} // namespace brewlinger
