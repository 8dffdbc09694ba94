/*
 * Drives the editor's buttons and recipe selector and checks what the user sees, together with the
 * capture state, the render flag and the flash and shake counters. Handlers run synchronously, and
 * rendering advances through explicit timer ticks, so the order of presses and ticks is part of
 * each expectation. Commands that share a pattern are checked from tables of cases; recipe
 * stepping, failed renders and the XY pad follow step-by-step scenarios.
 */
#include "EditorTestSupport.h"

#include "Brewing/FactoryRecipes.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using Editor = BrewlingerAudioProcessorEditor;
using Start = PreparedEditor::Start;

namespace
{
// Matches no index in expectOnlyFlash, so passing it demands that every flash counter is zero.
constexpr int noFlash = -1;

// Calls the click handler directly, so its effects are complete on return with no message loop.
// The ASSERT leaves only this helper: a missing handler fails the test, but the caller carries on.
void press (juce::Button& button)
{
    ASSERT_TRUE (button.onClick != nullptr) << button.getName();
    button.onClick();
}

// These plain functions have a common signature, so a table row can hold a pointer to one and look
// up the button in whichever editor the case creates.
juce::Button& rollButton (Editor& e) { return Access::randomiseButton (e); }
juce::Button& shuffleButton (Editor& e) { return Access::shuffleButton (e); }
juce::Button& flipButton (Editor& e) { return Access::flipButton (e); }
juce::Button& recycleButton (Editor& e) { return Access::recycleButton (e); }
juce::Button& previousButton (Editor& e) { return Access::previousButton (e); }
juce::Button& previousRecipe (Editor& e) { return Access::previousRecipeButton (e); }
juce::Button& nextRecipe (Editor& e) { return Access::nextRecipeButton (e); }

using ButtonOf = juce::Button& (*) (Editor&);

juce::String statusOf (Editor& e) { return Access::statusLabel (e).getText(); }
juce::String selectorOf (Editor& e) { return Access::recipeBox (e).getText(); }

// Expects the counter at index to be freshly started at 60 and the others to be 0. With index 2
// the frames must read 0, 0, 60, then zeros to the end.
void expectOnlyFlash (Editor& e, int index)
{
    const auto& frames = Access::flashFrames (e);
    for (int k = 0; k < (int) frames.size(); ++k)
        EXPECT_EQ (frames[(size_t) k], k == index ? 60 : 0) << "flash " << k;
}
} // namespace

// What every command shows, in the state a preview exists and in one where it does not.
TEST (EditorCommands, EachCommandReportsItsResultByTheStateAfterIt)
{
    struct Case
    {
        const char* name;
        bool previewing;
        bool storeVariationFirst; // a ROLL beforehand, so PREVIOUS has something to swap with
        ButtonOf button;
        const char* status;
        const char* selector; // null: the selector keeps what it showed
        int flash;
        bool clearsRenderAttempted;
    };

    // SHUFFLE, FLIP and PREVIOUS clear the render flag without a preview, because a new render
    // must follow, but keep it when a preview exists. RECYCLE clears it in both states. ROLL
    // clears it in neither and shows the same text both times. The "<" row steps back from the
    // first recipe and wraps to the last one, which is a ReSeq recipe.
    const Case cases[] = {
        { "ROLL", false, false, rollButton, "NEW MUSICAL PATTERN", "Rolled pattern", 0, false },
        { "ROLL", true, false, rollButton, "NEW MUSICAL PATTERN", "Rolled pattern", 0, false },
        { "SHUFFLE", false, false, shuffleButton, "SHUFFLE ARMED - PLAY", "Shuffled effects", 1, true },
        { "SHUFFLE", true, false, shuffleButton, "EFFECT STEPS SHUFFLED - DRAG OR SAVE", "Shuffled effects", 1, false },
        { "FLIP", false, false, flipButton, "FLIP ARMED - PLAY", "Flipped effects", 2, true },
        { "FLIP", true, false, flipButton, "MUSICAL OPPOSITE - DRAG OR SAVE", "Flipped effects", 2, false },
        { "RECYCLE", false, false, recycleButton, "RECYCLE ARMED - PLAY", "Recycled pattern", 3, true },
        { "RECYCLE", true, false, recycleButton, "RECYCLE ARMED - PLAY", "Recycled pattern", 3, true },
        { "PREVIOUS", false, true, previousButton, "PREVIOUS ARMED - PLAY", "Previous variation", noFlash, true },
        { "PREVIOUS", true, true, previousButton, "PREVIOUS VARIATION - DRAG OR SAVE", "Previous variation", noFlash, false },
        { "PREVIOUS with nothing stored", false, false, previousButton, "NO PREVIOUS VARIATION YET", nullptr, noFlash, false },
        { "<", false, false, previousRecipe, "RESEQ ARMED - PLAY TO BUILD NEW BEAT", "ReSeq: Alternate Universe", noFlash, true },
        { ">", true, false, nextRecipe, "RECIPE - POCKET CUTTER", "Pocket Cutter", noFlash, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.previewing ? " while previewing" : " without a preview"));
        // A new processor and editor for each row keeps stored variations and flashes from leaking
        // into the next case.
        PreparedEditor open (c.previewing ? Start::captured : Start::idle);
        auto& e = open.editor;
        if (c.previewing)
            open.startPreviewing();
        // Confirms that the setup reached the intended state; otherwise the expected texts below
        // would belong to the wrong row.
        ASSERT_EQ (open.processor.getCaptureState() == CaptureState::Previewing, c.previewing);
        if (c.storeVariationFirst)
            press (rollButton (e));

        // The preparatory ROLL starts flash 0 itself, so the counters are cleared here to leave
        // only what the tested button starts.
        Access::setFlashFrames (e, {});
        // Set to true so that a command which clears the flag can be told apart from one which
        // leaves it alone.
        Access::renderAttempted (e) = true;
        const auto selectorBefore = selectorOf (e);
        press (c.button (e));

        EXPECT_EQ (statusOf (e), c.status);
        EXPECT_EQ (selectorOf (e), c.selector != nullptr ? juce::String (c.selector) : selectorBefore);
        expectOnlyFlash (e, c.flash);
        EXPECT_EQ (Access::renderAttempted (e), ! c.clearsRenderAttempted);
        // SHUFFLE alone starts the shake, at frame 0; -1 means that no shake is running.
        EXPECT_EQ (Access::shakeFrame (e), c.button == shuffleButton ? 0 : -1);
    }
}

// Before prepareToPlay the processor refuses; the flask still flashes, nothing else changes.
TEST (EditorCommands, RefusalsBeforePreparingFlashButNeitherShakeNorTouchTheRenderFlag)
{
    struct Case
    {
        ButtonOf button;
        const char* status;
        int flash;
    };
    const Case cases[] = {
        { shuffleButton, "SHUFFLE COULD NOT START - NO AUDIO RUNNING", 1 },
        { flipButton, "FLIP COULD NOT START - NO AUDIO RUNNING", 2 },
        { recycleButton, "RECYCLE COULD NOT START - NO AUDIO RUNNING", 3 },
        { previousButton, "NO PREVIOUS VARIATION YET", noFlash },
    };

    // One editor serves all four cases, which is why the flashes and the render flag are reset on
    // each pass. A refused command must leave nothing behind that the next case would notice.
    OpenEditor open;
    auto& e = open.editor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        Access::setFlashFrames (e, {});
        Access::renderAttempted (e) = true;
        // Taken before the press to show that a refused command leaves this pattern parameter as
        // it was.
        const auto step1 = open.processor.getParameterTree().getRawParameterValue ("step1")->load();

        press (c.button (e));
        EXPECT_EQ (statusOf (e), c.status);
        // The selector still shows the name of program 0, not a text such as "Shuffled effects".
        EXPECT_EQ (selectorOf (e), open.processor.getProgramName (0));
        expectOnlyFlash (e, c.flash);
        EXPECT_EQ (Access::shakeFrame (e), -1);
        EXPECT_TRUE (Access::renderAttempted (e));
        EXPECT_EQ (open.processor.getParameterTree().getRawParameterValue ("step1")->load(), step1);
    }
}

TEST (EditorCommands, FlipTwiceFlipsThenRestoresInEitherState)
{
    for (const bool previewing : { false, true })
    {
        SCOPED_TRACE (previewing ? "previewing" : "no preview");
        PreparedEditor open (previewing ? Start::captured : Start::idle);
        if (previewing)
            open.startPreviewing();
        auto& e = open.editor;

        press (flipButton (e));
        EXPECT_EQ (statusOf (e), previewing ? "MUSICAL OPPOSITE - DRAG OR SAVE" : "FLIP ARMED - PLAY");
        EXPECT_EQ (selectorOf (e), "Flipped effects");

        // The second press undoes the first instead of flipping again, and the wording still
        // depends on whether a preview exists.
        press (flipButton (e));
        EXPECT_EQ (statusOf (e), previewing ? "ORIGINAL RESTORED - DRAG OR SAVE" : "RESTORE ARMED - PLAY");
        EXPECT_EQ (selectorOf (e), "Original restored");
    }
}

TEST (EditorCommands, RecipeArrowsWrapAndContinueFromTheCurrentRecipe)
{
    OpenEditor open;
    auto& e = open.editor;
    auto& selector = Access::recipeBox (e);

    // The program is set on the processor, not through the selector, so the arrow has to start
    // from the processor's current program: 39 plus 1 wraps to 0.
    open.processor.setCurrentProgram (39);
    press (nextRecipe (e));
    EXPECT_EQ (open.processor.getCurrentProgram(), 0);
    EXPECT_EQ (selector.getSelectedItemIndex(), 0);
    EXPECT_EQ (statusOf (e), "RECIPE - FIRST BREW");

    // Wraps the other way, from 0 back to 39.
    press (previousRecipe (e));
    EXPECT_EQ (open.processor.getCurrentProgram(), 39);
    EXPECT_EQ (statusOf (e), "RESEQ ARMED - PLAY TO BUILD NEW BEAT");

    // A pattern text in the selector does not restart the arrows from the first item.
    open.processor.setCurrentProgram (6);
    // "Rolled pattern" is not a list item, so the ComboBox reports no selected index (-1).
    // Stepping from that would land on item 0; stepping from program 6 gives 7.
    press (rollButton (e));
    ASSERT_EQ (selectorOf (e), "Rolled pattern");
    press (nextRecipe (e));
    EXPECT_EQ (selector.getSelectedItemIndex(), 7);
    EXPECT_EQ (statusOf (e), "RECIPE - " + open.processor.getProgramName (7).toUpperCase());
}

TEST (EditorCommands, ChoosingARecipeInTheSelectorAppliesAndNamesIt)
{
    OpenEditor open;
    auto& e = open.editor;
    auto& selector = Access::recipeBox (e);

    // The last recipe before the ReSeq group, so the two selections here sit on either side of the
    // boundary between the two status texts. The synchronous notification runs the selector's
    // handler before the call returns.
    selector.setSelectedItemIndex (brewlinger::firstReseqRecipe - 1, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.getCurrentProgram(), brewlinger::firstReseqRecipe - 1);
    EXPECT_EQ (statusOf (e), "RECIPE - " + open.processor.getProgramName (brewlinger::firstReseqRecipe - 1).toUpperCase());

    selector.setSelectedItemIndex (brewlinger::firstReseqRecipe, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.getCurrentProgram(), brewlinger::firstReseqRecipe);
    EXPECT_EQ (statusOf (e), "RESEQ ARMED - PLAY TO BUILD NEW BEAT");
}

// The rebuild reuses the bar already captured: no host playback is needed for the new preview.
TEST (EditorCommands, AReseqRecipeWhilePreviewingRendersAgainWithoutANewCapture)
{
    PreparedEditor open;
    open.startPreviewing();
    auto& e = open.editor;
    // Kept to show later that the new render produced a different file instead of reusing this
    // one.
    const auto firstPreview = open.processor.getPreviewFile();

    Access::recipeBox (e).setSelectedItemIndex (30, juce::sendNotificationSync);
    EXPECT_EQ (statusOf (e), "RESEQ ARMED - PLAY TO BUILD NEW BEAT");
    // Choosing the recipe drops the preview but keeps the captured bar, which is what lets the
    // next tick render without playback.
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Captured);

    // The recipe's message stays readable while the bar renders; then the preview shows.
    open.tick();
    EXPECT_EQ (statusOf (e), "RESEQ ARMED - PLAY TO BUILD NEW BEAT");
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Previewing);
    Access::tickPastMessageHold (e);
    EXPECT_EQ (statusOf (e), "PREVIEWING - DRAG OR SAVE");
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Previewing);
    EXPECT_NE (open.processor.getPreviewFile(), firstPreview);
    EXPECT_TRUE (Access::dragPad (e).isVisible());
}

// A failed render is not retried by the timer; RECYCLE clears the flag and the next tick tries again.
TEST (EditorCommands, AFailedRenderStaysFailedUntilRecycleRetries)
{
    PreparedEditor open;
    auto& e = open.editor;
    {
        // The override covers a single tick, so only the first render attempt fails for lack of a
        // folder.
        ScopedTemporaryFolder unwritable ("/dev/null/brewlinger"); // no folder can be made under a file, even by root
        open.tick();
    }
    // The failing tick still shows the progress text; the failure message appears on the tick
    // after it.
    EXPECT_EQ (statusOf (e), "CREATING WAV");
    open.tick();
    EXPECT_EQ (statusOf (e), "RECYCLE RENDER FAILED");
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Captured);

    // The temporary folder is usable again by now, so a retry would succeed and move the state to
    // Previewing. Staying in Captured shows that no retry took place.
    open.tick();
    open.tick();
    EXPECT_EQ (statusOf (e), "RECYCLE RENDER FAILED");
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Captured);

    // Clears the render flag, which lets the next tick render the bar that is still captured.
    press (recycleButton (e));
    EXPECT_EQ (statusOf (e), "RECYCLE ARMED - PLAY");
    open.tick();
    EXPECT_EQ (statusOf (e), "RECYCLE ARMED - PLAY"); // held while the bar renders again
    EXPECT_EQ (open.processor.getCaptureState(), CaptureState::Previewing);
}

TEST (EditorCommands, XyLiveOpensThePadInACallOutAndClosesItWithTheEditor)
{
    OpenEditor open;
    auto& e = open.editor;
    press (Access::xyLiveButton (e));
    EXPECT_EQ (statusOf (e), "XY LIVE - SPACE / ECHO / MOTION / CHAOS");

    auto* box = Access::xyLiveBox (e);
    auto* pad = Access::xyLivePad (e);
    ASSERT_NE (box, nullptr);
    ASSERT_NE (pad, nullptr);
    // The call-out is a child of the editor, not a separate desktop window.
    EXPECT_EQ (box->getParentComponent(), &e);
    EXPECT_TRUE (box->isParentOf (pad));
    EXPECT_EQ (pad->getWidth(), 320);
    EXPECT_EQ (pad->getHeight(), 320);

    // Closing the window in the middle of a drag ends the gestures at once: the box itself is
    // deleted later by JUCE, perhaps after the processor.
    auto& echo = *open.processor.getParameterTree().getParameter ("echo");
    // Counts the begin and end gesture calls on the echo parameter. It is declared after the
    // processor's owner, so it goes away before the parameter it watches.
    GestureCounter gestures (echo);
    // Starts a drag with no matching mouse-up, so nothing but the closing of the editor can end
    // the gesture.
    pad->mouseDown (mouseEventAt (*pad, 100.0f, 100.0f, { 100.0f, 100.0f }));
    // Destroys the editor, so the reference e must not be used from here on.
    open.base.reset();
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // Gives the delayed deletion of the box time to run. The count must stay at 1, because a
    // second end would leave the host with unbalanced gestures.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (gestures.ends, 1);
}
