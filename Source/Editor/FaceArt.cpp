/*
 * Paints the still background that the editor's live controls sit on, plus a logo and an icon,
 * using JUCE vector calls. drawFace asks EditorLayout for the control rectangles at the window's
 * size, converts them to a fixed reference size, and lets drawFaceIn paint in those units under a
 * transform that scales back to the window. renderFace does the same into an image at the
 * display's pixel density. The painting helpers share the Graphics object, so its colour, font and
 * clip carry over from one call to the next, and later layers cover earlier ones. Textures use
 * seeded random numbers, which keeps repeated renders alike.
 */
#include "Editor/FaceArt.h"

#include "Editor/BrewlingerLookAndFeel.h"
#include "Editor/EditorLayout.h"
#include "Editor/Palette.h"
#include "JuceCompat.h"
#include "Parameters/Parameters.h"

#include <cmath>
#include <vector>

namespace brewlinger::FaceArt
{
namespace
{
using Rect = juce::Rectangle<float>;

// The editor's layout in the face's own coordinates, those of the opening size, where the art's
// fixed sizes (type, strokes, offsets) were chosen; drawing scales them to the window.
struct FaceLayout
{
    // A knob body as a circle in face coordinates. The radius is that of the body alone, so
    // drawKnobDeck adds its own margins for the groove and the scale marks.
    struct Dial
    {
        juce::Point<float> centre;
        float radius;
    };

    Rect recipeLabel, previousRecipeButton, nextRecipeButton, dragPad, saveButton, loadButton, previousButton;
    Rect randomiseButton, shuffleButton, flipButton, recycleButton, statusLabel, stepPanel;
    // Index i means the same step in both arrays. drawStepPanel reads them in groups of four up to
    // index 15, so numSteps must be at least 16.
    std::array<Rect, numSteps> stepButtons, amountControls;
    // Index k is the same knob in these arrays, in dials and in macroParameterIds. Index 0 is the
    // one drawn in red, and drawKnobDeck takes 0 and 9 as the opposite ends of the deck.
    std::array<Rect, 10> knobCaptions, knobs;
    std::array<Dial, 10> dials; // where each live knob draws its body, for the dial engraved under it
};

// Maps window coordinates to face coordinates, with separate factors for x and y. Both sizes must
// be non-zero because they are divisors; drawFace checks this before calling. At twice the
// reference width the x factor is 0.5, so a control at x = 200 lands at 100.
juce::AffineTransform windowToFace (int width, int height)
{
    return juce::AffineTransform::scale ((float) EditorLayout::artReferenceWidth / (float) width,
                                         (float) EditorLayout::artReferenceHeight / (float) height);
}

// Computes the real layout at the window's size and then converts it, instead of laying out at the
// reference size. Whatever rounding or limits EditorLayout applies at this size are therefore
// carried into the art, which keeps it lined up with the live controls.
FaceLayout faceLayoutFor (int width, int height)
{
    const auto l = EditorLayout::compute (width, height);
    const auto toFace = windowToFace (width, height);
    // Converts to float before transforming, so the fractions that scaling produces are kept and
    // cancel out when drawFace scales back up.
    const auto f = [&] (juce::Rectangle<int> r) { return r.toFloat().transformedBy (toFace); };

    FaceLayout face;
    face.recipeLabel = f (l.recipeLabel);
    face.previousRecipeButton = f (l.previousRecipeButton);
    face.nextRecipeButton = f (l.nextRecipeButton);
    face.dragPad = f (l.dragPad);
    face.saveButton = f (l.saveButton);
    face.loadButton = f (l.loadButton);
    face.previousButton = f (l.previousButton);
    face.randomiseButton = f (l.randomiseButton);
    face.shuffleButton = f (l.shuffleButton);
    face.flipButton = f (l.flipButton);
    face.recycleButton = f (l.recycleButton);
    face.statusLabel = f (l.statusLabel);
    // Already a float rectangle, so it is transformed directly; the helper above takes integer
    // rectangles.
    face.stepPanel = l.stepPanel.transformedBy (toFace);
    for (size_t i = 0; i < face.stepButtons.size(); ++i)
    {
        face.stepButtons[i] = f (l.stepButtons[i]);
        face.amountControls[i] = f (l.amountControls[i]);
    }

    // The knobs' bodies are found the way the look-and-feel finds them, at the window's size.
    BrewlingerLookAndFeel lookAndFeel;
    // One temporary slider, not shown on screen, is reused for the ten knobs. It exists so that
    // the look-and-feel can be asked where it would put each body.
    juce::Slider knob;
    for (size_t k = 0; k < face.knobs.size(); ++k)
    {
        face.knobCaptions[k] = f (l.knobCaptions[k]);
        face.knobs[k] = f (l.knobs[k]);
        // The ID and the bounds have to be set before getSliderLayout is called, as the answer is
        // wanted for this particular knob at its real size.
        knob.setComponentID (macroParameterIds[k]);
        knob.setBounds (l.knobs[k]);
        // sliderBounds is relative to the slider's own corner, so the knob's position is added to
        // get window coordinates. A body at (4, 6) in a knob placed at (100, 300) is at (104, 306)
        // in the window.
        const auto body = lookAndFeel.getSliderLayout (knob).sliderBounds + l.knobs[k].getPosition();
        const auto geometry = BrewlingerLookAndFeel::knobGeometry (body.getX(), body.getY(), body.getWidth(), body.getHeight());
        // The centre goes through the full transform, but a length needs a single factor: mat00,
        // the horizontal scale. The dial is a true match for the knob's circle when the window
        // keeps the reference proportions, where both factors are equal.
        face.dials[k] = { juce::Point<float> (geometry.centreX, geometry.centreY).transformedBy (toFace),
                          geometry.diameter * 0.5f * toFace.mat00 };
    }
    return face;
}

const juce::Colour paperTop { 0xFFFBF7EC };
const juce::Colour paperFoot { 0xFFEEE7D7 };
const juce::Colour paperShade { 0xFFE3D8C2 };
// Shared by the flask outlines, their rims and the tube's pipes, so the glass parts read as one
// piece.
const juce::Colour glassLine { 0xFF2A4E5E };
const juce::Colour rollBrew { Palette::teal.brighter (0.35f) };
const juce::Colour shuffleBrew { Palette::caramel };
// Also used for the face of the FLIP name tag, as recycleBrew is for RECYCLE. Changing either
// colour changes the liquid and the tag together, and the tag's cream text has to stay readable on
// it.
const juce::Colour flipBrew { 0xFF8D628D };
const juce::Colour recycleBrew { 0xFF2F8B63 };
const juce::Colour heroRed { 0xFFA52F32 };

// An empty family selects the default sans-serif, which is also what pickFamily returns when it
// finds no match, so its result can be passed straight in.
juce::Font font (float height, bool bold = true, const juce::String& family = {})
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
    return family.isEmpty() ? brewlinger::compat::makeFont (height, style) : brewlinger::compat::makeFont (family, height, style);
}

// The first of the given families that the system has, else the default sans-serif.
juce::String pickFamily (std::initializer_list<const char*> families)
{
    // The list order is the order of preference, and names are compared exactly, including upper
    // and lower case. An empty string means none of them is installed.
    const auto available = juce::Font::findAllTypefaceNames();
    for (auto* family : families)
        if (available.contains (family))
            return family;
    return {};
}

// Draws with the current font, so callers set one first. Spacing is a fraction of the font height:
// 0.04 at height 46 adds about 1.8 units after each letter. The widened font stays set on g
// afterwards. Text too long for the area is cut off without an ellipsis.
void drawSpacedText (juce::Graphics& g, const juce::String& text, Rect area, float spacing, juce::Justification justification)
{
    auto f = g.getCurrentFont();
    f.setExtraKerningFactor (spacing);
    g.setFont (f);
    g.drawText (text, area, justification, false);
}

//==============================================================================
void drawPaper (juce::Graphics& g, float W, float H)
{
    // The gradient is vertical, since both ends share x = 0. fillAll without a colour paints the
    // whole clip region with the current fill, here and for the vignette below.
    g.setGradientFill (juce::ColourGradient (paperTop, 0.0f, 0.0f, paperFoot, 0.0f, H, false));
    g.fillAll();

    // A faint fibre of the paper, seeded so every run draws the same sheet.
    juce::Random random (20240917);
    // The specks take their numbers from one sequence, so adding, removing or reordering a call to
    // random inside the loop changes the position and look of the specks that follow.
    for (int i = 0; i < 2600; ++i)
    {
        const auto x = random.nextFloat() * W;
        const auto y = random.nextFloat() * H;
        const auto dark = random.nextBool();
        // Opacity runs from 0.025 to just under 0.055, low enough that thousands of overlapping
        // specks read as texture and not as dots.
        g.setColour ((dark ? Palette::ink : juce::Colours::white).withAlpha (0.025f + random.nextFloat() * 0.03f));
        g.fillEllipse (x, y, 1.2f + random.nextFloat() * 1.6f, 1.2f + random.nextFloat() * 1.2f);
    }

    // Vignette and the card's engraved border.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, W * 0.5f, H * 0.45f, Palette::ink.withAlpha (0.10f), 0.0f, 0.0f, true);
    // The final true in the constructor makes the gradient radial: clear at the centre and 10% ink
    // at the distance of the top-left corner. The centre sits a little above the middle, so the
    // bottom corners lie beyond that distance and keep the end colour.
    g.setGradientFill (vignette);
    g.fillAll();

    const Rect card (10.0f, 9.0f, W - 20.0f, H - 18.0f);
    g.setColour (Palette::teal.withAlpha (0.55f));
    g.drawRoundedRectangle (card, 18.0f, 1.6f);
    g.setColour (Palette::caramel.withAlpha (0.45f));
    // The inner line is inset by 5 and its corner radius drops from 18 to 14, so the two curves
    // stay roughly parallel round the corners.
    g.drawRoundedRectangle (card.reduced (5.0f), 14.0f, 0.9f);
}

// The title and tagline have fixed places, while the recipe caption and the slot follow the
// layout. A change to EditorLayout that moves controls into the top left therefore needs a check
// against these numbers.
void drawHeader (juce::Graphics& g, const FaceLayout& l, const juce::String& titleFamily)
{
    // Title and tagline, top left above the left flasks.
    const Rect titleArea (46.0f, 20.0f, 380.0f, 50.0f);
    g.setColour (Palette::ink.withAlpha (0.18f));
    g.setFont (font (46.0f, true, titleFamily));
    // The pale copy, shifted right and down, must come first, so that the solid title covers it
    // and leaves just an edge showing as a shadow.
    drawSpacedText (g, "BREWLINGER", titleArea.translated (1.5f, 2.0f), 0.04f, juce::Justification::centredLeft);
    g.setColour (Palette::ink);
    g.setFont (font (46.0f, true, titleFamily));
    drawSpacedText (g, "BREWLINGER", titleArea, 0.04f, juce::Justification::centredLeft);

    g.setColour (Palette::caramel);
    g.fillRect (Rect (49.0f, 70.0f, 36.0f, 2.0f));
    g.setColour (Palette::teal.withAlpha (0.88f));
    g.setFont (font (11.5f));
    drawSpacedText (g, "RHYTHMIC EFFECTS BREWER", Rect (92.0f, 63.0f, 300.0f, 16.0f), 0.16f, juce::Justification::centredLeft);

    // "FACTORY RECIPE", stacked and right-aligned against the selector.
    const auto caption = l.recipeLabel.toFloat();
    // The cast selects the 8-bit form of withAlpha: 0xB8 is 184 of 255, about 72%. The float form
    // used elsewhere takes 0 to 1.
    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0xB8));
    g.setFont (font (10.5f));
    // Each word gets half of the caption's height and is moved 1.5 units towards the other, which
    // tightens the pair. The shift of 4 to the left leaves a gap before the selector.
    drawSpacedText (g, "FACTORY", caption.withHeight (caption.getHeight() * 0.5f).translated (-4.0f, 1.5f), 0.12f, juce::Justification::centredRight);
    drawSpacedText (g, "RECIPE", caption.withTrimmedTop (caption.getHeight() * 0.5f).translated (-4.0f, -1.5f), 0.12f, juce::Justification::centredRight);

    // A recessed slot that the live selector and its arrows sit in.
    const auto slot = l.previousRecipeButton.getUnion (l.nextRecipeButton).toFloat().expanded (3.0f);
    g.setColour (Palette::night.withAlpha (0.22f));
    g.fillRoundedRectangle (slot.translated (0.0f, 1.5f), 7.0f);
    g.setColour (Palette::caramel.withAlpha (0.7f));
    g.drawRoundedRectangle (slot, 7.0f, 1.0f);
}

//==============================================================================
// A glass button plate (SAVE, LOAD, PREVIOUS) with its text and a small glyph.
void drawPlateButton (juce::Graphics& g, Rect r, juce::Colour face, juce::Colour text, const juce::String& label, int glyph)
{
    // The plate is built from the back forwards: shadow, face, outline, then a thin light line
    // along the top edge. The button's own rectangle is used as it is, so the shadow falls 2 units
    // below it.
    g.setColour (Palette::night.withAlpha (0.28f));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 6.0f);
    g.setGradientFill (juce::ColourGradient (face.brighter (0.12f), r.getX(), r.getY(), face.darker (0.12f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (Palette::ink.withAlpha (0.75f));
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.1f);
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    g.drawLine (r.getX() + 6.0f, r.getY() + 2.0f, r.getRight() - 6.0f, r.getY() + 2.0f, 1.0f);

    // The width is measured without letter spacing, so it is increased by 12% as an allowance for
    // the 0.12 spacing used when the label is drawn. If one of the two changes, the other should
    // follow, or the label drifts off centre.
    const auto textWidth = font (11.5f).getStringWidthFloat (label) * 1.12f;
    const auto glyphSize = 9.0f;
    // Glyph, a gap of 7 and text are centred as one group. For a text width of 44 the total is 60,
    // so the glyph starts 30 left of the centre and the text 14 left of it.
    const auto total = textWidth + glyphSize + 7.0f;
    const auto gx = r.getCentreX() - total * 0.5f;
    const auto cy = r.getCentreY();

    g.setColour (text);
    juce::Path p;
    if (glyph == 0) // save: an arrow into a tray
    {
        g.drawArrow ({ gx + 4.5f, cy - 6.0f, gx + 4.5f, cy + 2.5f }, 1.8f, 6.0f, 4.5f);
        g.drawLine (gx, cy + 5.0f, gx + 9.0f, cy + 5.0f, 1.6f);
    }
    else if (glyph == 1) // load: an arrow out of a tray
    {
        g.drawArrow ({ gx + 4.5f, cy + 3.0f, gx + 4.5f, cy - 6.0f }, 1.8f, 6.0f, 4.5f);
        g.drawLine (gx, cy + 5.0f, gx + 9.0f, cy + 5.0f, 1.6f);
    }
    else // previous: a turning-back arrow
    {
        // JUCE measures arc angles clockwise from the top, so this runs from 18 to 261 degrees,
        // round the right side and the bottom to just short of nine o'clock. It ends near (gx +
        // 0.5, cy + 1), the corner where the arrowhead below is attached.
        p.addCentredArc (gx + 5.0f, cy + 0.5f, 4.5f, 4.5f, 0.0f, juce::MathConstants<float>::pi * 0.1f, juce::MathConstants<float>::pi * 1.45f, true);
        g.strokePath (p, juce::PathStrokeType (1.6f));
        juce::Path head;
        head.addTriangle (gx - 2.5f, cy - 3.5f, gx + 4.0f, cy - 5.5f, gx + 0.5f, cy + 1.0f);
        g.fillPath (head);
    }

    g.setFont (font (11.5f));
    // The 4 extra units leave room for the last letter, because drawSpacedText cuts off text that
    // does not fit.
    drawSpacedText (g, label, Rect (gx + glyphSize + 7.0f, r.getY(), textWidth + 4.0f, r.getHeight()), 0.12f, juce::Justification::centredLeft);
}

//==============================================================================
// The four flasks: glass, brew, bubbles and an emblem in the brew, the name on a tag below.
enum class FlaskShape { conical, beaker, round, bottle };

// Returns a closed path inside the box, which drawFlaskGlass fills, clips to and strokes. Necks
// and insets scale with the box, but corner curves are fixed at a few units, so a very small box
// would distort the shape.
juce::Path flaskOutline (FlaskShape shape, Rect box)
{
    const auto cx = box.getCentreX();
    const auto top = box.getY();
    const auto bottom = box.getBottom();
    const auto w = box.getWidth();
    juce::Path p;
    switch (shape)
    {
        case FlaskShape::conical:
        {
            // Half the neck's width, measured out from the centre line, so the neck takes up 26%
            // of the box. The neck runs straight for the top 30% and then slopes to the base.
            const auto neck = w * 0.13f;
            p.startNewSubPath (cx - neck, top);
            p.lineTo (cx - neck, top + box.getHeight() * 0.3f);
            p.lineTo (box.getX() + 3.0f, bottom - 6.0f);
            p.quadraticTo (box.getX(), bottom, box.getX() + 7.0f, bottom);
            p.lineTo (box.getRight() - 7.0f, bottom);
            p.quadraticTo (box.getRight(), bottom, box.getRight() - 3.0f, bottom - 6.0f);
            p.lineTo (cx + neck, top + box.getHeight() * 0.3f);
            p.lineTo (cx + neck, top);
            p.closeSubPath();
            break;
        }
        case FlaskShape::beaker:
        {
            const auto inset = w * 0.1f;
            // The left wall starts 4 units outside its own line and comes back in over the first 4
            // units of height, forming a pouring lip. The right wall goes straight up.
            p.startNewSubPath (box.getX() + inset - 4.0f, top);
            p.lineTo (box.getX() + inset, top + 4.0f);
            p.lineTo (box.getX() + inset, bottom - 6.0f);
            p.quadraticTo (box.getX() + inset, bottom, box.getX() + inset + 6.0f, bottom);
            p.lineTo (box.getRight() - inset - 6.0f, bottom);
            p.quadraticTo (box.getRight() - inset, bottom, box.getRight() - inset, bottom - 6.0f);
            p.lineTo (box.getRight() - inset, top);
            p.closeSubPath();
            break;
        }
        case FlaskShape::round:
        {
            // The bulb is limited by the width or by 36% of the height, whichever is smaller, so
            // that a neck remains above it. A box of 100 by 120 gives min(50, 43.2) = 43.2.
            const auto radius = juce::jmin (w * 0.5f, box.getHeight() * 0.36f);
            const auto bulbY = bottom - radius;
            const auto neck = w * 0.12f;
            // The angle from the top of the bulb at which the neck walls meet the circle. With a
            // neck half-width of 12 and a radius of 43.2 it is about 16 degrees. asin needs neck
            // to be no larger than radius, which holds while the box is at least about a third as
            // high as it is wide.
            const auto joinAngle = std::asin (neck / radius);
            p.startNewSubPath (cx - neck, top);
            p.lineTo (cx - neck, bulbY - radius * std::cos (joinAngle));
            // The angle decreases, so the arc goes anticlockwise from the left join, under the
            // bulb and up to the right join: about -16 to -344 degrees in the example. Swapping
            // the signs would trace the short way across the neck's opening instead. The arc
            // continues the current sub-path, which keeps the outline in one piece.
            p.addCentredArc (cx, bulbY, radius, radius, 0.0f, -joinAngle, -juce::MathConstants<float>::twoPi + joinAngle);
            p.lineTo (cx + neck, top);
            p.closeSubPath();
            break;
        }
        case FlaskShape::bottle:
        {
            const auto neck = w * 0.14f;
            // The shoulder curve starts 6 above this height at the neck and ends 10 below it at
            // the wall. The right side repeats the same points in reverse order to stay
            // symmetrical.
            const auto shoulder = top + box.getHeight() * 0.28f;
            p.startNewSubPath (cx - neck, top);
            p.lineTo (cx - neck, shoulder - 6.0f);
            p.quadraticTo (box.getX() + 4.0f, shoulder - 2.0f, box.getX() + 4.0f, shoulder + 10.0f);
            p.lineTo (box.getX() + 4.0f, bottom - 6.0f);
            p.quadraticTo (box.getX() + 4.0f, bottom, box.getX() + 10.0f, bottom);
            p.lineTo (box.getRight() - 10.0f, bottom);
            p.quadraticTo (box.getRight() - 4.0f, bottom, box.getRight() - 4.0f, bottom - 6.0f);
            p.lineTo (box.getRight() - 4.0f, shoulder + 10.0f);
            p.quadraticTo (box.getRight() - 4.0f, shoulder - 2.0f, cx + neck, shoulder - 6.0f);
            p.lineTo (cx + neck, top);
            p.closeSubPath();
            break;
        }
    }
    return p;
}

// Draws a symbol centred in the area and sized by its shorter side, so it keeps its proportions in
// flasks of different shapes. Any index other than 0, 1 or 2 gives the three arrows.
void drawEmblem (juce::Graphics& g, int which, Rect area)
{
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto s = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    switch (which)
    {
        case 0: // ROLL: two dice
        {
            for (int d = 0; d < 2; ++d)
            {
                // With s = 10 the first die spans x from -9.5 to -1 around the centre and the
                // second from 0 to 8.5, leaving a gap of 1. The second also sits 1.2 lower, so the
                // pair looks thrown and not lined up.
                const auto die = Rect (cx - s * 0.95f + (float) d * s * 0.95f, cy - s * 0.45f + (float) d * s * 0.12f, s * 0.85f, s * 0.85f);
                g.setColour (Palette::cream);
                g.fillRoundedRectangle (die, 2.5f);
                g.setColour (Palette::night);
                g.drawRoundedRectangle (die, 2.5f, 1.0f);
                const auto pip = s * 0.16f;
                // Pip positions are fractions of the die's side, two on the first and three on the
                // second. Half a pip is subtracted when drawing because fillEllipse takes the
                // top-left corner.
                const auto dots = d == 0 ? std::vector<juce::Point<float>> { { 0.3f, 0.3f }, { 0.7f, 0.7f } }
                                         : std::vector<juce::Point<float>> { { 0.28f, 0.28f }, { 0.5f, 0.5f }, { 0.72f, 0.72f } };
                for (auto dot : dots)
                    g.fillEllipse (die.getX() + die.getWidth() * dot.x - pip * 0.5f, die.getY() + die.getHeight() * dot.y - pip * 0.5f, pip, pip);
            }
            break;
        }
        case 1: // SHUFFLE: two crossing arrows
        {
            g.setColour (Palette::night);
            const auto left = cx - s, right = cx + s, top = cy - s * 0.5f, bottom = cy + s * 0.5f;
            // Two passes with the heights swapped: one line goes from top to bottom and the other
            // from bottom to top, so they cross at the centre.
            for (const auto& [from, to] : { std::pair { top, bottom }, std::pair { bottom, top } })
            {
                juce::Path crossing;
                crossing.startNewSubPath (left, from);
                // Both control points are level with the end they belong to, so the curve leaves
                // and arrives horizontally and meets the straight arrowhead without a kink. It
                // stops 5 short of the right edge, where the arrow drawn next takes over.
                crossing.cubicTo (cx - 4.0f, from, cx + 4.0f, to, right - 5.0f, to);
                g.strokePath (crossing, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
                g.drawArrow ({ right - 6.0f, to, right + 1.0f, to }, 2.2f, 6.0f, 5.0f);
            }
            break;
        }
        case 2: // FLIP: two mirrored triangles
        {
            juce::Path leftHalf, rightHalf;
            leftHalf.addTriangle (cx - s, cy, cx - 2.0f, cy - s * 0.7f, cx - 2.0f, cy + s * 0.7f);
            rightHalf.addTriangle (cx + s, cy, cx + 2.0f, cy - s * 0.7f, cx + 2.0f, cy + s * 0.7f);
            g.setColour (Palette::cream);
            g.fillPath (leftHalf);
            g.setColour (Palette::caramel.brighter (0.25f));
            g.fillPath (rightHalf);
            g.setColour (Palette::night.withAlpha (0.65f));
            g.drawLine (cx, cy - s * 0.8f, cx, cy + s * 0.8f, 1.2f);
            break;
        }
        default: // RECYCLE: three chasing arrows
        {
            g.setColour (Palette::cream);
            // The corners of a triangle. The arrows go from a to b, b to c and c to a, each
            // starting where the last one ended, so they read as a clockwise loop.
            const juce::Point<float> a (cx, cy - s * 0.8f), b (cx + s, cy + s * 0.7f), c (cx - s, cy + s * 0.7f);
            g.drawArrow ({ a, b }, 2.2f, 6.5f, 5.5f);
            g.drawArrow ({ b, c }, 2.2f, 6.5f, 5.5f);
            g.drawArrow ({ c, a }, 2.2f, 6.5f, 5.5f);
            break;
        }
    }
}

// The flask without its name tag: glass, brew, emblem and bubbles (also the application's icon).
void drawFlaskGlass (juce::Graphics& g, Rect glass, FlaskShape shape, juce::Colour brew, int emblem)
{
    // The same path serves as fill, as clip for the brew and as final stroke, so the liquid
    // follows the glass whatever the shape.
    const auto outline = flaskOutline (shape, glass);

    // Shadow on the shelf.
    g.setColour (Palette::night.withAlpha (0.18f));
    g.fillEllipse (glass.getX() - 2.0f, glass.getBottom() - 3.0f, glass.getWidth() + 4.0f, 6.0f);

    // Glass body.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillPath (outline);

    // The brew: the lower part of the flask, with a lit surface and a few bubbles.
    const auto level = glass.getY() + glass.getHeight() * (shape == FlaskShape::round ? 0.42f : 0.45f);
    {
        // The clip has to end with this block. The outline's stroke lies half outside the path and
        // the rim extends past it, so both would be trimmed if the clip were still active.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        g.setGradientFill (juce::ColourGradient (brew.brighter (0.25f), glass.getX(), level, brew.darker (0.35f), glass.getRight(), glass.getBottom(), false));
        // Reaches slightly past the glass at the sides and bottom. The clip cuts off the surplus,
        // so no pale gap can appear between brew and glass.
        g.fillRect (Rect (glass.getX() - 2.0f, level, glass.getWidth() + 4.0f, glass.getBottom() - level + 2.0f));
        g.setColour (brew.brighter (0.6f).withAlpha (0.9f));
        g.fillRect (Rect (glass.getX() - 2.0f, level, glass.getWidth() + 4.0f, 2.0f));

        // The seed depends on the emblem, 7, 38, 69 and 100 for indexes 0 to 3, so each flask has
        // its own bubble pattern and keeps it when drawn again.
        juce::Random random (emblem * 31 + 7);
        g.setColour (Palette::cream.withAlpha (0.55f));
        for (int i = 0; i < 5; ++i)
        {
            const auto r = 1.2f + random.nextFloat() * 1.8f;
            g.drawEllipse (glass.getX() + glass.getWidth() * (0.2f + 0.6f * random.nextFloat()), level + 3.0f + random.nextFloat() * 6.0f, r, r, 0.8f);
        }

        // The emblem gets the space below the surface, inset by 6 at the sides. It is still under
        // the clip, so a symbol too wide for a narrow base is cut at the glass and does not spill
        // out.
        drawEmblem (g, emblem, Rect (glass.getX() + 6.0f, level + 5.0f, glass.getWidth() - 12.0f, glass.getBottom() - level - 8.0f));
    }

    // Bubbles rising in the neck; kept inside the flask's own rectangle, which is its hit area.
    g.setColour (brew.withAlpha (0.45f));
    g.fillEllipse (glass.getCentreX() + 1.0f, glass.getY() + 9.0f, 4.0f, 4.0f);
    g.fillEllipse (glass.getCentreX() - 4.0f, glass.getY() + 3.0f, 3.0f, 3.0f);

    // Glass outline, highlight and rim.
    g.setColour (glassLine);
    g.strokePath (outline, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.drawLine (glass.getX() + glass.getWidth() * 0.3f, glass.getY() + glass.getHeight() * 0.45f,
                glass.getX() + glass.getWidth() * 0.22f, glass.getBottom() - 7.0f, 2.0f);
    // The rim overhangs the opening on both sides. The beaker's walls are 80% of the width apart,
    // so its rim takes 95%; the other necks measure 24% to 28% and share a rim of 36%.
    const auto rimW = glass.getWidth() * (shape == FlaskShape::beaker ? 0.95f : 0.36f);
    g.setColour (glassLine);
    g.fillRoundedRectangle (Rect (glass.getCentreX() - rimW * 0.5f, glass.getY() - 2.0f, rimW, 3.5f), 1.5f);
}

// Divides the button's rectangle between glass and name tag, so both fall within the area of the
// live button over it.
void drawFlask (juce::Graphics& g, Rect bounds, FlaskShape shape, juce::Colour brew, int emblem,
                const juce::String& name, juce::Colour tagFace, juce::Colour tagText)
{
    const auto b = bounds.toFloat();
    const auto tagH = b.getHeight() * 0.22f;
    // Starts 2 below the top because the rim is drawn 2 above the glass and would otherwise leave
    // the rectangle. For a height of 100 the tag takes 22, the glass runs from 2 to 74 and the tag
    // from 77 to 99, with the shadow filling the gap.
    const auto glass = Rect (b.getX() + b.getWidth() * 0.16f, b.getY() + 2.0f, b.getWidth() * 0.68f, b.getHeight() - tagH - 6.0f);
    drawFlaskGlass (g, glass, shape, brew, emblem);

    // The name tag.
    const auto tag = Rect (b.getX() + 4.0f, b.getBottom() - tagH - 1.0f, b.getWidth() - 8.0f, tagH);
    g.setColour (Palette::night.withAlpha (0.25f));
    g.fillRoundedRectangle (tag.translated (0.0f, 1.5f), 4.0f);
    g.setColour (tagFace);
    g.fillRoundedRectangle (tag, 4.0f);
    g.setColour (Palette::night.withAlpha (0.8f));
    g.drawRoundedRectangle (tag, 4.0f, 1.0f);
    g.setColour (tagText);
    g.setFont (font (11.0f));
    drawSpacedText (g, name, tag, 0.1f, juce::Justification::centred);
}

// Draws a board 5 units thick whose top edge is at y, so y is the line that things stand on. x1
// must be less than x2.
void drawShelf (juce::Graphics& g, float x1, float x2, float y)
{
    g.setColour (Palette::night.withAlpha (0.2f));
    g.fillRoundedRectangle (Rect (x1, y + 3.0f, x2 - x1, 5.0f), 2.5f);
    g.setGradientFill (juce::ColourGradient (Palette::caramel.brighter (0.3f), 0.0f, y, Palette::caramel.darker (0.3f), 0.0f, y + 5.0f, false));
    g.fillRoundedRectangle (Rect (x1, y, x2 - x1, 5.0f), 2.5f);
}

//==============================================================================
// The drag-out tube between the flasks, with its pipes and the drag hint.
void drawTube (juce::Graphics& g, const FaceLayout& l)
{
    const auto pad = l.dragPad.toFloat();
    const auto pipeY = pad.getCentreY();

    // Pipes from SHUFFLE into the tube and out of it to FLIP.
    for (const auto& [from, to] : { std::pair { (float) l.shuffleButton.getRight() - 16.0f, pad.getX() + 4.0f },
                                   std::pair { pad.getRight() - 4.0f, (float) l.flipButton.getX() + 16.0f } })
    {
        // Both ends extend into their neighbours: 16 units into a flask's button, whose glass is
        // narrower than the button, and 4 into the tube. The capsule and the flasks are painted
        // afterwards and cover the overlaps.
        const auto pipe = Rect (from, pipeY - 4.0f, to - from, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillRect (pipe);
        g.setColour (glassLine);
        g.drawLine (pipe.getX(), pipe.getY(), pipe.getRight(), pipe.getY(), 1.3f);
        g.drawLine (pipe.getX(), pipe.getBottom(), pipe.getRight(), pipe.getBottom(), 1.3f);
        g.setColour (recycleBrew.withAlpha (0.7f));
        // Leaves a stripe 3.6 high in the 8-unit pipe, with clear glass showing above and below
        // it.
        g.fillRect (pipe.reduced (0.0f, 2.2f));
    }

    // The glass capsule.
    const auto body = pad.reduced (1.0f);
    // A corner radius of half the height turns the rectangle into a capsule with fully round ends.
    const auto radius = body.getHeight() * 0.5f;
    g.setColour (Palette::night.withAlpha (0.22f));
    g.fillRoundedRectangle (body.translated (0.0f, 3.0f), radius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3ca36f), body.getX(), body.getY(), juce::Colour (0xff1d6f51), body.getRight(), body.getBottom(), false));
    g.fillRoundedRectangle (body, radius);

    // Waves of brew and bubbles inside.
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (body, radius);
        g.reduceClipRegion (clip);
        juce::Path wave;
        wave.startNewSubPath (body.getX(), body.getY() + body.getHeight() * 0.62f);
        // Samples a sine of height 3 at steps of 8 units, with one full wave about every 105. The
        // loop may go up to 8 past the right edge, so the surface reaches the end even when the
        // width is not a multiple of 8; the clip removes the excess.
        for (float x = body.getX(); x <= body.getRight() + 8.0f; x += 8.0f)
            wave.lineTo (x, body.getY() + body.getHeight() * 0.62f + 3.0f * std::sin ((x - body.getX()) * 0.06f));
        wave.lineTo (body.getRight(), body.getBottom());
        wave.lineTo (body.getX(), body.getBottom());
        wave.closeSubPath();
        g.setColour (juce::Colour (0xff16563f).withAlpha (0.55f));
        g.fillPath (wave);

        juce::Random random (7331);
        for (int i = 0; i < 26; ++i)
        {
            const auto r = 1.5f + random.nextFloat() * 3.5f;
            g.setColour (Palette::cream.withAlpha (0.12f + random.nextFloat() * 0.2f));
            g.drawEllipse (body.getX() + 10.0f + random.nextFloat() * (body.getWidth() - 20.0f), body.getY() + 6.0f + random.nextFloat() * (body.getHeight() - 12.0f), r, r, 1.0f);
        }

        g.setColour (juce::Colours::white.withAlpha (0.22f));
        // Inset by 0.6 of the radius on both sides, hence 1.2 off the width, which keeps the
        // highlight centred and clear of the strongly curved ends.
        g.fillRoundedRectangle (Rect (body.getX() + radius * 0.6f, body.getY() + 5.0f, body.getWidth() - radius * 1.2f, 6.0f), 3.0f);
    }
    g.setColour (Palette::night.withAlpha ((juce::uint8) 0xb8));
    g.drawRoundedRectangle (body, radius, 1.8f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // The radius shrinks by the same 3 units as the rectangle, so the inner line keeps an even
    // distance round the ends.
    g.drawRoundedRectangle (body.reduced (3.0f), radius - 3.0f, 1.0f);

    // Recycle emblem and the hint.
    const auto iconBox = Rect (body.getX() + radius * 0.55f, body.getY() + 13.0f, 44.0f, body.getHeight() - 26.0f);
    const juce::Point<float> top (iconBox.getCentreX(), iconBox.getY()), right (iconBox.getRight(), iconBox.getBottom()),
        left (iconBox.getX(), iconBox.getBottom());
    g.setColour (Palette::cream);
    g.drawArrow ({ top, right }, 2.6f, 8.0f, 7.0f);
    g.drawArrow ({ right, left }, 2.6f, 8.0f, 7.0f);
    g.drawArrow ({ left, top }, 2.6f, 8.0f, 7.0f);

    // Begins 18 after the emblem and stops half a radius before the capsule's end, where the curve
    // would run into the text. The title takes the upper 55% of this box and the hint the rest.
    const auto text = Rect (iconBox.getRight() + 18.0f, body.getY() + 10.0f, body.getRight() - iconBox.getRight() - 18.0f - radius * 0.5f, body.getHeight() - 20.0f);
    g.setColour (Palette::cream);
    g.setFont (font (17.0f));
    drawSpacedText (g, "RECYCLED LOOP.WAV", text.withHeight (text.getHeight() * 0.55f), 0.06f, juce::Justification::centredLeft);
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xc2));
    g.setFont (font (11.0f));
    drawSpacedText (g, "DRAG TO ABLETON  /  CLICK TO SAVE", text.withTrimmedTop (text.getHeight() * 0.55f), 0.08f, juce::Justification::centredLeft);
}

//==============================================================================
void drawStatusStrip (juce::Graphics& g, const FaceLayout& l)
{
    // Paints the backing and a dot on either side. No message text is drawn here, since that
    // changes while the face stays still.
    const auto strip = l.statusLabel.toFloat();
    g.setColour (paperShade.withAlpha (0.75f));
    g.fillRoundedRectangle (strip, 4.0f);
    g.setColour (Palette::ink.withAlpha (0.18f));
    g.drawRoundedRectangle (strip, 4.0f, 0.8f);
    for (const auto x : { strip.getX() - 14.0f, strip.getRight() + 6.0f })
    {
        g.setColour (Palette::caramel.withAlpha (0.7f));
        g.fillEllipse (x, strip.getCentreY() - 2.5f, 5.0f, 5.0f);
    }
}

void drawStepPanel (juce::Graphics& g, const FaceLayout& l)
{
    // Paints from the back forwards: panel, beat bands, then sockets and grooves. The live step
    // controls go on top, so the sockets are slightly larger than the buttons in order to show
    // around them.
    const auto panel = l.stepPanel;

    g.setColour (Palette::night.withAlpha (0.3f));
    g.fillRoundedRectangle (panel.translated (0.0f, 4.0f), 12.0f);
    g.setGradientFill (juce::ColourGradient (Palette::teal.brighter (0.08f), panel.getCentreX(), panel.getY(), Palette::night, panel.getCentreX(), panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0x52));
    g.drawRoundedRectangle (panel.expanded (2.0f), 13.0f, 1.2f);
    g.setColour (Palette::caramel.withAlpha (0.55f));
    g.drawRoundedRectangle (panel.reduced (4.0f), 9.0f, 1.0f);

    // Beat bands behind each group of four steps, with the beat number above.
    for (int beat = 0; beat < 4; ++beat)
    {
        // A band runs from the first step button of the beat to the last amount control of the
        // same beat. For beat = 2 these are indexes 8 and 11, so the amount controls are expected
        // below the buttons.
        const auto first = l.stepButtons[(size_t) (beat * 4)].toFloat();
        const auto last = l.amountControls[(size_t) (beat * 4 + 3)].toFloat();
        // Adds 4 at each side, 22 above the buttons for the beat label and 6 below the amount
        // controls. The height adds 28 because it must also make up for the raised top.
        const auto band = Rect (first.getX() - 4.0f, first.getY() - 22.0f, last.getRight() - first.getX() + 8.0f, last.getBottom() - first.getY() + 28.0f);
        g.setColour (Palette::cream.withAlpha (beat % 2 == 0 ? 0.06f : 0.03f));
        g.fillRoundedRectangle (band, 8.0f);
        g.setColour (Palette::caramel);
        g.setFont (font (11.0f));
        drawSpacedText (g, "BEAT " + juce::String (beat + 1), Rect (band.getX() + 8.0f, band.getY() + 3.0f, 80.0f, 14.0f), 0.14f, juce::Justification::centredLeft);
        g.setColour (Palette::caramel.withAlpha (0.45f));
        // Starts 64 in, past the label, and sits 10 below the band's top, which is the middle of
        // the label's box.
        g.drawLine (band.getX() + 64.0f, band.getY() + 10.0f, band.getRight() - 10.0f, band.getY() + 10.0f, 0.8f);
    }

    // A socket under every step disc and a groove under every amount bar.
    for (size_t i = 0; i < l.stepButtons.size(); ++i)
    {
        const auto b = l.stepButtons[i].toFloat();
        // The disc is sized from the button's width alone and placed at the top, so a button
        // taller than it is wide still gets a round socket. Expanding it by 3 brings the socket 1
        // unit beyond the button's sides.
        const auto d = b.getWidth() - 4.0f;
        const auto disc = Rect (b.getX() + 2.0f, b.getY() + 2.0f, d, d);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (disc.expanded (3.0f));
        g.setColour (Palette::aqua.withAlpha (0.25f));
        g.drawEllipse (disc.expanded (3.0f), 1.0f);

        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRoundedRectangle (l.amountControls[i].toFloat().expanded (1.0f, 0.0f).withTrimmedTop (2.0f).withTrimmedBottom (2.0f), 5.0f);
    }
}

void drawKnobDeck (juce::Graphics& g, const FaceLayout& l)
{
    // The deck is spanned from two corners: the top of the first caption and the left of the first
    // knob, then the right and bottom of the last knob. This relies on captions being above their
    // knobs and on index 9 being the bottom-right one.
    const auto first = l.knobCaptions[0].toFloat();
    const auto lastKnob = l.knobs[9].toFloat();
    const auto deck = Rect (l.knobs[0].toFloat().getX() - 12.0f, first.getY() - 14.0f,
                            lastKnob.getRight() - l.knobs[0].getX() + 24.0f, lastKnob.getBottom() - first.getY() + 17.0f);

    g.setColour (Palette::night.withAlpha (0.16f));
    g.fillRoundedRectangle (deck.translated (0.0f, 4.0f), 16.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF6F0E2), 0.0f, deck.getY(), juce::Colour (0xFFE9DFCB), 0.0f, deck.getBottom(), false));
    g.fillRoundedRectangle (deck, 16.0f);
    g.setColour (Palette::teal.withAlpha (0.55f));
    g.drawRoundedRectangle (deck, 16.0f, 1.4f);

    // Brass screws in the corners.
    for (const auto& corner : { deck.getTopLeft(), deck.getTopRight(), deck.getBottomLeft(), deck.getBottomRight() })
    {
        // Moves each screw 11 units inwards on both axes, with the sign chosen by which side of
        // the deck's centre the corner is on.
        const auto c = corner + juce::Point<float> (corner.x < deck.getCentreX() ? 11.0f : -11.0f, corner.y < deck.getCentreY() ? 11.0f : -11.0f);
        g.setColour (Palette::caramel.darker (0.2f));
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
        g.setColour (Palette::cream.withAlpha (0.8f));
        g.drawLine (c.x - 2.5f, c.y + 2.5f, c.x + 2.5f, c.y - 2.5f, 1.2f);
    }

    // The dial engraved under each live knob: a recessed well and the scale around its arc.
    const auto start = juce::MathConstants<float>::pi * 1.2f;
    // Together with start this gives a sweep of 288 degrees, from 216 clockwise past the top to
    // 504, which is 144 again. They equal JUCE's default rotary slider limits. The end is above a
    // full turn so that the angle rises steadily through the top; 144 by itself would draw the arc
    // under the knob.
    const auto end = juce::MathConstants<float>::pi * 2.8f;
    for (size_t k = 0; k < l.knobs.size(); ++k)
    {
        const auto r = l.dials[k].radius;
        const auto centre = l.dials[k].centre;
        const bool hero = k == 0;

        g.setColour ((hero ? heroRed : Palette::teal).withAlpha (hero ? 0.12f : 0.08f));
        // The well is 12 units wider than the knob body all round, so the groove lies inside it
        // and the long scale marks cross its edge.
        g.fillEllipse (Rect (r * 2.0f + 24.0f, r * 2.0f + 24.0f).withCentre (centre));
        g.setColour ((hero ? heroRed : Palette::ink).withAlpha (0.25f));
        g.drawEllipse (Rect (r * 2.0f + 24.0f, r * 2.0f + 24.0f).withCentre (centre), 1.0f);

        // The groove the value arc runs in.
        juce::Path groove;
        // Centred 5 outside the body and 5 thick, so it covers r + 2.5 to r + 7.5. The scale
        // starts at r + 9.5, which leaves 2 units between them.
        groove.addCentredArc (centre.x, centre.y, r + 5.0f, r + 5.0f, 0.0f, start, end, true);
        g.setColour (Palette::ink.withAlpha (0.13f));
        g.strokePath (groove, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The scale stops short of the knob's caption, which the window draws at a fixed size.
        juce::Graphics::ScopedSaveState state (g);
        // The exclusion ends with the saved state at the close of this pass, so one knob's caption
        // does not affect the next knob's drawing. The clip takes whole-number rectangles, hence
        // the rounding.
        g.excludeClipRegion (l.knobCaptions[k].toNearestInt());
        for (int t = 0; t <= 10; ++t)
        {
            // Eleven marks at 28.8-degree intervals. For t = 5 the angle is 360 degrees, straight
            // up; marks 0, 5 and 10 are the longer, darker ones.
            const auto angle = start + (end - start) * (float) t / 10.0f;
            const auto major = t % 5 == 0;
            const auto inner = r + 9.5f, outer = r + (major ? 16.0f : 13.0f);
            // Turns a clockwise-from-top angle into a direction. The cosine is negated because y
            // grows downwards: an angle of 0 gives (0, -1), which points up.
            const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
            g.setColour ((hero ? heroRed : Palette::ink).withAlpha (major ? 0.75f : 0.45f));
            g.drawLine ({ centre + dir * inner, centre + dir * outer }, major ? 1.8f : 1.1f);
        }
    }
}

// Positioned from the bottom edge, so it keeps its distance from the card's border if the
// reference height is changed.
void drawMakerMark (juce::Graphics& g, float H)
{
    g.setColour (Palette::ink.withAlpha (0.55f));
    g.setFont (font (9.5f));
    drawSpacedText (g, "THORNVALE AUDIO", Rect (48.0f, H - 29.0f, 200.0f, 12.0f), 0.22f, juce::Justification::centredLeft);
    g.setColour (Palette::caramel.withAlpha (0.8f));
    g.fillEllipse (39.0f, H - 25.5f, 5.0f, 5.0f);
}

// Sets the painting order for the whole face. The paper must be first because it fills the entire
// surface, and the shelves and tube come before the flasks that overlap them.
void drawFaceIn (juce::Graphics& g, const FaceLayout& l, const juce::String& titleFamily)
{
    // The reference size is used here whatever the window's size, because l and the fixed numbers
    // in the helpers are in face coordinates.
    const auto W = (float) EditorLayout::artReferenceWidth;
    const auto H = (float) EditorLayout::artReferenceHeight;

    drawPaper (g, W, H);
    drawHeader (g, l, titleFamily);

    // One shelf runs under ROLL and SHUFFLE and the other under FLIP and RECYCLE. Each takes its
    // ends from the outer edges of its pair and its height from the first one, so a pair has to
    // share a bottom line.
    drawShelf (g, l.randomiseButton.getX() - 22.0f, l.shuffleButton.getRight() + 10.0f, l.randomiseButton.getBottom() + 1.0f);
    drawShelf (g, l.flipButton.getX() - 10.0f, l.recycleButton.getRight() + 22.0f, l.flipButton.getBottom() + 1.0f);
    drawTube (g, l);

    // The number picks the emblem in drawEmblem and also seeds the bubbles, so it has to match the
    // name passed beside it.
    drawFlask (g, l.randomiseButton, FlaskShape::conical, rollBrew, 0, "ROLL", Palette::teal, Palette::cream);
    drawFlask (g, l.shuffleButton, FlaskShape::beaker, shuffleBrew, 1, "SHUFFLE", Palette::caramel, Palette::night);
    drawFlask (g, l.flipButton, FlaskShape::round, flipBrew, 2, "FLIP", flipBrew, Palette::cream);
    drawFlask (g, l.recycleButton, FlaskShape::bottle, recycleBrew, 3, "RECYCLE", recycleBrew, Palette::cream);

    drawPlateButton (g, l.saveButton, Palette::cream, Palette::ink, "SAVE", 0);
    drawPlateButton (g, l.loadButton, Palette::cream, Palette::ink, "LOAD", 1);
    drawPlateButton (g, l.previousButton, Palette::teal, Palette::cream, "PREVIOUS", 2);
    drawStepPanel (g, l);
    drawStatusStrip (g, l);
    drawKnobDeck (g, l);
    drawMakerMark (g, H);
}

// The maker's logo: black on white (the editor recolours it).
juce::Image renderLogoWith (const juce::String& titleFamily)
{
    const auto W = (float) EditorLayout::logoWidth;
    const auto H = (float) EditorLayout::logoHeight;
    // The image has no alpha channel, so its background must be painted white before the black
    // drawing is added. Its size is in real pixels and does not follow the display scale.
    juce::Image logo (juce::Image::RGB, EditorLayout::logoWidth, EditorLayout::logoHeight, true);
    juce::Graphics g (logo);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);

    // The emblem: a thorned ring around a valley.
    const juce::Point<float> c (36.5f, H * 0.5f);
    g.drawEllipse (Rect (50.0f, 50.0f).withCentre (c), 3.0f);
    for (int i = 0; i < 8; ++i)
    {
        const auto a = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
        // side is dir turned by a quarter, which gives the base of a thorn. For i = 2, dir is (1,
        // 0) and side is (0, 1), so the thorn has its base at x = 24, 4 either side of the axis,
        // and its tip at x = 33.
        const juce::Point<float> dir (std::sin (a), -std::cos (a)), side (std::cos (a), std::sin (a));
        juce::Path thorn;
        // The base at 24 lies within the ring's stroke, which covers 23.5 to 26.5 from the centre,
        // so thorn and ring join without a gap.
        thorn.addTriangle (c + dir * 24.0f + side * 4.0f, c + dir * 24.0f - side * 4.0f, c + dir * 33.0f);
        g.fillPath (thorn);
    }
    juce::Path valley;
    valley.startNewSubPath (c.x - 17.0f, c.y + 8.0f);
    valley.lineTo (c.x - 7.0f, c.y - 9.0f);
    valley.lineTo (c.x, c.y + 2.0f);
    valley.lineTo (c.x + 7.0f, c.y - 9.0f);
    valley.lineTo (c.x + 17.0f, c.y + 8.0f);
    g.strokePath (valley, juce::PathStrokeType (3.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    // The title family is used for this word alone; the smaller lines below use the default
    // sans-serif.
    g.setFont (font (30.0f, true, titleFamily));
    drawSpacedText (g, "THORNVALE", Rect (80.0f, 6.0f, W - 84.0f, 38.0f), 0.05f, juce::Justification::centredLeft);
    g.fillRect (Rect (82.0f, 46.0f, 22.0f, 2.0f));
    g.setFont (font (13.0f));
    drawSpacedText (g, "AUDIO", Rect (112.0f, 40.0f, 160.0f, 16.0f), 0.6f, juce::Justification::centredLeft);
    g.setFont (font (8.5f, false));
    drawSpacedText (g, "RHYTHM  APPARATUS  SINCE  2019", Rect (82.0f, 56.0f, 190.0f, 12.0f), 0.15f, juce::Justification::centredLeft);
    return logo;
}
} // namespace

// The first serif the system has for the title, else the default sans-serif; looked up once.
const juce::String& titleFamily()
{
    // A function-local static is initialised on the first call, and C++ makes that step
    // thread-safe. Listing the system's fonts is slow work to repeat for each drawing. A font
    // installed later is not noticed until the program restarts, and the returned reference stays
    // valid while the program runs.
    static const auto family = pickFamily ({ "URW Bookman", "C059", "DejaVu Serif" });
    return family;
}

// Paints in window coordinates on whatever g is given, so it can draw straight to the screen or
// into an image that already carries a scale, as in renderFace.
void drawFace (juce::Graphics& g, int width, int height)
{
    // Must come before windowToFace, which divides by both values. An empty window simply draws
    // nothing.
    if (width <= 0 || height <= 0)
        return;
    juce::Graphics::ScopedSaveState state (g);
    // The inverse is needed because the art is in face units and g expects window units. It is
    // added to any transform g already has, and the saved state removes it again on return.
    g.addTransform (windowToFace (width, height).inverted());
    drawFaceIn (g, faceLayoutFor (width, height), titleFamily());
}

// Width and height are in logical units, and the returned image has them multiplied by
// displayScale. Lines and text are drawn at that density, so they stay sharp without enlarging a
// finished picture.
juce::Image renderFace (int width, int height, float displayScale)
{
    const auto pixelWidth = juce::roundToInt ((float) width * displayScale);
    const auto pixelHeight = juce::roundToInt ((float) height * displayScale);
    // Testing the rounded pixel sizes also catches a scale so small that nothing is left. The
    // result is then a null image, which callers can detect with isValid, and the divisions below
    // are not reached.
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return {};

    juce::Image face (juce::Image::RGB, pixelWidth, pixelHeight, true);
    juce::Graphics g (face);
    // Uses the rounded pixel size over the logical size, not displayScale itself. A width of 333
    // at 1.25 is 416.25 and becomes 416 pixels; scaling by 416 / 333 makes the face end exactly at
    // the last pixel.
    g.addTransform (juce::AffineTransform::scale ((float) pixelWidth / (float) width, (float) pixelHeight / (float) height));
    drawFace (g, width, height);
    return face;
}

juce::Image renderLogo()
{
    return renderLogoWith (titleFamily());
}

// Reuses the editor's shelf and flask painters, so a change to those also changes the icon. The
// size must be positive, as it is used directly for the image.
juce::Image renderIcon (int size)
{
    // Drawn on a small reference square and scaled, so its lines keep the weight they have in
    // the editor.
    constexpr float reference = 80.0f;
    // An alpha channel is needed here, unlike in the face and the logo, because the area outside
    // the card's rounded corners stays transparent.
    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    // At size 256 the factor is 3.2, so the card's 1.6-unit outline becomes about 5 pixels wide.
    g.addTransform (juce::AffineTransform::scale ((float) size / reference));

    const Rect card (2.0f, 2.0f, reference - 4.0f, reference - 4.0f);
    g.setGradientFill (juce::ColourGradient (paperTop, 0.0f, card.getY(), paperShade, 0.0f, card.getBottom(), false));
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (Palette::teal);
    g.drawRoundedRectangle (card.reduced (0.8f), 13.2f, 1.6f);
    g.setColour (Palette::caramel.withAlpha (0.6f));
    g.drawRoundedRectangle (card.reduced (4.0f), 10.0f, 0.9f);

    // The shelf's top at 64 equals the bottom of the flask, 15 + 49. It is drawn first so that the
    // flask and its shadow lie over it.
    drawShelf (g, 13.0f, reference - 13.0f, 64.0f);
    drawFlaskGlass (g, Rect (17.0f, 15.0f, 46.0f, 49.0f), FlaskShape::conical, rollBrew, 0);
    return icon;
}

} // namespace brewlinger::FaceArt
