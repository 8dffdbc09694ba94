#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knobs' look: shadowed dark-teal knobs with a cream cap and a caramel arc and
// pointer, and the orange-red percolate hero knob with a cream arc and pointer. Knobs are told
// apart by their component ID, which the editor sets to the knob's parameter id.
class BrewlingerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrewlingerLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Value text of the nine 0-to-1 knobs: 0.55 shows as "55.0%"; "45%" reads as 0.45 and text
    // without digits as 0.
    static juce::String percentTextFromValue (double value);
    static double percentValueFromText (const juce::String& text);

    // The knob's diameter and centre inside the rectangle JUCE hands to drawRotarySlider; the
    // art generator uses it to engrave the dial under each live knob.
    struct KnobGeometry
    {
        float diameter, left, top, centreX, centreY;
    };
    static KnobGeometry knobGeometry (int x, int y, int width, int height);

    // True for the hero knob's component ID.
    static bool isHeroKnob (const juce::Component&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerLookAndFeel)
};
