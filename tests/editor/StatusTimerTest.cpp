/*
 * Drives the editor's timer by hand and reads what each tick does to the status label, the drag
 * pad, the button flashes, the shake and the playing step's mark. The label has two sources, a
 * command's message and the capture state's own text, and most of the tests are about which of
 * them shows: the message holds for a while, then the state takes over. No real time passes, so
 * durations are counted in ticks, and where the transport matters the test plays audio blocks
 * between them.
 */
#include "Editor/EditorLayout.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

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

// getBounds leaves a component's transform out and getBoundsInParent includes it, so together with
// the identity check this tells a button that is truly at rest from one that is only drawn
// elsewhere. The layout is computed from the editor's present size, so the answer stays right
// after a resize.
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

TEST (EditorStatusTimer, AnArmedCaptureHidesThePadAtOnceAndShowsWaitingOnceTheMessageWasRead)
{
    PreparedEditor open (Start::idle);
    auto& e = open.editor;
    // Shown by hand, so that there is something for the tick to hide. The pad goes on that first
    // tick, while the message is still holding the label.
    Access::dragPad (e).setVisible (true);

    Access::shuffleButton (e).onClick();
    EXPECT_EQ (statusOf (e), "SHUFFLE ARMED - PLAY");
    open.tick();
    EXPECT_EQ (statusOf (e), "SHUFFLE ARMED - PLAY");
    EXPECT_FALSE (Access::dragPad (e).isVisible());
    Access::tickPastMessageHold (e);
    EXPECT_EQ (statusOf (e), "WAITING FOR STEP 1");
}

// An invitation to play is no use while the transport plays: one made while it stood gives way
// to the capture's own state as soon as the steps move, and one made while it plays never shows.
TEST (EditorStatusTimer, AnInvitationToPlayGivesWayOnceTheTransportPlays)
{
    PreparedEditor open (Start::idle);
    auto& e = open.editor;
    auto& processor = open.processor;
    const double rate = processor.getSampleRateInUse();
    // One block is as long as one timer period, so audio and timer advance together as they would
    // in a host.
    const int samplesPerTick = juce::roundToInt (rate * brewlinger::EditorSection::tickPeriodMs / 1000.0);
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, rate);
    const auto playTicks = [&] (int ticks) {
        processor.setPlayHead (&playHead);
        for (int i = 0; i < ticks; ++i)
        {
            playBlocks (processor, &playHead, 1, samplesPerTick);
            open.tick();
        }
        // The processor keeps only a pointer to the play head, which is destroyed before it at the
        // end of the test. Every playing stretch therefore ends by taking the play head away.
        processor.setPlayHead (nullptr);
    };

    Access::recycleButton (e).onClick();
    // Five ticks with the transport standing leave the invitation in place, so it is the playing,
    // not the time, that removes it below.
    tickTimes (e, 5);
    EXPECT_EQ (statusOf (e), "RECYCLE ARMED - PLAY");
    playTicks (6); // a fifth of a second at 120 BPM: a step and a half
    // Either state's text will do, as the point is only that the invitation has gone before its
    // usual hold is over.
    EXPECT_TRUE (statusOf (e) == "WAITING FOR STEP 1" || statusOf (e) == "CAPTURING ORIGINAL LOOP") << statusOf (e);

    Access::shuffleButton (e).onClick();
    ASSERT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
    // No tick comes between the click and this check: the command itself must choose the waiting
    // text, as the last block was a playing one.
    EXPECT_EQ (statusOf (e), "WAITING FOR STEP 1");
}

// A command's message stays readable for at least two seconds (an error longer) before the
// capture state's text comes back, whatever the capture does meanwhile.
TEST (EditorStatusTimer, CommandMessagesStayReadableWhileACaptureWaitsOrABarPreviews)
{
    using Editor = BrewlingerAudioProcessorEditor;
    using Run = std::function<void (Editor&, ScriptedFileChooser&, const juce::File&)>;
    // One row of the table: how to give the command, and the message it must leave in each of the
    // two situations.
    struct Command
    {
        const char* name;
        Run run;
        const char* whileWaiting; // nullptr: the command is not offered then
        const char* whilePreviewing;
    };
    // Takes a plain function pointer, so the lambdas in the table may capture nothing. The cast
    // throws if the component is not a button.
    const auto press = [] (juce::Component& (*of) (Editor&)) {
        return Run ([of] (Editor& e, ScriptedFileChooser&, const juce::File&) { dynamic_cast<juce::Button&> (of (e)).onClick(); });
    };
    // The click comes first because it makes the request that the scripted chooser then answers
    // with a file in the scratch folder.
    const auto choose = [] (juce::Button& (*of) (Editor&), const char* name) {
        return Run ([of, name] (Editor& e, ScriptedFileChooser& chooser, const juce::File& folder) {
            of (e).onClick();
            chooser.answer (folder.getChildFile (name));
        });
    };
    const Command commands[] = {
        { "SAVE", choose ([] (Editor& e) -> juce::Button& { return Access::saveButton (e); }, "a.brewlinger"), "PRESET SAVED", "PRESET SAVED" },
        { "failed SAVE", choose ([] (Editor& e) -> juce::Button& { return Access::saveButton (e); }, "missing/a.brewlinger"),
          "SAVE FAILED - FOLDER DOES NOT EXIST", "SAVE FAILED - FOLDER DOES NOT EXIST" },
        { "LOAD", [] (Editor& e, ScriptedFileChooser& chooser, const juce::File& folder) {
              // Saves first so that there is a preset to load. The load's message must then
              // replace the save's, which is still being held.
              Access::saveButton (e).onClick();
              chooser.answer (folder.getChildFile ("b.brewlinger"));
              Access::loadButton (e).onClick();
              chooser.answer (folder.getChildFile ("b.brewlinger"));
          }, "PRESET LOADED", "PRESET LOADED" },
        { "export", [] (Editor& e, ScriptedFileChooser& chooser, const juce::File& folder) {
              Access::dragPad (e).onClick();
              chooser.answer (folder.getChildFile ("bar.wav"));
          }, nullptr, "RECYCLED WAV EXPORTED" },
        { "ROLL", press ([] (Editor& e) -> juce::Component& { return Access::randomiseButton (e); }), "NEW MUSICAL PATTERN", "NEW MUSICAL PATTERN" },
        { "SHUFFLE", press ([] (Editor& e) -> juce::Component& { return Access::shuffleButton (e); }), "SHUFFLE ARMED - PLAY",
          "EFFECT STEPS SHUFFLED - DRAG OR SAVE" },
        { "FLIP", press ([] (Editor& e) -> juce::Component& { return Access::flipButton (e); }), "FLIP ARMED - PLAY",
          "MUSICAL OPPOSITE - DRAG OR SAVE" },
        { "RECYCLE", press ([] (Editor& e) -> juce::Component& { return Access::recycleButton (e); }), "RECYCLE ARMED - PLAY",
          "RECYCLE ARMED - PLAY" },
        { "PREVIOUS", [] (Editor& e, ScriptedFileChooser&, const juce::File&) {
              // The ROLL leaves a message of its own, so PREVIOUS must replace one that is still
              // on hold.
              Access::randomiseButton (e).onClick();
              Access::previousButton (e).onClick();
          }, "PREVIOUS WAITS UNTIL THE CAPTURED BAR PLAYS", "PREVIOUS VARIATION - DRAG OR SAVE" },
    };

    for (const bool previewing : { false, true })
        for (const auto& c : commands)
        {
            const char* message = previewing ? c.whilePreviewing : c.whileWaiting;
            if (message == nullptr)
                continue;
            SCOPED_TRACE (juce::String (c.name) + (previewing ? " while a bar previews" : " while a capture waits"));
            // Each case gets a new editor, so no message, hold or capture state carries over from
            // the command before.
            PreparedEditor open (previewing ? Start::captured : Start::idle);
            auto& e = open.editor;
            if (previewing)
                open.startPreviewing();
            else
                open.processor.armCapture();
            auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);
            ScratchFolder scratch;

            c.run (e, chooser, scratch.folder);
            // This tick gives the capture state its first chance to write its own text; the
            // command's message must win.
            open.tick();
            EXPECT_EQ (statusOf (e), message);
            // The division rounds down, so this is at most 1.5 seconds of ticks and stays inside
            // the two seconds even with the tick above.
            tickTimes (e, 1500 / Editor::timerPeriodMs);
            EXPECT_EQ (statusOf (e), message);
            Access::tickPastMessageHold (e);
            EXPECT_EQ (statusOf (e), previewing ? "PREVIEWING - DRAG OR SAVE" : "WAITING FOR STEP 1");
        }
}

TEST (EditorStatusTimer, RendersACapturedBarOnceAndShowsThePreviewOnTheNextTick)
{
    PreparedEditor open;
    auto& e = open.editor;
    EXPECT_FALSE (Access::dragPad (e).isVisible());

    // The label trails the state by one tick: the bar is rendered and the processor is already
    // previewing when this tick ends, but the label still says that the WAV is being created and
    // the pad appears only on the next.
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
    // The first entry belongs to ROLL and the second to SHUFFLE. Each starts at 60 and loses one a
    // tick, so 20 ticks leave 40 for ROLL while SHUFFLE is still full.
    EXPECT_EQ (Access::flashFrames (e)[0], 40);
    EXPECT_EQ (Access::flashFrames (e)[1], 60);

    tickTimes (e, 40);
    EXPECT_EQ (Access::flashFrames (e)[0], 0);
    EXPECT_EQ (Access::flashFrames (e)[1], 20);
    // Five ticks more than the 20 that are left: the count stops at zero and does not go negative.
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
    // About 39.15 pixels. Step 1 swings right by it and step 2 left by the same amount.
    const float expectedSwing = 1000.0f * 0.87f * 0.0625f * 0.72f;
    EXPECT_NEAR (first.getTranslationX(), expectedSwing, 1e-3f);
    EXPECT_NEAR (second.getTranslationX(), -expectedSwing, 1e-3f);

    // A second shuffle and a resize in the middle of the shake change nothing at its end.
    Access::shuffleButton (e).onClick();
    // The second shuffle starts the shake again: 5 and 15 ticks after it the buttons are still
    // away, and the 21st brings them home. The first shake alone would have ended 10 ticks after
    // the second click.
    tickTimes (e, 5);
    // The resize gives the buttons new places in mid-shake, and they must end at those, not at the
    // places they had when the shake began.
    e.setSize (1200, 900);
    tickTimes (e, 15);
    EXPECT_FALSE (stepButtonsAreWhereTheLayoutPutThem (e));
    tickTimes (e, 1);
    EXPECT_TRUE (stepButtonsAreWhereTheLayoutPutThem (e));
    // -1 means that no shake is running.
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
        // Read after the tick with no audio in between, so the step cannot have moved on since the
        // buttons were marked.
        const int playing = open.processor.getCurrentStep();
        for (int i = 0; i < brewlinger::numSteps; ++i)
            EXPECT_EQ (Access::stepButton (e, i).isCurrentStep, i == playing) << "step " << i + 1;
    }
    // The play head is destroyed before the processor, which must not be left pointing at it.
    open.processor.setPlayHead (nullptr);
}
