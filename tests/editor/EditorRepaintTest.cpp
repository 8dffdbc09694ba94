#include "EditorTestSupport.h"
#include "WindowOnScreen.h"

#include <gtest/gtest.h>

// The open window paints only what changed since the last tick, and nothing while nobody can see
// it. The editor sits in a host's window on the (virtual) desktop, and every area it or a child
// asks to have painted is recorded.
using Access = EditorTestAccess;
using Start = PreparedEditor::Start;
using namespace brewlinger::testing;

namespace
{
constexpr int blockSize = 512;

void timerTicks (BrewlingerAudioProcessorEditor& e, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        Access::timerTick (e);
}

// An idle processor whose host's transport runs, its editor in a window on the desktop.
struct PlayingInAWindow
{
    PlayingInAWindow()
    {
        playHead.startTransport (120.0, open.processor.getSampleRateInUse());
        open.processor.setPlayHead (&playHead);
    }
    ~PlayingInAWindow() { open.processor.setPlayHead (nullptr); }

    PreparedEditor open { PreparedEditor::Start::idle };
    ScriptedPlayHead playHead;
    HostWindow host { open.editor };
};

// Plays until the processor's playing step moves on; returns the step it left.
int playUntilTheStepMoves (PreparedEditor& open, ScriptedPlayHead& playHead)
{
    const int left = open.processor.getCurrentStep();
    for (int block = 0; block < 100 && open.processor.getCurrentStep() == left; ++block)
        playBlocks (open.processor, &playHead, 1, blockSize);
    return left;
}

juce::Rectangle<int> cellOf (BrewlingerAudioProcessorEditor& e, int step)
{
    return step < 0 ? juce::Rectangle<int>() : Access::stepButton (e, step).getBounds();
}

juce::String listOf (const std::vector<juce::Rectangle<int>>& areas)
{
    juce::StringArray texts;
    for (auto& a : areas)
        texts.add (a.toString());
    return texts.joinIntoString ("; ");
}
} // namespace

TEST (EditorPaintsOnlyWhatChanged, ATickWithNothingChangedRepaintsNothing)
{
    for (const auto start : { Start::idle, Start::captured })
    {
        SCOPED_TRACE (start == Start::idle ? "idle" : "previewing a recycled bar");
        PreparedEditor open (start);
        if (start == Start::captured)
            open.startPreviewing();
        HostWindow host (open.editor);
        Access::timerTick (open.editor); // whatever the window has not shown yet
        HostWindow::settle();

        auto& recorder = RepaintRecorder::attachTo (open.editor);
        timerTicks (open.editor, 30);
        EXPECT_TRUE (recorder.areas.empty()) << listOf (recorder.areas);

        // The real timer over the real message loop, for about ten ticks.
        HostWindow::settle (10 * BrewlingerAudioProcessorEditor::timerPeriodMs);
        EXPECT_TRUE (recorder.areas.empty()) << listOf (recorder.areas);
    }
}

TEST (EditorPaintsOnlyWhatChanged, ThePlayingStepRepaintsOnlyTheCellsItLeftAndEntered)
{
    PlayingInAWindow playing;
    auto& open = playing.open;
    auto& e = open.editor;
    auto& playHead = playing.playHead;
    playUntilTheStepMoves (open, playHead);
    Access::timerTick (e);
    auto& recorder = RepaintRecorder::attachTo (e);

    for (int moves = 0; moves < 4; ++moves)
    {
        const int left = playUntilTheStepMoves (open, playHead);
        const int entered = open.processor.getCurrentStep();
        ASSERT_NE (left, entered);
        recorder.clear();
        Access::timerTick (e);

        EXPECT_FALSE (recorder.areas.empty());
        for (auto& area : recorder.areas)
            EXPECT_TRUE (cellOf (e, left).contains (area) || cellOf (e, entered).contains (area))
                << area.toString() << " from step " << left + 1 << " to " << entered + 1;

        // Until the step moves again, there is nothing to paint.
        recorder.clear();
        Access::timerTick (e);
        EXPECT_TRUE (recorder.areas.empty()) << listOf (recorder.areas);
    }
}

// Nobody sees a hidden window: its timer wakes a few times a second instead of thirty, and wakes
// thirty times again as soon as the window shows.
TEST (EditorPaintsOnlyWhatChanged, AHiddenWindowsTimerSlowsDownUntilItShowsAgain)
{
    PlayingInAWindow playing;
    auto& e = playing.open.editor;
    const auto pumpUntil = [] (auto condition, int limitMs) { return HostWindow::settleUntil (condition, limitMs); };

    ASSERT_TRUE (pumpUntil ([&] { return ! e.isTickingSlowly(); }, 1000));
    playing.host.window.setVisible (false);
    EXPECT_TRUE (pumpUntil ([&] { return e.isTickingSlowly(); }, 2000)) << "the hidden window kept ticking thirty times a second";
    playing.host.window.setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return ! e.isTickingSlowly(); }, 2000)) << "the window shown again ticks slowly";
}

// A hidden window's tick neither animates nor follows anything; shown again, the window shows at
// once what it would show had it been seen all along.
TEST (EditorPaintsOnlyWhatChanged, AHiddenWindowDoesNoWorkAndCatchesUpWhenShown)
{
    PlayingInAWindow playing;
    auto& open = playing.open;
    auto& e = open.editor;
    auto& playHead = playing.playHead;
    auto& host = playing.host;
    auto& recorder = RepaintRecorder::attachTo (e);

    const auto hideAndTick = [&] (std::function<void()> hide) {
        hide();
        Access::randomiseButton (e).onClick();
        playUntilTheStepMoves (open, playHead);
        const int markedBefore = Access::stepButton (e, 0).isCurrentStep;
        recorder.clear();

        timerTicks (e, BrewlingerAudioProcessorEditor::messageHoldTicks + 10);
        EXPECT_TRUE (recorder.areas.empty()) << listOf (recorder.areas);
        EXPECT_EQ (Access::flashFrames (e)[0], 60) << "the flash ran while nobody could see it";
        EXPECT_EQ (Access::stepButton (e, 0).isCurrentStep, markedBefore);
    };
    const auto isCaughtUp = [&] {
        EXPECT_EQ (Access::flashFrames (e)[0], 0);
        const int playing = open.processor.getCurrentStep();
        for (int i = 0; i < brewlinger::numSteps; ++i)
            EXPECT_EQ (Access::stepButton (e, i).isCurrentStep, i == playing) << "step " << i + 1;
    };

    // The host hides its window (or it is minimised): the next tick catches up.
    hideAndTick ([&] { host.window.setVisible (false); });
    host.window.setVisible (true);
    Access::timerTick (e);
    isCaughtUp();

    // The host hides the editor itself: it catches up as it is shown, before any tick.
    hideAndTick ([&] { e.setVisible (false); });
    e.setVisible (true);
    isCaughtUp();

    // The host takes the view away and puts it back later.
    hideAndTick ([&] { host.window.clearContentComponent(); });
    host.window.setContentNonOwned (&e, true);
    isCaughtUp();

}
