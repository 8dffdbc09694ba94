#include "EditorLayout.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using Start = PreparedEditor::Start;
using namespace brewlinger::testing;

namespace
{
juce::String statusOf (BrewlingerAudioProcessorEditor& e) { return Access::statusLabel (e).getText(); }

void tickTimes (BrewlingerAudioProcessorEditor& e, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        Access::tick (e);
}

bool stepButtonsAreWhereTheLayoutPutThem (BrewlingerAudioProcessorEditor& e)
{
    const auto layout = brewlinger::EditorLayout::compute (e.getWidth(), e.getHeight());
    for (int i = 0; i < brewlinger::numSteps; ++i)
    {
        auto& button = Access::stepButton (e, i);
        if (! button.getTransform().isIdentity() || button.getBounds() != layout.stepButtons[(size_t) i]
            || button.getBoundsInParent() != layout.stepButtons[(size_t) i])
            return false;
    }
    return true;
}
} // namespace

TEST (EditorStatusTimer, AMessageInIdleStaysUntilTheNextCommand)
{
    PreparedEditor open (Start::idle);
    Access::randomiseButton (open.editor).onClick();
    tickTimes (open.editor, 5);
    EXPECT_EQ (statusOf (open.editor), "NEW MUSICAL PATTERN");
}

TEST (EditorStatusTimer, AnArmedCaptureShowsWaitingOneTickLaterAndHidesThePad)
{
    PreparedEditor open (Start::idle);
    auto& e = open.editor;
    Access::dragPad (e).setVisible (true);

    Access::shuffleButton (e).onClick();
    EXPECT_EQ (statusOf (e), "SHUFFLE ARMED - PLAY");
    open.tick();
    EXPECT_EQ (statusOf (e), "WAITING FOR STEP 1");
    EXPECT_FALSE (Access::dragPad (e).isVisible());
}

TEST (EditorStatusTimer, WhilePreviewingAPresetMessageLastsOneTick)
{
    PreparedEditor open;
    open.startPreviewing();
    auto& e = open.editor;
    Access::statusLabel (e).setText ("PRESET SAVED", juce::dontSendNotification);
    open.tick();
    EXPECT_EQ (statusOf (e), "PREVIEWING - DRAG OR SAVE");
}

TEST (EditorStatusTimer, RendersACapturedBarOnceAndShowsThePreviewOnTheNextTick)
{
    PreparedEditor open;
    auto& e = open.editor;
    EXPECT_FALSE (Access::dragPad (e).isVisible());

    open.tick();
    EXPECT_EQ (statusOf (e), "CREATING WAV");
    EXPECT_TRUE (Access::renderAttempted (e));
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Previewing);

    open.tick();
    EXPECT_EQ (statusOf (e), "PREVIEWING - DRAG OR SAVE");
    EXPECT_TRUE (Access::dragPad (e).isVisible());
}

TEST (EditorStatusTimer, FlashesCountDownOverSixtyTicksEachOnItsOwn)
{
    PreparedEditor open (Start::idle);
    auto& e = open.editor;
    Access::randomiseButton (e).onClick();
    tickTimes (e, 20);
    Access::shuffleButton (e).onClick();
    EXPECT_EQ (Access::flashFrames (e)[0], 40);
    EXPECT_EQ (Access::flashFrames (e)[1], 60);

    tickTimes (e, 40);
    EXPECT_EQ (Access::flashFrames (e)[0], 0);
    EXPECT_EQ (Access::flashFrames (e)[1], 20);
    tickTimes (e, 25);
    EXPECT_EQ (Access::flashFrames (e)[1], 0);
}

TEST (EditorStatusTimer, TheShakeSwingsNeighboursApartAndReturnsEveryButtonToItsPlace)
{
    PreparedEditor open (Start::idle);
    auto& e = open.editor;
    ASSERT_TRUE (stepButtonsAreWhereTheLayoutPutThem (e));

    Access::shuffleButton (e).onClick();
    tickTimes (e, 11); // the middle of the shake: t = 0.5, full swing
    const auto first = Access::stepButton (e, 0).getTransform();
    const auto second = Access::stepButton (e, 1).getTransform();
    const float expectedSwing = 1000.0f * 0.87f * 0.0625f * 0.72f;
    EXPECT_NEAR (first.getTranslationX(), expectedSwing, 1e-3f);
    EXPECT_NEAR (second.getTranslationX(), -expectedSwing, 1e-3f);

    // A second shuffle and a resize in the middle of the shake change nothing at its end.
    Access::shuffleButton (e).onClick();
    tickTimes (e, 5);
    e.setSize (1200, 900);
    tickTimes (e, 15);
    EXPECT_FALSE (stepButtonsAreWhereTheLayoutPutThem (e));
    tickTimes (e, 1);
    EXPECT_TRUE (stepButtonsAreWhereTheLayoutPutThem (e));
    EXPECT_EQ (Access::shakeFrame (e), -1);
}

TEST (EditorStatusTimer, MarksThePlayingStepOnly)
{
    PreparedEditor open (Start::idle);
    auto& e = open.editor;
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, open.processor.getSampleRateInUse());
    open.processor.setPlayHead (&playHead);

    for (int bursts = 0; bursts < 3; ++bursts)
    {
        playBlocks (open.processor, &playHead, 7, 512);
        open.tick();
        const int playing = open.processor.getCurrentStep();
        for (int i = 0; i < brewlinger::numSteps; ++i)
            EXPECT_EQ (Access::stepButton (e, i).isCurrentStep, i == playing) << "step " << i + 1;
    }
    open.processor.setPlayHead (nullptr);
}
