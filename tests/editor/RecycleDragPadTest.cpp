/*
 * Feeds the drag pad made-up mouse events and checks what it makes of them: a short move is a
 * click, and a longer one attempts a drag. The pads stand on a fresh processor with nothing to
 * preview, so an attempt never becomes a real drag, and the attempt counter and the click callback
 * show what the pad decided.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Pad = brewlinger::RecycleDragPad;

namespace
{
struct PadGesture
{
    Pad& pad;
    int clicks = 0;

    // The callback captures this, so a gesture must not be copied or moved, and the pad must get
    // no click after the gesture is gone.
    explicit PadGesture (Pad& p) : pad (p) { pad.onClick = [this] { ++clicks; }; }

    void run (float dx, float dy)
    {
        const juce::Point<float> down (40.0f, 20.0f);
        pad.mouseDown (mouseEventAt (pad, down.x, down.y, down));
        pad.mouseDrag (mouseEventAt (pad, down.x + dx, down.y + dy, down));
        pad.mouseUp (mouseEventAt (pad, down.x + dx, down.y + dy, down));
    }
};
} // namespace

// The distance is the diagonal: 3 and 3 give the square root of 18, about 4.24, which is still
// under the threshold of 5.
TEST (EditorDragPad, AMoveOfFourPointTwoFourPixelsIsAClick)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    Pad pad (processor.getSession());
    pad.setSize (400, 71);
    PadGesture gesture (pad);

    gesture.run (3.0f, 3.0f);
    EXPECT_EQ (pad.getDragAttemptCount(), 0);
    EXPECT_EQ (gesture.clicks, 1);
}

// 3 and 4 give exactly 5, so the threshold itself already counts as a drag.
TEST (EditorDragPad, AMoveOfFivePixelsAttemptsADrag)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    Pad pad (processor.getSession());
    pad.setSize (400, 71);
    PadGesture gesture (pad);

    gesture.run (3.0f, 4.0f);
    EXPECT_EQ (pad.getDragAttemptCount(), 1);
    // Nothing is previewing, so the re-render refuses, no drag starts and the release still clicks.
    EXPECT_EQ (gesture.clicks, 1);
}

TEST (EditorDragPad, EveryDragEventPastTheThresholdRetriesUntilADragStarts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    Pad pad (processor.getSession());
    pad.setSize (400, 71);

    const juce::Point<float> down (10.0f, 10.0f);
    pad.mouseDown (mouseEventAt (pad, down.x, down.y, down));
    pad.mouseDrag (mouseEventAt (pad, 12.0f, 12.0f, down));
    pad.mouseDrag (mouseEventAt (pad, 20.0f, 10.0f, down));
    pad.mouseDrag (mouseEventAt (pad, 30.0f, 10.0f, down));
    pad.mouseUp (mouseEventAt (pad, 30.0f, 10.0f, down));
    // The first move is about 2.8 pixels from the press and does not count; those of 10 and 20
    // pixels make one attempt each, and the release adds none.
    EXPECT_EQ (pad.getDragAttemptCount(), 2);
}

TEST (EditorDragPad, StartsHiddenWithTheDraggingHand)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    Pad pad (processor.getSession());
    EXPECT_FALSE (pad.isVisible());
    EXPECT_EQ (pad.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

TEST (EditorDragPad, PaintsNarrowAndWidePads)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    Pad pad (processor.getSession());
    pad.setVisible (true);
    // The 2 by 2 pad leaves no room for any content, yet painting it must still work.
    for (const auto [w, h] : { std::pair { 208, 38 }, std::pair { 24, 20 }, std::pair { 2, 2 } })
    {
        pad.setSize (w, h);
        const auto image = pad.createComponentSnapshot (pad.getLocalBounds());
        EXPECT_EQ (image.getWidth(), w);
    }
}
