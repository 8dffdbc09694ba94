/*
 * Paints rotary sliders as stacked discs with a value arc and a pointer, places their value boxes
 * and converts between fractions and percent text. The component ID drives the variations: it
 * selects the hero colours and the lower row's box position, and an unknown ID gets the ordinary
 * look. getSliderLayout sets the area JUCE gives the knob, and drawRotarySlider fits its circle
 * into that area through knobGeometry. Popup menu colours are set once, in the constructor.
 */
#include "Editor/BrewlingerLookAndFeel.h"

#include "Editor/Palette.h"
#include "Parameters/Parameters.h"

namespace
{
using namespace brewlinger;

// The body and cap pairs are the ends of vertical gradients.
struct KnobColours
{
    juce::Colour bodyTop, bodyBottom, capTop, capBottom, arc, pointer;
};

// The hero knob sits on the cream deck like the others: its arc is the red of its caption and its
// pointer is dark on the orange cap, so neither fades into what lies beneath.
KnobColours knobColours (bool hero)
{
    if (hero)
        return { juce::Colour (0xFFFF713D), juce::Colour (0xFF8C2438), juce::Colour (0xFFFFB04E),
                 juce::Colour (0xFFC33B3F), juce::Colour (0xFFA52F32), Palette::night };

    return { Palette::teal.brighter (0.2f), Palette::night, Palette::cream, juce::Colour (0xFFD9CEB9), Palette::caramel,
             Palette::caramel };
}

// The lower knob row carries its value box closer to its bottom edge.
bool isLowerRowKnob (const juce::String& componentId)
{
    return componentId == ParameterIds::chaos || componentId == ParameterIds::swing
           || componentId == ParameterIds::sensitivity || componentId == ParameterIds::mix
           || componentId == ParameterIds::output;
}
} // namespace

// The recipe menu opens in the face's colours: night paper, cream names, caramel headings.
BrewlingerLookAndFeel::BrewlingerLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, Palette::night);
    setColour (juce::PopupMenu::textColourId, Palette::cream);
    setColour (juce::PopupMenu::headerTextColourId, Palette::caramel.brighter (0.3f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::teal.brighter (0.4f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::cream);
}

BrewlingerLookAndFeel::KnobGeometry BrewlingerLookAndFeel::knobGeometry (int x, int y, int width, int height)
{
    // The 18 leaves 9 pixels on each side for the arc, which reaches 6.5 beyond the rim, and for
    // the shadow. A 100 by 120 area gives diameter 82, left 9, top 19 and centre (50, 60). Below
    // 38 pixels the minimum of 20 wins and the margin shrinks.
    const auto d = (float) juce::jmax (juce::jmin (width, height) - 18, 20);
    const auto radius = d / 2.0f;
    const auto left = (float) x + (float) width / 2.0f - radius;
    const auto top = (float) y + (float) height / 2.0f - radius;
    return { d, left, top, left + radius, top + radius };
}

bool BrewlingerLookAndFeel::isHeroKnob (const juce::Component& component)
{
    return component.getComponentID() == ParameterIds::percolate;
}

void BrewlingerLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto look = knobColours (isHeroKnob (slider));
    const auto geometry = knobGeometry (x, y, width, height);
    const auto d = geometry.diameter;
    const auto radius = d / 2.0f;
    const auto left = geometry.left;
    const auto top = geometry.top;
    const auto cx = geometry.centreX;
    const auto cy = geometry.centreY;
    // Angles run clockwise from twelve o'clock: between 1.2 pi and 2.8 pi, position 0.5 gives 2
    // pi, straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Drawn first and 3 pixels lower, so the body leaves only a crescent of shadow showing. The
    // cast selects withAlpha's byte overload; a plain int would be ambiguous with the float one.
    g.setColour (Palette::night.withAlpha ((juce::uint8) 0x4C));
    g.fillEllipse (left, top + 3.0f, d, d);

    g.setGradientFill (juce::ColourGradient (look.bodyTop, cx, top, look.bodyBottom, cx, top + d, false));
    g.fillEllipse (left, top, d, d);
    g.setColour (Palette::night.withAlpha ((juce::uint8) 0xD9));
    g.drawEllipse (left, top, d, d, 1.2f);

    // The cap comes out at 0.76 of the diameter: 82 gives an inset of 9.84 and a cap of 62.32.
    const auto inset = 0.24f * radius;
    const auto capSize = juce::jmax (0.0f, d - 2.0f * inset);
    const juce::Rectangle<float> cap (left + inset, top + inset, capSize, capSize);
    g.setGradientFill (juce::ColourGradient (look.capTop, cap.getCentreX(), cap.getY(),
                                             look.capBottom, cap.getCentreX(), cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0x7A));
    g.drawEllipse (cap, 1.0f);

    juce::Path arc;
    // The arc covers only the travel from the start angle to the current value, so it has no
    // length at position 0.
    arc.addCentredArc (cx, cy, radius + 5.0f, radius + 5.0f, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (look.arc);
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path pointer;
    // Built pointing up around the origin, its outer end 7 inside the rim. The transform must
    // rotate before it translates, or the pointer would swing around the component's corner
    // instead of the knob's centre.
    pointer.addRoundedRectangle (-2.0f, 7.0f - radius, 4.0f, 0.45f * radius, 2.0f);
    g.setColour (look.pointer);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Slider::SliderLayout BrewlingerLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    const auto textH = juce::jlimit (18, 24, juce::roundToInt ((float) h * 0.14f));
    const auto textW = juce::jlimit (58, 72, juce::roundToInt ((float) w * 0.4f));
    // Only the box moves with k, not the knob's area: at height 200 the box is 24 high and starts
    // at y 169 in the lower row, 158 elsewhere, while the knob's area is 156 high in both.
    const auto k = isLowerRowKnob (slider.getComponentID()) ? 0.035f : 0.09f;

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, w, juce::jmax (20, h - juce::roundToInt ((float) h * 0.1f) - textH) };
    layout.textBoxBounds = { (w - textW) / 2, h - juce::roundToInt ((float) h * k) - textH, textW, textH };
    return layout;
}

juce::String BrewlingerLookAndFeel::percentTextFromValue (double value)
{
    // One decimal is kept, so 0.5678 shows as "56.8%" and that text reads back as 0.568.
    return juce::String (value * 100.0, 1) + "%";
}

double BrewlingerLookAndFeel::percentValueFromText (const juce::String& text)
{
    // Dropping the other characters lets the percent sign and spaces through harmlessly. The range
    // is not limited here: "150%" gives 1.5.
    return text.retainCharacters ("0123456789.-").getDoubleValue() / 100.0;
}
