/*
 * Paints the four action buttons from vector shapes measured afresh from the component on each
 * paint, so a resize needs no extra step. Each paintButton first calls drawPlate, which fills the
 * background and returns the ActionFrame; the icon is then drawn over the plate from those sizes,
 * and the label goes last, into the strip labelArea leaves under the icon. An ActionLook per
 * button supplies colours and text, and nothing is kept between paints. Sizes are clamped at zero
 * so that a tiny button yields no negative ones.
 */
#include "Editor/ActionButtons.h"

#include "JuceCompat.h"
#include "Editor/Palette.h"

namespace
{
using namespace brewlinger;

constexpr float plateCorner = 7.0f;
// 199 of 255, about 0.78: a pressed plate lets some of what lies behind the button through.
constexpr float heldDownAlpha = 0xC7 / 255.0f;

// The look does not own label, so the text must outlive it; the string literals below do.
struct ActionLook
{
    juce::Colour plate, plateHighlighted, labelColour;
    const char* label;
    float labelHeight;
};

const ActionLook rollLook { Palette::teal, Palette::teal.brighter (0.12f), Palette::cream, "ROLL", 9.5f };
const ActionLook shuffleLook { Palette::caramel, Palette::caramel.brighter (0.14f), Palette::night, "SHUFFLE", 7.6f };
const ActionLook flipLook { juce::Colour (0xFF8D628D), juce::Colour (0xFF8D628D).brighter (0.14f), Palette::cream, "FLIP", 8.8f };
const ActionLook recycleLook { juce::Colour (0xFF2F8B63), juce::Colour (0xFF419571), Palette::cream, "RECYCLE", 8.4f };

// The frame every action button shares: the plate, its outline and the icon band's size.
struct ActionFrame
{
    float iw, ih, ic;
};

ActionFrame drawPlate (juce::Graphics& g, const juce::Component& button, const ActionLook& look, bool highlighted, bool down)
{
    // Two pixels less than the button each way leaves a one-pixel margin, so the outline, centred
    // on the plate's edge, is not cut off by the component's bounds.
    const ActionFrame frame { (float) juce::jmax (0, button.getWidth() - 2), (float) juce::jmax (0, button.getHeight() - 2), 0.0f };
    // The icon gets the top 68 percent of the plate: a button 52 high gives ih 50 and ic 34.
    const auto ic = 0.68f * frame.ih;

    // Hover picks the colour and a press only its alpha, so the two combine; the outline keeps its
    // full strength.
    const auto plate = (highlighted ? look.plateHighlighted : look.plate).withAlpha (down ? heldDownAlpha : 1.0f);
    g.setColour (plate);
    g.fillRoundedRectangle (1.0f, 1.0f, frame.iw, frame.ih, plateCorner);
    g.setColour (Palette::night);
    g.drawRoundedRectangle (1.0f, 1.0f, frame.iw, frame.ih, plateCorner, 1.0f);
    return { frame.iw, frame.ih, ic };
}

juce::Rectangle<int> labelArea (const ActionFrame& f)
{
    // The added 1 matches the plate's margin. With ih 50 and ic 34 the strip starts at y 35 and is
    // 16 high, ending on the plate's lower edge at 51.
    return { 1, juce::roundToInt (f.ic + 1.0f), juce::roundToInt (f.iw), juce::roundToInt (f.ih - f.ic) };
}

void drawFittedLabel (juce::Graphics& g, const ActionLook& look, const ActionFrame& f)
{
    g.setColour (look.labelColour);
    g.setFont (compat::makeFont (look.labelHeight, juce::Font::bold));
    // Text too wide for the strip is squeezed sideways to stay on its single line.
    g.drawFittedText (look.label, labelArea (f), juce::Justification::centred, 1);
}

void drawArrowLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness, float headWidth, float headLength)
{
    g.drawArrow (juce::Line<float> (x1, y1, x2, y2), thickness, headWidth, headLength);
}
} // namespace

namespace brewlinger
{

//==============================================================================
RandomiseButton::RandomiseButton() : juce::Button ("Musical randomise") {}

void RandomiseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto f = drawPlate (g, *this, rollLook, highlighted, down);

    // W is the jar's centre line: iw 64 gives U 50, jw 46 and W 33, halfway between the jar's
    // sides at 10 and 56. With ic 34, s is 28, so the rim starts at B 13.8 and the jar ends at E
    // 32.
    const auto U = juce::jmax (0.0f, f.iw - 14.0f);
    const auto jw = juce::jmax (0.0f, U - 4.0f);
    const auto W = U * 0.5f + 8.0f;
    const auto s = juce::jmax (0.0f, f.ic - 6.0f);
    const auto B = s * 0.35f + 4.0f;
    const auto E = B + juce::jmax (0.0f, s + 4.0f - B);

    // The jar.
    g.setColour (Palette::cream);
    // The body starts 3 below the rim's top so that the ellipse overlaps it; on a low button that
    // offset can exceed the jar's height, hence the clamp.
    g.fillRoundedRectangle (10.0f, B + 3.0f, jw, juce::jmax (0.0f, E - B - 3.0f), 2.5f);
    g.fillEllipse (10.0f, B, jw, 8.0f);

    g.setColour (Palette::night);
    g.drawEllipse (10.0f, B, jw, 8.0f, 1.5f);
    g.drawLine (12.0f, B + 9.0f, jw + 8.0f, B + 9.0f, 1.2f);
    g.drawLine (12.0f, E - 4.0f, jw + 8.0f, E - 4.0f, 1.2f);
    for (int i = 1; i <= 3; ++i)
    {
        const auto x = 10.0f + (float) i * jw * 0.25f;
        g.drawLine (x, B + 10.0f, x, E - 4.0f, 1.0f);
    }

    // The funnel over it and the two dice falling in.
    g.setColour (Palette::caramel.brighter (0.2f));
    // Both sides start level with the jar's edges and stop one pixel either side of W, leaving a
    // narrow spout.
    g.drawLine (10.0f, 4.0f, W - 1.0f, B + 5.0f, 3.0f);
    g.drawLine (U + 6.0f, 4.0f, W + 1.0f, B + 5.0f, 3.0f);

    g.setColour (Palette::cream);
    g.fillEllipse (W - 7.0f, B + 1.0f, 6.0f, 6.0f);
    g.fillEllipse (W + 1.0f, B + 1.0f, 6.0f, 6.0f);

    g.setColour (rollLook.labelColour);
    g.setFont (compat::makeFont (rollLook.labelHeight, juce::Font::bold));
    // Unlike drawFittedLabel, this never squeezes the word.
    g.drawText (rollLook.label, labelArea (f).toFloat(), juce::Justification::centred, false);
}

//==============================================================================
ShuffleButton::ShuffleButton() : juce::Button ("Shuffle effect steps") {}

void ShuffleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto f = drawPlate (g, *this, shuffleLook, highlighted, down);

    // iw 64 and ic 34 give o 48 and t 22: the strands run from x 9 to 57, at heights 12.5 and
    // 23.5, and cross at mid 33.
    const auto o = juce::jmax (0.0f, f.iw - 16.0f);
    const auto t = juce::jmax (0.0f, f.ic - 12.0f);
    const auto top = 0.25f * t + 7.0f;
    const auto bottom = t + 7.0f - 0.25f * t;
    const auto right = o + 9.0f;
    const auto mid = 0.5f * o + 9.0f;
    const juce::PathStrokeType stroke (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    g.setColour (Palette::night);
    for (const auto& [from, to] : { std::pair { top, bottom }, std::pair { bottom, top } })
    {
        juce::Path crossing;
        crossing.startNewSubPath (9.0f, from);
        // Each control point shares the height of its nearer end, so a strand leaves and arrives
        // level and meets its horizontal arrow without a kink.
        crossing.cubicTo (mid - 5.0f, from, mid + 5.0f, to, right - 4.0f, to);
        g.strokePath (crossing, stroke);
        // The arrow begins 3 before the strand's end, so the overlap hides the join.
        drawArrowLine (g, right - 7.0f, to, right, to, 2.4f, 6.0f, 6.0f);
    }

    drawFittedLabel (g, shuffleLook, f);
}

//==============================================================================
FlipButton::FlipButton() : juce::Button ("Flip to musical opposite") {}

void FlipButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto f = drawPlate (g, *this, flipLook, highlighted, down);

    // iw 64 and ic 34 put the mirror line at cx 33 and the triangles between y 8 and 28, with
    // their tips at cy 18.
    const auto o = juce::jmax (0.0f, f.iw - 16.0f);
    const auto cx = 0.5f * o + 9.0f;
    const auto l = juce::jmax (0.0f, f.ic - 14.0f);
    const auto cy = 0.5f * l + 8.0f;
    const auto low = l + 8.0f;

    juce::Path left;
    // The base stops 2 short of the mirror line, as the other triangle's does, which leaves the
    // line a clear gap.
    left.addTriangle (9.0f, cy, cx - 2.0f, 8.0f, cx - 2.0f, low);
    g.setColour (Palette::cream);
    g.fillPath (left);

    juce::Path right;
    right.addTriangle (o + 9.0f, cy, cx + 2.0f, 8.0f, cx + 2.0f, low);
    g.setColour (Palette::caramel.brighter (0.25f));
    g.fillPath (right);

    g.setColour (Palette::night.withAlpha (0.65f));
    g.drawLine (cx, 7.0f, cx, low + 1.0f, 1.2f);

    drawFittedLabel (g, flipLook, f);
}

//==============================================================================
RecycleButton::RecycleButton() : juce::Button ("ReCycle pattern and export WAV") {}

void RecycleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto f = drawPlate (g, *this, recycleLook, highlighted, down);

    // The triangle's corners are (cx, 4), (r, b) and (8, b): for iw 64 and ic 34, (33, 4), (58,
    // 32) and (8, 32).
    const auto q = juce::jmax (0.0f, f.iw - 14.0f);
    const auto cx = 0.5f * q + 8.0f;
    const auto r = q + 8.0f;
    const auto b = juce::jmax (0.0f, f.ic - 6.0f) + 4.0f;

    g.setColour (Palette::cream);
    // Each arrow starts where the one before ends, so the three close into a clockwise loop;
    // swapping one's ends would break the cycle.
    drawArrowLine (g, cx, 4.0f, r, b, 3.2f, 8.0f, 7.0f);
    drawArrowLine (g, r, b, 8.0f, b, 3.2f, 8.0f, 7.0f);
    drawArrowLine (g, 8.0f, b, cx, 4.0f, 3.2f, 8.0f, 7.0f);

    drawFittedLabel (g, recycleLook, f);
}

} // namespace brewlinger
