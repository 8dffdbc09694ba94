// The app's window, built into the test, on a JACK server of the test's own: its transport
// drives the step clock at the tempo set, RECYCLE completes and its bar outlives a re-patch, the
// input is live without a click, the settings keep the transport, and a JACK timebase master
// leads when its transport rolls.

#include "JackTestSupport.h"

#include "editor/EditorTestAccess.h"
#include "editor/ScreenshotFolder.h"
#include "Standalone/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <array>
#include <atomic>

using namespace brewlinger::testing;
using brewlinger::StandalonePlayHead;
using brewlinger::StandaloneWindow;
using Clock = StandalonePlayHead::Clock;

namespace
{
constexpr int stepsPerBar = 16;

// Runs the app's message loop (its timers, the editor's included) while waiting.
template <typename Condition>
bool pumpUntil (Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return condition();
}

void pumpFor (std::chrono::milliseconds time)
{
    pumpUntil ([] { return false; }, time);
}

// The server, a client playing hits, and the app's window on its first run on that server.
struct AppOnJack
{
    AppOnJack()
    {
        if (! server.started() || ! waitFor ([&] { return hits.open(); }, 10s))
            return;
        open();
        serverUp = pumpUntil ([&] { return hits.appPortsOffered(); }, 20s) && pumpUntil ([&] { return hits.connectThrough (appClient); }, 5s);
    }

    // On the desktop, as the app shows it: an editor nobody can see only counts its ticks.
    void open()
    {
        window = std::make_unique<StandaloneWindow> ("Brewlinger", settings, "system");
        window->setVisible (true);
    }

    BrewlingerAudioProcessor& processor() { return dynamic_cast<BrewlingerAudioProcessor&> (*window->getAudioProcessor()); }
    BrewlingerAudioProcessorEditor& editor() { return EditorTestAccess::editor (*window->getContent()->getEditor()); }
    brewlinger::TransportBar& bar() { return window->getContent()->getTransportBar(); }

    int editorPlayingStep()
    {
        for (int i = 0; i < stepsPerBar; ++i)
            if (EditorTestAccess::stepButton (editor(), i).isCurrentStep)
                return i;
        return -1;
    }

    DummyJackServer server;
    HitsClient hits;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    std::unique_ptr<StandaloneWindow> window;
    bool serverUp = false;
};

// A turn of the processor's published step to 1: when, in seconds of the clock the app follows,
// and how much of that clock the app had missed by then: the cycles a loaded server could not
// run the app in while a JACK transport rolled on. (The app's own transport moves only when the
// app runs, so with it nothing is missed.)
struct StepOneTurn
{
    double seconds, missedSeconds;
};

// Follows the stream the app plays: a device callback of the test's, added after the app's own,
// counts the samples of every block the app played and notes when the processor's published step
// turned to 1, in seconds of the clock the app follows: the samples it played for its own
// transport, or a JACK transport's frames. Those are what the step clock must keep to, however
// late a loaded machine runs the message thread.
class AppStream : public juce::AudioIODeviceCallback
{
public:
    AppStream (StandaloneWindow& w, const BrewlingerAudioProcessor& p, const TimebaseMaster* jackClock = nullptr)
        : window (w), processor (p), master (jackClock)
    {
        window.getDeviceManager().addAudioCallback (this);
    }
    ~AppStream() override { window.getDeviceManager().removeAudioCallback (this); }

    double seconds() const { return (double) samples.load() / jackSampleRate; }
    std::vector<StepOneTurn> stepOneTurns() const { return { turnTimes.begin(), turnTimes.begin() + std::min (turns.load(), maxTurns) }; }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::fill (outputs[c], outputs[c] + numSamples, 0.0f);
        const double now = master != nullptr ? master->transportSeconds() : seconds();
        if (master != nullptr && lastBlockEnd >= 0.0)
            missed += std::max (0.0, now - lastBlockEnd);
        lastBlockEnd = now + (double) numSamples / jackSampleRate;

        // The step of the stream's first block is where it came in, not a turn: a stream that
        // starts inside step 1 (just after the transport started, or late on a loaded machine)
        // would otherwise begin its first bar wherever it started.
        const int step = processor.getCurrentStep();
        const int n = turns.load();
        if (step == 0 && lastStep != 0 && lastStep != noStepSeen && n < maxTurns)
        {
            turnTimes[(size_t) n] = { now, missed };
            turns.store (n + 1);
        }
        lastStep = step;
        samples += numSamples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    static constexpr int maxTurns = 64, noStepSeen = -1;
    StandaloneWindow& window;
    const BrewlingerAudioProcessor& processor;
    const TimebaseMaster* master;
    std::atomic<long> samples { 0 };
    double lastBlockEnd = -1.0, missed = 0.0;
    std::array<StepOneTurn, maxTurns> turnTimes {};
    std::atomic<int> turns { 0 };
    int lastStep = noStepSeen;
};

// A bar as measured, and how much longer or shorter than its length it may have come out because
// the app missed cycles: a turn noted late lengthens the bar before it and shortens the one after.
struct MeasuredBar
{
    double length, missedAround;
};

std::vector<MeasuredBar> barsBetween (const std::vector<StepOneTurn>& turns)
{
    std::vector<MeasuredBar> bars;
    for (size_t i = 1; i < turns.size(); ++i)
        bars.push_back ({ turns[i].seconds - turns[i - 1].seconds, turns[i].missedSeconds - (i >= 2 ? turns[i - 2].missedSeconds : 0.0) });
    return bars;
}

std::vector<MeasuredBar> barsBetween (const std::vector<double>& starts)
{
    std::vector<MeasuredBar> bars;
    for (size_t i = 1; i < starts.size(); ++i)
        bars.push_back ({ starts[i] - starts[i - 1], 0.0 });
    return bars;
}

// The bars as the processor's published step (after each block, on the audio thread) and the
// editor's playing step (polled on the message thread, where it lives) measured them, in seconds
// of the app's stream.
struct WatchedBars
{
    std::vector<MeasuredBar> processor, editor;
    double missedSeconds = 0.0;
};

WatchedBars watchBars (AppOnJack& app, size_t bars, const TimebaseMaster* jackClock = nullptr)
{
    AppStream stream (*app.window, app.processor(), jackClock);
    std::vector<double> editorStarts;
    int lastEditorStep = app.editorPlayingStep();
    pumpUntil (
        [&] {
            const int e = app.editorPlayingStep();
            if (e == 0 && lastEditorStep != 0)
                editorStarts.push_back (jackClock != nullptr ? jackClock->transportSeconds() : stream.seconds());
            lastEditorStep = e;
            return stream.stepOneTurns().size() > bars && editorStarts.size() > bars;
        },
        30s);
    const auto turns = stream.stepOneTurns();
    return { barsBetween (turns), barsBetween (editorStarts), turns.empty() ? 0.0 : turns.back().missedSeconds };
}

// Each bar within its lateness bound of its length, and the bars together within a closer share
// of theirs; both widened by whatever the app missed around them. The processor's turns are noted
// within a block; the editor's within its timer's tick and however late a loaded machine runs the
// message thread.
struct Lateness
{
    double perBar, overall;
};
constexpr Lateness inTheCycle { 0.03, 0.005 }, onTheMessageThread { 0.5, 0.04 };

void expectBarsLast (const std::vector<MeasuredBar>& bars, double seconds, Lateness lateness, const char* who)
{
    ASSERT_GE (bars.size(), 2u) << who << " did not turn to step 1 bar after bar";
    double total = 0.0, missed = 0.0;
    for (size_t i = 0; i < bars.size(); ++i)
    {
        EXPECT_NEAR (bars[i].length, seconds, lateness.perBar + bars[i].missedAround) << who << ", bar " << i + 1;
        total += bars[i].length;
        missed = std::max (missed, bars[i].missedAround);
    }
    const auto count = (double) bars.size();
    const auto mean = total / count;
    EXPECT_NEAR (mean, seconds, seconds * lateness.overall + 2.0 * missed / count) << who << ", over " << bars.size() << " bars";
    std::printf ("%s: %zu bars of %.4f s on average (%.2f BPM)\n", who, bars.size(), mean, 4 * 60.0 / mean);
}

void expectBarsOf (AppOnJack& app, double barSeconds, const TimebaseMaster* jackClock = nullptr)
{
    const auto bars = watchBars (app, 3, jackClock);
    std::printf ("the app missed %.3f s of the transport while it was watched\n", bars.missedSeconds);
    expectBarsLast (bars.processor, barSeconds, inTheCycle, "the processor's published step");
    expectBarsLast (bars.editor, barSeconds, onTheMessageThread, "the editor's playing step");
}

// The window as the user sees it at the smallest, default and largest sizes, for a look by eye.
void writeScreenshots (AppOnJack& app, const char* name)
{
    const auto folder = screenshotFolder();
    if (! folder.has_value())
        return;
    auto& content = *app.window->getContent();
    for (const auto [w, h] : { std::pair { 800, 600 }, std::pair { 1000, 750 }, std::pair { 1400, 1050 } })
    {
        content.getEditor()->setSize (w, h);
        app.bar().refresh();
        pumpFor (100ms);
        writePng (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f),
                  folder->getChildFile (juce::String (name) + "-" + juce::String (w) + "x" + juce::String (h) + ".png"));
    }
}

// The app's window needs a display: ctest runs these under a virtual one (make test does); run
// bare, without one, they say so instead of failing inside the windowing system.
class StandaloneJackTransport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display: run under xvfb-run, as make test does";
    }
};
} // namespace

TEST_F (StandaloneJackTransport, FirstRunHearsItsInputPlaysAt90BpmRecyclesAndKeepsTheTransport)
{
    AppOnJack app;
    ASSERT_TRUE (app.serverUp) << "the JACK server or the app's ports did not come up";
    ASSERT_TRUE (app.window->isDeviceJack());

    // On JACK the input is live from the start: no banner, hits come back processed.
    pumpFor (300ms);
    EXPECT_FALSE (app.window->getContent()->getBanner().isVisible());
    EXPECT_FALSE (app.window->isInputMuted());
    const auto heardBefore = app.hits.framesHeard(), audibleBefore = app.hits.framesAudible();
    ASSERT_TRUE (pumpUntil ([&] { return app.hits.framesHeard() - heardBefore > jackSampleRate; }, 30s));
    EXPECT_GT (app.hits.framesAudible() - audibleBefore, jackSampleRate / 8) << "the app's input seems muted";
    EXPECT_TRUE (app.hits.allFinite());

    // Stood still until play (JUCE's player alone would keep it there for ever), on JACK's
    // stopped transport; play hands the clock to the app's own transport.
    EXPECT_EQ (app.window->getPlayHead().currentReading().clock, Clock::jackFrames);
    app.bar().getTempoSlider().setValue (90.0, juce::sendNotificationSync);
    app.bar().getPlayButton().onClick();
    EXPECT_TRUE (app.window->getTransport().isPlaying());
    EXPECT_EQ (app.window->getPlayHead().currentReading().clock, Clock::app);

    constexpr double barSeconds = 4 * 60.0 / 90.0;
    expectBarsOf (app, barSeconds);
    EXPECT_NEAR (app.processor().getTempo(), 90.0f, 1.0e-3f);

    // RECYCLE waits for step 1, captures a bar and previews it (the editor's own timer renders
    // it, in the app's loop): within three bars.
    ASSERT_TRUE (EditorTestAccess::recycleButton (app.editor()).onClick != nullptr);
    {
        const AppStream stream (*app.window, app.processor());
        EditorTestAccess::recycleButton (app.editor()).onClick();
        ASSERT_TRUE (pumpUntil ([&] { return app.processor().getCaptureState() == CaptureState::Previewing; }, 20s))
            << "capture state " << (int) app.processor().getCaptureState();
        EXPECT_LT (stream.seconds(), 3 * barSeconds);
    }

    // A re-patch restarts JUCE's JACK device (and prepares the processor again): the rebuilt bar
    // plays on, its file stays, and the tube and the status line both say so.
    const auto rendered = app.processor().getPreviewFile();
    ASSERT_TRUE (app.hits.unplugFirstInput (appClient));
    const auto heardAtRepatch = app.hits.framesHeard();
    ASSERT_TRUE (pumpUntil ([&] { return app.hits.framesHeard() - heardAtRepatch > jackSampleRate; }, 20s));
    pumpFor (300ms);
    EXPECT_EQ (app.processor().getCaptureState(), CaptureState::Previewing);
    EXPECT_EQ (app.processor().getPreviewFile(), rendered);
    EXPECT_TRUE (rendered.existsAsFile());
    EXPECT_TRUE (EditorTestAccess::tubeLooksReady (app.editor()));
    EXPECT_EQ (EditorTestAccess::statusLabel (app.editor()).getText(), "PREVIEWING - DRAG OR SAVE");

    // A restart with the same settings plays on at the same tempo.
    const auto preview = app.processor().getPreviewFile();
    app.window = nullptr;
    preview.deleteFile();
    app.open();
    EXPECT_DOUBLE_EQ (app.window->getTransport().getTempo(), 90.0);
    EXPECT_TRUE (app.window->getTransport().isPlaying());
}

TEST_F (StandaloneJackTransport, FollowsATimebaseMasterThroughStartTempoLocateAndStop)
{
    AppOnJack app;
    ASSERT_TRUE (app.serverUp) << "the JACK server or the app's ports did not come up";
    TimebaseMaster master;
    ASSERT_TRUE (master.open (132.0));

    // The app's own transport plays until JACK's rolls; then JACK leads and the app's stops.
    app.bar().getPlayButton().onClick();
    ASSERT_TRUE (pumpUntil ([&] { return app.window->getPlayHead().currentReading().clock == Clock::app
                                         && app.processor().getCurrentStep() > 0; },
                            5s));
    master.start();
    ASSERT_TRUE (pumpUntil ([&] { return app.window->getPlayHead().currentReading().clock == Clock::jackTimebase; }, 5s));
    EXPECT_TRUE (pumpUntil ([&] { return ! app.window->getTransport().isPlaying(); }, 2s)) << "the app's own transport kept playing";
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (app.processor().getTempo() - 132.0f) < 1.0e-3f; }, 2s));
    // One truth on screen: JACK leads at its master's tempo, the tempo box shows that tempo and
    // stands aside, and PLAY says that it cannot stop JACK (nor can the space bar).
    app.window->getTransport().setTempo (95.2);
    app.bar().refresh();
    EXPECT_EQ (app.bar().getClockLabel().getText(), "JACK LEADS AT 132.0 BPM - STOP IT IN JACK");
    EXPECT_EQ (app.bar().getPlayButton().getButtonText(), "JACK");
    EXPECT_FALSE (app.bar().getPlayButton().isEnabled());
    EXPECT_TRUE (app.bar().getPlayButton().getTooltip().contains ("stop it where it was started"));
    EXPECT_DOUBLE_EQ (app.bar().getTempoSlider().getValue(), 132.0);
    EXPECT_FALSE (app.bar().getTempoSlider().isEnabled());
    EXPECT_TRUE (app.bar().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), nullptr));
    EXPECT_TRUE (master.rolling());
    writeScreenshots (app, "standalone-jack-master");

    constexpr double barSeconds = 4 * 60.0 / 132.0;
    expectBarsOf (app, barSeconds, &master);

    // A relocation while rolling, to bar 11, beat 3: the song position jumps there and the step
    // clock with it (step 9, index 8, and on).
    const auto ppqNow = [&] { return app.window->getPlayHead().currentReading().position.getPpqPosition().orFallback (0.0); };
    master.locateToQuarter (42.0);
    ASSERT_TRUE (pumpUntil ([&] { return ppqNow() >= 42.0 && ppqNow() < 42.5; }, 2s)) << ppqNow();
    pumpFor (20ms);
    EXPECT_GE (app.processor().getCurrentStep(), 8);
    EXPECT_LE (app.processor().getCurrentStep(), 11);

    // A new tempo from the master.
    master.setTempo (100.0);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (app.processor().getTempo() - 100.0f) < 1.0e-3f; }, 2s));

    // Stop: the processor stops with it and its step stands; a relocation while stopped moves
    // the reported position there.
    master.stop();
    ASSERT_TRUE (pumpUntil ([&] { return ! app.window->getPlayHead().currentReading().position.getIsPlaying(); }, 2s));
    EXPECT_FALSE (app.window->getTransport().isPlaying());
    app.bar().refresh();
    EXPECT_EQ (app.bar().getPlayButton().getButtonText(), "PLAY");
    EXPECT_TRUE (app.bar().getPlayButton().isEnabled());
    EXPECT_EQ (app.bar().getClockLabel().getText(), "APP CLOCK");
    EXPECT_DOUBLE_EQ (app.bar().getTempoSlider().getValue(), 95.2);
    EXPECT_TRUE (app.bar().getTempoSlider().isEnabled());
    master.locateToQuarter (6.0);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (ppqNow() - 6.0) < 1.0e-6; }, 2s)) << ppqNow();
    const int standing = app.processor().getCurrentStep();
    pumpFor (500ms);
    EXPECT_EQ (app.processor().getCurrentStep(), standing) << "the step moved while JACK's transport stood";
}
