/*
 * Turns mouse gestures on the pad into either a file drag or a click, and draws the pad. A press
 * records its position, movement past the threshold renders the preview and starts the drag, and
 * the release calls onClick only if no drag started. The dragStarted flag carries that decision
 * between the three mouse methods. Keyboard and screen reader presses call onClick directly.
 */
#include "Editor/RecycleDragPad.h"

#include "JuceCompat.h"
#include "Editor/Palette.h"

#include <cmath>

using namespace brewlinger;

namespace brewlinger
{

// Starts hidden, so the owner has to show the pad. The session is held by reference and must
// outlive it.
RecycleDragPad::RecycleDragPad (BrewSession& s) : session (s)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setVisible (false);
}

RecycleDragPad::~RecycleDragPad()
{
    onClick = nullptr;
}

void RecycleDragPad::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPosition = e.getPosition();
    dragStarted = false;
}

void RecycleDragPad::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted)
        return;

    const auto offset = e.getPosition() - mouseDownPosition;
    // The distance is truncated before the test: an offset of (3, 4) gives 5 and passes, while (4,
    // 2) gives 4.47, becomes 4 and does not.
    const auto distance = (int) std::hypot ((double) offset.x, (double) offset.y);
    if (distance < dragThreshold)
        return;

    // Re-render before every drag, so the file the host receives matches the current pattern.
    ++dragAttempts;
    // On failure dragStarted stays false, so a later move past the threshold tries again and a
    // release still counts as a click.
    if (! session.refreshPreviewFile())
        return;

    const auto file = session.getPreviewFile();
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // The false tells the receiver it may copy the file but not move it. The result is kept so
    // that mouseUp does not also report a click.
    dragStarted = juce::DragAndDropContainer::performExternalDragDropOfFiles (juce::StringArray (file.getFullPathName()), false);
}

void RecycleDragPad::mouseUp (const juce::MouseEvent&)
{
    if (! dragStarted && onClick != nullptr)
        onClick();
    // Written after the callback, so onClick must not delete the pad.
    dragStarted = false;
}

bool RecycleDragPad::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::returnKey && key != juce::KeyPress::spaceKey)
        return false;
    if (onClick != nullptr)
        onClick();
    // Handled even with no callback set, so the key travels no further.
    return true;
}

// A button to a screen reader: pressing it does what a click does (a drag needs the mouse).
std::unique_ptr<juce::AccessibilityHandler> RecycleDragPad::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] {
            if (onClick != nullptr)
                onClick();
        }));
}

void RecycleDragPad::paint (juce::Graphics& g)
{
    // Leaves a one pixel margin all round; the clamp keeps a tiny pad from getting a negative
    // size.
    const auto c = (float) juce::jmax (0, getWidth() - 2);
    const auto d = (float) juce::jmax (0, getHeight() - 2);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3ca36f), 1.0f, 1.0f, juce::Colour (0xff1d6f51), c + 1.0f, d + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, c, d, 8.0f);
    g.setColour (Palette::night.withAlpha ((juce::uint8) 0xb8));
    g.drawRoundedRectangle (1.0f, 1.0f, c, d, 8.0f, 1.0f);

    // The icon takes up to 45 pixels. On a pad 200 wide, c is 198 and k is 23, so the triangle
    // spans x 12 to 35 and the text starts at 46, 153 wide.
    const auto iconWidth = juce::jmin (c, 45.0f);
    const auto k = juce::jmax (0.0f, iconWidth - 22.0f);
    const auto bottom = juce::jmax (0.0f, d - 12.0f) + 7.0f;
    const juce::Point<float> top (12.0f + k / 2.0f, 7.0f), bottomRight (12.0f + k, bottom), bottomLeft (12.0f, bottom);
    g.setColour (Palette::cream);
    // Three arrows run head to tail, clockwise from the top, to form the recycling triangle.
    g.drawArrow ({ top, bottomRight }, 1.8f, 5.0f, 5.0f);
    g.drawArrow ({ bottomRight, bottomLeft }, 1.8f, 5.0f, 5.0f);
    g.drawArrow ({ bottomLeft, top }, 1.8f, 5.0f, 5.0f);

    const auto x = juce::roundToInt (iconWidth + 1.0f);
    const auto width = juce::roundToInt (c - iconWidth);
    // Both text boxes share this height and overlap, but their centred lines sit 14 pixels apart:
    // a pad 40 high gives 24, with centres at 13 and 27.
    const auto textHeight = juce::jmax (0, juce::roundToInt (d) - 14);

    g.setFont (compat::makeFont (11.0f, juce::Font::bold));
    g.drawFittedText ("RECYCLED LOOP.WAV", { x, 1, width, textHeight }, juce::Justification::centredLeft, 1);
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xc2));
    g.setFont (compat::makeFont (8.5f, juce::Font::bold));
    g.drawFittedText ("DRAG TO ABLETON  /  CLICK TO SAVE", { x, 15, width, textHeight }, juce::Justification::centredLeft, 1);
}

} // namespace brewlinger
