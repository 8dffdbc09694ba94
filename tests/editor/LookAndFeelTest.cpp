/*
 * Checks the look and feel first as bare functions, with plain numbers for percent text, slider
 * layout and knob geometry, then at work in a painted knob and an open editor. The layout and the
 * colours depend on a slider's component ID, so the tests set the ID before they measure or paint.
 * The text rules come back at the end on the editor's own knobs, where a typed text has to travel
 * through the knob's box to the processor's parameter.
 */
#include "Editor/BrewlingerLookAndFeel.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;

TEST (LookAndFeel, PercentTextHasOneDecimalPlace)
{
    EXPECT_EQ (BrewlingerLookAndFeel::percentTextFromValue (0.55), "55.0%");
    EXPECT_EQ (BrewlingerLookAndFeel::percentTextFromValue (0.123), "12.3%");
    EXPECT_EQ (BrewlingerLookAndFeel::percentTextFromValue (0.0), "0.0%");
    EXPECT_EQ (BrewlingerLookAndFeel::percentTextFromValue (1.0), "100.0%");
}

// Reading divides by 100 and ignores the percent sign, with or without a space before it: "12.5 %"
// gives 0.125. Text without a number gives 0 instead of an error.
TEST (LookAndFeel, PercentTextReadsBackAndLettersGiveZero)
{
    EXPECT_DOUBLE_EQ (BrewlingerLookAndFeel::percentValueFromText ("45%"), 0.45);
    EXPECT_DOUBLE_EQ (BrewlingerLookAndFeel::percentValueFromText ("35 %"), 0.35);
    EXPECT_DOUBLE_EQ (BrewlingerLookAndFeel::percentValueFromText ("12.5 %"), 0.125);
    EXPECT_DOUBLE_EQ (BrewlingerLookAndFeel::percentValueFromText ("abc"), 0.0);
    EXPECT_DOUBLE_EQ (BrewlingerLookAndFeel::percentValueFromText (""), 0.0);
}

TEST (LookAndFeel, SliderLayoutOffsetsTheLowerRowTextBox)
{
    BrewlingerLookAndFeel lnf;
    juce::Slider upper, lower, anonymous;
    upper.setComponentID ("groove");
    lower.setComponentID ("mix");
    for (auto* s : { &upper, &lower, &anonymous })
        s->setSize (180, 142);

    const auto up = lnf.getSliderLayout (upper);
    EXPECT_EQ (up.sliderBounds, juce::Rectangle<int> (0, 0, 180, 108)); // 142 - 14 - 20
    EXPECT_EQ (up.textBoxBounds, juce::Rectangle<int> (54, 109, 72, 20)); // 142 - 13 - 20
    const auto low = lnf.getSliderLayout (lower);
    EXPECT_EQ (low.textBoxBounds, juce::Rectangle<int> (54, 117, 72, 20)); // 142 - 5 - 20
    // A slider without an ID is laid out like one of the upper row, so only the lower row's box
    // moves, here 8 pixels down from 109 to 117.
    EXPECT_EQ (lnf.getSliderLayout (anonymous).textBoxBounds, up.textBoxBounds);

    // Too small for the usual sums: 40 - 14 - 18 would leave the knob 8 pixels, so a minimum of 20
    // holds instead, and the text box stays 58 wide although the slider is only 50.
    juce::Slider tiny;
    tiny.setSize (50, 40);
    const auto small = lnf.getSliderLayout (tiny);
    EXPECT_EQ (small.textBoxBounds.getWidth(), 58);
    EXPECT_EQ (small.textBoxBounds.getHeight(), 18);
    EXPECT_EQ (small.sliderBounds.getHeight(), 20);
}

// The diameter is less than the shorter side (90 for 180 by 108) and the centre is the middle of
// the area, but a narrow area of 30 still gets 20.
TEST (LookAndFeel, SmallKnobsKeepTheMinimumDiameter)
{
    EXPECT_FLOAT_EQ (BrewlingerLookAndFeel::knobGeometry (0, 0, 30, 60).diameter, 20.0f);
    const auto g = BrewlingerLookAndFeel::knobGeometry (0, 0, 180, 108);
    EXPECT_FLOAT_EQ (g.diameter, 90.0f);
    EXPECT_FLOAT_EQ (g.centreX, 90.0f);
    EXPECT_FLOAT_EQ (g.centreY, 54.0f);
}

TEST (LookAndFeel, DrawsHeroAndPlainKnobsInTheirColours)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerLookAndFeel lnf;
    for (const auto* id : { "percolate", "echo" })
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setComponentID (id);
        knob.setLookAndFeel (&lnf);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5);
        knob.setSize (120, 120);
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        // Between the cap and the rim lies the body gradient: warm for percolate, dark teal otherwise.
        const auto layout = lnf.getSliderLayout (knob).sliderBounds;
        const auto geometry = BrewlingerLookAndFeel::knobGeometry (layout.getX(), layout.getY(), layout.getWidth(), layout.getHeight());
        // The sample lies straight below the centre at 0.44 of the diameter, which is 88 percent
        // of the radius.
        const auto body = image.getPixelAt (juce::roundToInt (geometry.centreX),
                                            juce::roundToInt (geometry.centreY + geometry.diameter * 0.44f));
        EXPECT_EQ (body.getAlpha(), 0xFF) << id;
        if (juce::String (id) == "percolate")
            EXPECT_GT (body.getRed(), body.getBlue()) << id;
        else
            EXPECT_LT (body.getRed(), body.getBlue()) << id;
        // The knob does not own its look and feel, so it lets go of it while both still exist.
        knob.setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeel, EditorKnobsShowPercentAndDecibelTexts)
{
    OpenEditor open;
    auto& e = open.editor;
    auto& percolate = Access::knob (e, 0);
    EXPECT_EQ (percolate.getTextFromValue (0.123), "12.3%");
    EXPECT_EQ (percolate.getTextFromValue (percolate.getValue()), "55.0%");
    EXPECT_EQ (Access::knob (e, 9).getTextFromValue (0.0), "0.00 dB");
    EXPECT_EQ (Access::knob (e, 9).getTextFromValue (Access::knob (e, 9).getValue()), "0.00 dB");
    EXPECT_NEAR (Access::knob (e, 9).getValueFromText ("-3.5 dB"), -3.5, 1e-6);
}

TEST (LookAndFeel, TypingIntoAKnobsBoxSetsItsParameter)
{
    OpenEditor open;
    auto& e = open.editor;
    auto& groove = Access::knob (e, 1);
    auto* parameter = open.processor.getParameterTree().getParameter ("groove");
    GestureCounter gestures (*parameter);

    juce::Label* box = nullptr;
    // A slider's text box is a Label among its children; the slider has no public getter for it,
    // so the test searches for it.
    for (auto* child : groove.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isEditable());

    // A synchronous notification makes the label report its change before setText returns, as if
    // the user had finished typing. The host must see exactly one complete gesture around it.
    box->setText ("45%", juce::sendNotificationSync);
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 0.45f, 1e-6f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // Letters read as zero here too, so the parameter drops from 0.45 to its minimum and does not
    // keep the old value.
    box->setText ("lots", juce::sendNotificationSync);
    EXPECT_NEAR (parameter->getValue(), 0.0f, 1e-6f);
}
