/*
 * Turns one draggable point, held as x and y from 0 to 1, into four host parameter values, and
 * draws the pad around it. The constructor runs the mapping backwards to find a starting point.
 * After that, mouse and key input change x and y, and applyMapping sends the results through
 * mapPuck to the parameters. Writes from input are bracketed by beginGestures and endGestures,
 * whose shared flag keeps the host's begin and end calls paired.
 */
#include "Editor/XYPad.h"

#include "Editor/EditorTexts.h"
#include "Editor/ReadOnlyTextValue.h"
#include "JuceCompat.h"
#include "Editor/Palette.h"

#include <cmath>

using namespace brewlinger;

namespace
{
// The play area's margins inside the pad: labels above and below, room for the puck's glow.
constexpr float marginX = 26.0f;
// The top margin is half of marginsHeight, so the bottom keeps 34 too, and marginsWidth is twice
// marginX. At the default size of 320 the play area is 268 wide and 252 high.
constexpr float marginTop = 34.0f;
constexpr float marginsWidth = 52.0f;
constexpr float marginsHeight = 68.0f;

// Even at the bottom edge 12 % of wet signal stays in echo plus space; the top opens it fully.
constexpr float minimumWet = 0.12f;
// Caps chaos at 0.8 at the top edge. The constructor divides by it to undo the mapping, so it must
// not be zero.
constexpr float chaosScale = 0.8f;
// Below this sum of echo and space their ratio says nothing useful, so the puck opens halfway
// across.
constexpr float balancedSendsFloor = 0.001f;
constexpr float puckKeyStep = 0.05f;

struct PadValues
{
    float echo, space, motion, chaos;
};

PadValues mapPuck (float x, float y)
{
    const float wet = minimumWet + (1.0f - minimumWet) * y;
    return { wet * x, wet * (1.0f - x), y, chaosScale * y * y };
}

float plainValue (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

// The host takes normalised values, so the plain value is converted first. A null parameter is
// skipped, which makes writes harmless after releaseParameters.
void writePlain (juce::RangedAudioParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

namespace brewlinger
{

XYPad::XYPad (juce::AudioProcessorValueTreeState& tree)
    : echoParam (tree.getParameter ("echo")),
      spaceParam (tree.getParameter ("space")),
      motionParam (tree.getParameter ("motion")),
      chaosParam (tree.getParameter ("chaos"))
{
    // Open where the sound already is: the inverse of the mapping.
    const float echo = plainValue (echoParam);
    const float space = plainValue (spaceParam);
    // The wet factor cancels in the ratio: echo 0.14 and space 0.42 give back x = 0.25.
    x = echo + space > balancedSendsFloor ? echo / (echo + space) : 0.5f;
    // Motion and chaos each imply a height and the larger wins: motion 0.3 with chaos 0.2 gives
    // max(0.3, sqrt(0.25)) = 0.5. The limit catches chaos above 0.8, which the pad itself cannot
    // produce. Nothing is written here, so settings that do not fit the mapping stay as they are
    // until the puck first moves.
    y = juce::jlimit (0.0f, 1.0f, juce::jmax (plainValue (motionParam), std::sqrt (plainValue (chaosParam) / chaosScale)));

    setSize (padSize, padSize);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setWantsKeyboardFocus (true);
    setTitle ("XY pad");
    repaint();
}

XYPad::~XYPad()
{
    // The pad may be destroyed in the middle of a drag, and the host would then wait for an end
    // that never comes.
    endGestures();
}

void XYPad::releaseParameters()
{
    // Must come before the pointers are cleared: endGestures skips null parameters, so the host
    // would never hear the end.
    endGestures();
    echoParam = spaceParam = motionParam = chaosParam = nullptr;
}

std::array<juce::RangedAudioParameter*, 4> XYPad::parametersInWriteOrder() const
{
    return { echoParam, spaceParam, motionParam, chaosParam };
}

void XYPad::beginGestures()
{
    // A second begin without an end would unbalance the host's count, so a gesture already open is
    // simply continued.
    if (gestureActive)
        return;
    for (auto* parameter : parametersInWriteOrder())
        if (parameter != nullptr)
            parameter->beginChangeGesture();
    gestureActive = true;
}

void XYPad::endGestures()
{
    if (! gestureActive)
        return;
    for (auto* parameter : parametersInWriteOrder())
        if (parameter != nullptr)
            parameter->endChangeGesture();
    gestureActive = false;
}

juce::Rectangle<float> XYPad::playArea() const
{
    return { marginX, marginTop, juce::jmax (0.0f, (float) getWidth() - marginsWidth),
             juce::jmax (0.0f, (float) getHeight() - marginsHeight) };
}

// A pad too small for its margins has no play area along that axis; the puck keeps its place
// there rather than dividing by zero.
void XYPad::moveTo (juce::Point<float> position)
{
    // Screen y grows downwards, so it is flipped to put 1 at the top. At the default size, a
    // pointer at (93, 160) gives x = 67 / 268 = 0.25 and y = (252 + 34 - 160) / 252 = 0.5.
    // Positions outside the area stick to its edge.
    const auto area = playArea();
    if (area.getWidth() > 0.0f)
        x = juce::jlimit (0.0f, 1.0f, (position.x - marginX) / area.getWidth());
    if (area.getHeight() > 0.0f)
        y = juce::jlimit (0.0f, 1.0f, (area.getHeight() + marginTop - position.y) / area.getHeight());
    applyMapping();
}

void XYPad::applyMapping()
{
    const auto values = mapPuck (x, y);
    writePlain (echoParam, values.echo);
    writePlain (spaceParam, values.space);
    writePlain (motionParam, values.motion);
    writePlain (chaosParam, values.chaos);
    repaint();
}

void XYPad::mouseDown (const juce::MouseEvent& e)
{
    beginGestures();
    moveTo (e.position);
}

void XYPad::mouseDrag (const juce::MouseEvent& e)
{
    moveTo (e.position);
}

void XYPad::mouseUp (const juce::MouseEvent&)
{
    endGestures();
}

void XYPad::mouseDoubleClick (const juce::MouseEvent&)
{
    placePuck (0.5f, 0.5f);
}

void XYPad::placePuck (float newX, float newY)
{
    beginGestures();
    // Arrow steps can overshoot: from 0.98 a step right asks for 1.03 and lands on 1.
    x = juce::jlimit (0.0f, 1.0f, newX);
    y = juce::jlimit (0.0f, 1.0f, newY);
    applyMapping();
    endGestures();
}

bool XYPad::keyPressed (const juce::KeyPress& key)
{
    struct PuckKey
    {
        int keyCode;
        float dx, dy;
    };
    static const PuckKey puckKeys[] {
        { juce::KeyPress::rightKey, puckKeyStep, 0.0f }, { juce::KeyPress::leftKey, -puckKeyStep, 0.0f },
        { juce::KeyPress::upKey, 0.0f, puckKeyStep },    { juce::KeyPress::downKey, 0.0f, -puckKeyStep },
    };

    // Returning false leaves key combinations with modifiers to the parent components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key == juce::KeyPress::homeKey)
    {
        placePuck (0.5f, 0.5f);
        return true;
    }
    for (const auto& k : puckKeys)
    {
        if (key.getKeyCode() == k.keyCode)
        {
            placePuck (x + k.dx, y + k.dy);
            return true;
        }
    }
    return false;
}

juce::String XYPad::describePuck() const
{
    // The first percentage is x, the share of echo against space, so 0% is all space and 100% all
    // echo.
    const auto percent = [] (float v) { return juce::String (juce::roundToInt (v * 100.0f)) + "%"; };
    return juce::String (EditorTexts::xySpace) + " / " + EditorTexts::xyEcho + " " + percent (x) + ", "
           + EditorTexts::xyMotionChaos + " " + percent (y);
}

// To a screen reader the pad is a group whose value says where the puck is; the arrows move it.
std::unique_ptr<juce::AccessibilityHandler> XYPad::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyTextValue> ([this] { return describePuck(); }) });
}

void XYPad::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto area = playArea();
    const float pw = area.getWidth(), ph = area.getHeight();
    const float px = marginX + pw * x;
    // The inverse of moveTo, so the puck is drawn under the pointer: y = 0.5 gives 34 + 252 - 126
    // = 160.
    const float py = marginTop + ph - ph * y;

    g.setGradientFill (juce::ColourGradient (Palette::teal.brighter (0.13f), 0.0f, 0.0f, Palette::night, w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 15.0f);

    g.setColour (Palette::caramel.withAlpha ((juce::uint8) 0xD9));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f), 14.0f, 2.0f);

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0x13));
    for (int i = 1; i <= 3; ++i)
    {
        const float quarter = (float) i / 4.0f;
        // Grid lines at a quarter, half and three quarters are left out when they would have no
        // length.
        if (ph > 0.0f)
            g.fillRect (juce::roundToInt (marginX + pw * quarter), (int) marginTop, 1, (int) ph);
        if (pw > 0.0f)
            g.fillRect ((int) marginX, juce::roundToInt (marginTop + ph * quarter), (int) pw, 1);
    }

    g.setColour (Palette::aqua.withAlpha ((juce::uint8) 0x1F));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0x6B));
    g.drawRoundedRectangle (area, 10.0f, 1.4f);

    g.setColour (Palette::aqua.withAlpha ((juce::uint8) 0x61));
    g.drawLine (marginX, py, marginX + pw, py, 1.0f);
    g.drawLine (px, marginTop, px, marginTop + ph, 1.0f);

    g.setColour (Palette::caramel.withAlpha ((juce::uint8) 0x47));
    g.fillEllipse (px - 23.0f, py - 23.0f, 46.0f, 46.0f);
    g.setColour (Palette::cream);
    g.fillEllipse (px - 9.0f, py - 9.0f, 18.0f, 18.0f);
    g.setColour (Palette::night);
    g.drawEllipse (px - 9.0f, py - 9.0f, 18.0f, 18.0f, 1.5f);

    const int iw = getWidth(), ih = getHeight();
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xE6));
    g.setFont (compat::makeFont (11.0f, juce::Font::bold));
    g.drawText (EditorTexts::xySpace, juce::Rectangle<int> { 12, ih - 28, 70, 18 }, juce::Justification::centredLeft, true);
    g.drawText (EditorTexts::xyEcho, juce::Rectangle<int> { iw - 82, ih - 28, 70, 18 }, juce::Justification::centredRight, true);
    g.drawText (EditorTexts::xyMotionChaos, juce::Rectangle<int> { 0, 7, iw, 18 }, juce::Justification::centred, true);

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0x8F));
    g.setFont (compat::makeFont (9.0f, juce::Font::bold));
    g.drawText (EditorTexts::xySubtle, juce::Rectangle<int> { 0, ih - 27, iw, 16 }, juce::Justification::centred, true);
}

} // namespace brewlinger
