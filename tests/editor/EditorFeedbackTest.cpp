/*
 * Checks the window's feedback: the status line's text size and position at three window sizes,
 * and the tube's look before, during and after a waiting preview. The tube is judged twice, by the
 * editor's own answer and by a pixel of its rendered face, so state and painting have to agree.
 * Its test walks one PreparedEditor through the capture states in order, each step relying on the
 * one before.
 */
#include "Editor/EditorLayout.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using Start = PreparedEditor::Start;

TEST (EditorFeedback, StatusLineGrowsWithTheWindowAndKeepsClearOfPrevious)
{
    OpenEditor open;
    auto& e = open.editor;
    // Holds the previous size's text height, so the text must grow strictly from one size to the
    // next.
    float smaller = 0.0f;
    for (const auto [w, h] : { std::pair { 800, 600 }, std::pair { 1000, 750 }, std::pair { 1400, 1050 } })
    {
        e.setSize (w, h);
        auto& status = Access::statusLabel (e);
        const auto height = status.getFont().getHeight();
        EXPECT_GE (height, 10.5f) << w;
        EXPECT_GT (height, smaller) << w;
        EXPECT_TRUE (status.getFont().isBold());
        EXPECT_LE (height, (float) status.getHeight() - 2.0f) << "fits its strip at " << w;
        EXPECT_GE (status.getY(), Access::previousButton (e).getBottom() + 2) << w;
        smaller = height;
    }
    EXPECT_EQ (Access::statusLabel (e).findColour (juce::Label::textColourId).getAlpha(), 0xFF);
}

namespace
{
// The colour of the face inside the tube, below its text.
juce::Colour insideTheTube (BrewlingerAudioProcessorEditor& e)
{
    const auto pad = Access::dragPad (e).getBounds();
    const auto snapshot = e.createComponentSnapshot (pad);
    // The snapshot's origin is the pad's corner, not the window's: a pad of 400 by 71 is sampled
    // at (200, 60).
    return snapshot.getPixelAt (pad.getWidth() / 2, pad.getHeight() * 85 / 100);
}
} // namespace

TEST (EditorFeedback, TheTubeLooksReadyOnlyWhileAWavWaits)
{
    PreparedEditor p (Start::captured);
    EXPECT_FALSE (Access::tubeLooksReady (p.editor));
    const auto empty = insideTheTube (p.editor);
    EXPECT_GT (empty.getBrightness(), 0.75f) << empty.toString();

    p.startPreviewing();
    ASSERT_EQ (p.processor.getCaptureState(), CaptureState::Previewing);
    EXPECT_TRUE (Access::tubeLooksReady (p.editor));
    const auto full = insideTheTube (p.editor);
    EXPECT_LT (full.getBrightness(), 0.7f) << full.toString();
    EXPECT_GT (full.getGreen(), full.getRed()) << full.toString();

    Access::recycleButton (p.editor).onClick(); // arms a new capture: the old WAV is on its way out
    p.tick();
    EXPECT_FALSE (Access::tubeLooksReady (p.editor));
    EXPECT_GT (insideTheTube (p.editor).getBrightness(), 0.75f);
}
