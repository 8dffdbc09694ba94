// The app's window, built into the test, on a JACK server of the test's own: its transport
// drives the step clock at the tempo set, RECYCLE completes, the input is live without a click,
// the settings keep the transport, and a JACK timebase master leads when its transport rolls.

#include "JackTestSupport.h"

#include "StandaloneWindow.h"
#include "editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <optional>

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
        serverUp = pumpUntil ([&] { return hits.appPortsOffered(); }, 20s) && hits.connectThrough (appClient);
    }

    void open() { window = std::make_unique<StandaloneWindow> ("Brewlinger", settings, "system", false); }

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

// The seconds between successive turns to step 1 while watching for `length`.
struct BarTimes
{
    std::vector<double> processor, editor;
};

BarTimes watchBarStarts (AppOnJack& app, std::chrono::milliseconds length)
{
    BarTimes times;
    int lastProcessorStep = app.processor().getCurrentStep(), lastEditorStep = app.editorPlayingStep();
    const auto start = std::chrono::steady_clock::now();
    pumpUntil (
        [&] {
            const double now = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            const int p = app.processor().getCurrentStep(), e = app.editorPlayingStep();
            if (p == 0 && lastProcessorStep != 0)
                times.processor.push_back (now);
            if (e == 0 && lastEditorStep != 0)
                times.editor.push_back (now);
            lastProcessorStep = p;
            lastEditorStep = e;
            return false;
        },
        length);
    return times;
}

void expectBarsLast (const std::vector<double>& starts, double seconds, double tolerance, const char* who)
{
    ASSERT_GE (starts.size(), 3u) << who << " did not turn to step 1 bar after bar";
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR (starts[i] - starts[i - 1], seconds, tolerance) << who << ", bar " << i;
}
} // namespace

TEST (StandaloneJackTransport, FirstRunHearsItsInputPlaysAt90BpmRecyclesAndKeepsTheTransport)
{
    AppOnJack app;
    ASSERT_TRUE (app.serverUp) << "the JACK server or the app's ports did not come up";
    ASSERT_TRUE (app.window->isDeviceJack());

    // On JACK the input is live from the start: no banner, hits come back processed.
    pumpFor (300ms);
    EXPECT_FALSE (app.window->getContent()->getBanner().isVisible());
    EXPECT_FALSE (app.window->isInputMuted());
    const auto heardBefore = app.hits.framesHeard(), audibleBefore = app.hits.framesAudible();
    ASSERT_TRUE (pumpUntil ([&] { return app.hits.framesHeard() - heardBefore > jackSampleRate; }, 10s));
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
    const auto bars = watchBarStarts (app, std::chrono::milliseconds ((int) (4.2 * barSeconds * 1000)));
    expectBarsLast (bars.processor, barSeconds, 0.12, "the processor's published step");
    expectBarsLast (bars.editor, barSeconds, 0.15, "the editor's playing step");
    EXPECT_NEAR (app.processor().getTempo(), 90.0f, 1.0e-3f);

    // RECYCLE waits for step 1, captures a bar and previews it (the editor's own timer renders
    // it, in the app's loop): within three bars.
    ASSERT_TRUE (EditorTestAccess::recycleButton (app.editor()).onClick != nullptr);
    EditorTestAccess::recycleButton (app.editor()).onClick();
    EXPECT_TRUE (pumpUntil ([&] { return app.processor().getCaptureState() == CaptureState::Previewing; },
                            std::chrono::milliseconds ((int) (3 * barSeconds * 1000))))
        << "capture state " << (int) app.processor().getCaptureState();

    // A restart with the same settings plays on at the same tempo.
    const auto preview = app.processor().getPreviewFile();
    app.window = nullptr;
    preview.deleteFile();
    app.open();
    EXPECT_DOUBLE_EQ (app.window->getTransport().getTempo(), 90.0);
    EXPECT_TRUE (app.window->getTransport().isPlaying());
}

TEST (StandaloneJackTransport, FollowsATimebaseMasterThroughStartTempoLocateAndStop)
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
    app.bar().refresh();
    EXPECT_EQ (app.bar().getClockLabel().getText(), "JACK CLOCK 132.0 BPM");
    EXPECT_EQ (app.bar().getPlayButton().getButtonText(), "STOP");

    constexpr double barSeconds = 4 * 60.0 / 132.0;
    const auto bars = watchBarStarts (app, std::chrono::milliseconds ((int) (3.5 * barSeconds * 1000)));
    expectBarsLast (bars.processor, barSeconds, 0.12, "the processor's published step");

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
    master.locateToQuarter (6.0);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (ppqNow() - 6.0) < 1.0e-6; }, 2s)) << ppqNow();
    const int standing = app.processor().getCurrentStep();
    pumpFor (500ms);
    EXPECT_EQ (app.processor().getCurrentStep(), standing) << "the step moved while JACK's transport stood";
}
