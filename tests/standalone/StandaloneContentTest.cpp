#include "Standalone/StandaloneContent.h"
#include "Standalone/StandaloneWindow.h"

#include "editor/EditorTestSupport.h"
#include "editor/ScreenshotFolder.h"
#include "Editor/PluginEditor.h"
#include "Plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace brewlinger;

namespace
{
// The app's furniture around a real editor, with no audio device: the transport, its play head
// (no JACK), and the mute setting as the app's player holds it.
struct Furniture
{
    explicit Furniture (bool inputMuted) : muted (inputMuted) {}

    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    StandaloneTransport transport;
    JackTransportReader noJack;
    StandalonePlayHead playHead { transport, noJack };
    juce::Value muted;
    StandaloneContent content { processor, transport, playHead, muted };
};
} // namespace

TEST (StandaloneContent, OnADirectDeviceTheBannerSaysHowToUnmuteAndOneClickUnmutesAndDismissesIt)
{
    Furniture app (true);
    auto& banner = app.content.getBanner();
    auto* editor = app.content.getEditor();
    ASSERT_NE (editor, nullptr);

    ASSERT_TRUE (banner.isVisible());
    EXPECT_TRUE (banner.getMessage().getText().contains ("UNMUTE INPUT"));
    EXPECT_EQ (banner.getUnmuteButton().getButtonText(), "UNMUTE INPUT");
    EXPECT_EQ (editor->getY(), TransportBar::height + InputMuteBanner::height);
    EXPECT_EQ (app.content.getHeight(), editor->getHeight() + TransportBar::height + InputMuteBanner::height);

    banner.getUnmuteButton().onClick();

    EXPECT_FALSE ((bool) app.muted.getValue());
    EXPECT_FALSE (banner.isVisible());
    EXPECT_EQ (editor->getY(), TransportBar::height);
    EXPECT_EQ (app.content.getHeight(), editor->getHeight() + TransportBar::height);
    EXPECT_EQ (app.content.getWidth(), editor->getWidth());

    // Muted again from the settings dialog: the banner comes back.
    app.muted.setValue (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (banner.isVisible());
}

// Without an audio device nothing plays or is heard: the banner says so, muted or not, and its
// button opens the audio settings; with a device back it says what the mute says, or goes.
TEST (StandaloneContent, WithNoAudioDeviceTheBannerSaysSoAndOpensTheSettings)
{
    for (const bool muted : { true, false })
    {
        SCOPED_TRACE (muted ? "input muted" : "input live");
        Furniture app (muted);
        int settingsOpened = 0;
        app.content.onChooseDevice = [&] { ++settingsOpened; };
        auto& banner = app.content.getBanner();

        app.content.setDeviceMissing (true);
        ASSERT_TRUE (banner.isVisible());
        EXPECT_TRUE (banner.getMessage().getText().startsWith ("No audio device")) << banner.getMessage().getText();
        EXPECT_EQ (banner.getUnmuteButton().getButtonText(), "AUDIO SETTINGS");
        EXPECT_EQ (app.content.getEditor()->getY(), TransportBar::height + InputMuteBanner::height);
        banner.getUnmuteButton().onClick();
        EXPECT_EQ (settingsOpened, 1);
        EXPECT_EQ ((bool) app.muted.getValue(), muted) << "the settings button leaves the mute alone";

        app.content.setDeviceMissing (false);
        EXPECT_EQ (banner.isVisible(), muted);
        if (muted)
            EXPECT_EQ (banner.getUnmuteButton().getButtonText(), "UNMUTE INPUT");
    }
}

TEST (StandaloneContent, TheTransportBarPlaysTypesTapsAndTellsWhichClockLeads)
{
    Furniture app (false);
    auto& bar = app.content.getTransportBar();
    EXPECT_FALSE (app.content.getBanner().isVisible());

    // Typed into the tempo box.
    auto& tempo = bar.getTempoSlider();
    tempo.setValue (tempo.getValueFromText ("90"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (app.transport.getTempo(), 90.0);
    tempo.setValue (tempo.getValueFromText ("1000 BPM"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (app.transport.getTempo(), StandaloneTransport::maxTempo);

    bar.tap (1.0);
    bar.tap (1.5);
    EXPECT_DOUBLE_EQ (app.transport.getTempo(), 120.0);
    EXPECT_DOUBLE_EQ (tempo.getValue(), 120.0);

    int changes = 0;
    bar.onTransportChanged = [&] { ++changes; };
    EXPECT_EQ (bar.getPlayButton().getButtonText(), "PLAY");
    EXPECT_TRUE (bar.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), nullptr));
    EXPECT_TRUE (app.transport.isPlaying());
    EXPECT_EQ (bar.getPlayButton().getButtonText(), "STOP");
    bar.getPlayButton().onClick();
    EXPECT_FALSE (app.transport.isPlaying());
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (bar.keyPressed (juce::KeyPress ('a'), nullptr));

    EXPECT_EQ (bar.getClockLabel().getText(), "APP CLOCK");
    EXPECT_EQ (bar.getPositionLabel().getText(), "BAR 1  BEAT 1");

    // How the other clocks and positions read.
    StandalonePlayHead::Reading jack { StandalonePlayHead::Clock::jackTimebase, {} };
    jack.position.setBpm (132.0);
    jack.position.setPpqPosition (9.5);
    jack.position.setPpqPositionOfLastBarStart (8.0);
    jack.position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    // A stopped JACK transport leads nothing: PLAY starts the app's clock, and the label says so.
    EXPECT_EQ (TransportBar::clockText (jack), "APP CLOCK");
    jack.position.setIsPlaying (true);
    EXPECT_EQ (TransportBar::clockText (jack), "JACK LEADS AT 132.0 BPM - STOP IT IN JACK");
    EXPECT_EQ (TransportBar::positionText (jack.position), "BAR 3  BEAT 2");
    jack.clock = StandalonePlayHead::Clock::jackFrames;
    EXPECT_EQ (TransportBar::clockText (jack), "JACK LEADS AT THE APP'S TEMPO - STOP IT IN JACK");
    jack.position.setIsPlaying (false);
    EXPECT_EQ (TransportBar::clockText (jack), "APP CLOCK");
}

// The bar follows the transport on the editor's clock, not a timer of its own: each tick the
// editor shows brings it up to date.
TEST (StandaloneContent, TheTransportBarFollowsOnTheEditorsTicks)
{
    Furniture app (false);
    auto& bar = app.content.getTransportBar();
    auto& editor = EditorTestAccess::editor (*app.content.getEditor());
    app.transport.setTempo (120.0);
    app.transport.setPlaying (true);
    app.transport.advance (48000 * 5, 48000.0); // ten beats: bar 3, beat 3
    EXPECT_EQ (bar.getPositionLabel().getText(), "BAR 1  BEAT 1");
    editor.tickAsSeen();
    EXPECT_EQ (bar.getPositionLabel().getText(), "BAR 3  BEAT 3");
    EXPECT_EQ (bar.getPlayButton().getButtonText(), "STOP");
}

// The tempo is nudged, not thrown: a drag moves it from where it stood by the distance dragged,
// finely, finer still with Shift, wherever the click lands; a double click types it, and text
// that is not a number changes nothing.
TEST (StandaloneContent, TheTempoDragsFromWhereItStoodAndTypesOnlyNumbers)
{
    Furniture app (false);
    auto& tempo = app.content.getTransportBar().getTempoSlider();
    tempo.setValue (120.0, juce::sendNotificationSync);
    const float y = (float) tempo.getHeight() / 2.0f;

    struct Drag
    {
        float fromX, toX, toY;
        bool fine;
        double tempo;
    };
    const Drag drags[] = {
        { 2.0f, 7.0f, y, false, 121.0 },                  // 5 pixels right at the far left: +1 BPM, no jump
        { 50.0f, 45.0f, y, false, 119.0 },                // 5 pixels left
        { 30.0f, 30.0f, y - 10.0f, false, 122.0 },        // 10 pixels up
        { 30.0f, 35.0f, y, true, 120.1 },                 // 5 pixels with Shift
        { 10.0f, 10.0f + 2000.0f, y, false, StandaloneTransport::maxTempo },
    };
    for (const auto& d : drags)
    {
        tempo.setValue (120.0, juce::sendNotificationSync);
        const juce::ModifierKeys mods (d.fine ? juce::ModifierKeys::shiftModifier : 0);
        const juce::Point<float> down (d.fromX, y);
        tempo.mouseDown (mouseEventAt (tempo, d.fromX, y, down, 1, mods));
        EXPECT_DOUBLE_EQ (tempo.getValue(), 120.0) << "a click alone moves nothing";
        tempo.mouseDrag (mouseEventAt (tempo, d.toX, d.toY, down, 1, mods));
        tempo.mouseUp (mouseEventAt (tempo, d.toX, d.toY, down, 1, mods));
        EXPECT_NEAR (app.transport.getTempo(), d.tempo, 1e-9) << d.fromX << " to " << d.toX << ", " << d.toY;
    }

    tempo.setValue (95.0, juce::sendNotificationSync);
    for (const auto* text : { "abc", "", "12x", "nan" })
        EXPECT_DOUBLE_EQ (tempo.getValueFromText (text), 95.0) << text;
    EXPECT_DOUBLE_EQ (tempo.getValueFromText ("140 bpm"), 140.0);

    tempo.mouseDoubleClick (mouseEventAt (tempo, 30.0f, y, { 30.0f, y }, 2));
    auto* box = dynamic_cast<juce::Label*> (tempo.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isBeingEdited());
    EXPECT_DOUBLE_EQ (app.transport.getTempo(), 95.0);
}

// In the app one tooltip window serves the transport and the editor; the editor adds none.
TEST (StandaloneContent, OneTooltipWindowServesTheTransportAndTheEditor)
{
    Furniture app (false);
    auto& tips = app.content.getTooltipWindow();
    auto& bar = app.content.getTransportBar();
    for (juce::Component* control : { (juce::Component*) &bar.getPlayButton(), (juce::Component*) &bar.getTapButton(),
                                      (juce::Component*) &bar.getTempoSlider() })
        EXPECT_TRUE (dynamic_cast<juce::TooltipClient&> (*control).getTooltip().isNotEmpty()) << control->getName();
    EXPECT_EQ (tips.getParentComponent(), &app.content);

    // A processor made by the app's wrapper knows it runs in the app.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    BrewlingerAudioProcessor appProcessor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    StandaloneContent appWindow (appProcessor, app.transport, app.playHead, app.muted);
    auto* editor = dynamic_cast<BrewlingerAudioProcessorEditor*> (appWindow.getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);
}

// Pictures of the app's furniture around the editor for a look by eye, written only when
// BREWLINGER_SHOTS names a folder.
TEST (StandaloneContent, ScreenshotsWithTheTransportBannersAndATooltip)
{
    const auto folder = screenshotFolder();
    if (! folder.has_value())
        GTEST_SKIP() << "set BREWLINGER_SHOTS to a folder to write the screenshots";

    enum class Look
    {
        playing,
        inputMuted,
        noDevice,
        tooltip
    };
    const std::pair<Look, const char*> looks[] = { { Look::playing, "standalone" },
                                                   { Look::inputMuted, "standalone-muted" },
                                                   { Look::noDevice, "standalone-no-device" },
                                                   { Look::tooltip, "standalone-tooltip" } };
    for (const auto [w, h] : { std::pair { 800, 600 }, std::pair { 1000, 750 }, std::pair { 1400, 1050 } })
    {
        for (const auto& [look, name] : looks)
        {
            Furniture app (look == Look::inputMuted);
            app.transport.setTempo (92.5);
            app.transport.setPlaying (look != Look::noDevice);
            app.content.setDeviceMissing (look == Look::noDevice);
            auto* editor = app.content.getEditor();
            editor->setSize (w, h);
            app.content.getTransportBar().refresh();
            ASSERT_EQ (app.content.getWidth(), w);

            if (look == Look::tooltip)
            {
                // As the pointer resting on RECYCLE shows it, below and beside the pointer.
                auto& recycle = EditorTestAccess::recycleButton (EditorTestAccess::editor (*editor));
                const auto pointer = app.content.getLocalPoint (&recycle, recycle.getLocalBounds().getCentre());
                app.content.getTooltipWindow().displayTip (app.content.localPointToGlobal (pointer), recycle.getTooltip());
                ASSERT_TRUE (app.content.getTooltipWindow().isVisible());
            }

            writePng (app.content.createComponentSnapshot (app.content.getLocalBounds(), true, 1.0f),
                      folder->getChildFile (juce::String (name) + "-" + juce::String (w) + "x" + juce::String (h) + ".png"));
        }
    }
}

// The window opens on a 1366 x 768 laptop screen (a 27-pixel panel on top) with its title bar,
// and so its Options and close buttons, on the screen: shrunk to the usable height when its
// remembered or default size is taller, the editor keeping its proportions, and moved back onto
// the screen from a remembered position off it.
TEST (StandaloneWindowPlacement, TheWindowFitsTheScreensUsableAreaWithItsTitleBarOnIt)
{
    const juce::Rectangle<int> laptop (0, 27, 1366, 741);
    constexpr int furniture = 26 + TransportBar::height; // the title bar and the transport
    // The editor's limits as the window applies them: 4:3, from 800 x 600, below the furniture.
    const auto keepToLimits = [] (juce::Rectangle<int>& window) {
        const int editorHeight = juce::jmax (600, juce::jmin (window.getHeight() - furniture, window.getWidth() * 3 / 4));
        window.setSize (editorHeight * 4 / 3, editorHeight + furniture);
    };

    struct Case
    {
        const char* name;
        juce::Rectangle<int> window;
        std::optional<juce::Point<int>> remembered;
    };
    const Case cases[] = {
        { "default size, first run", { 0, 0, 1000, 750 + furniture }, std::nullopt },
        { "remembered above the screen", { 0, 0, 1000, 750 + furniture }, juce::Point<int> (100, -25) },
        { "remembered past the right edge", { 0, 0, 900, 675 + furniture }, juce::Point<int> (1200, 100) },
        { "the largest size", { 0, 0, 1400, 1050 + furniture }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto placed = StandaloneWindow::placeOnScreen (c.window, laptop, c.remembered, keepToLimits);
        EXPECT_TRUE (laptop.contains (placed)) << placed.toString().toStdString();
        EXPECT_EQ ((placed.getHeight() - furniture) * 4, placed.getWidth() * 3) << "the editor keeps its proportions";
    }

    // A window that fits stays as it is, where it was remembered.
    const juce::Rectangle<int> small (0, 0, 800, 600 + furniture);
    EXPECT_EQ (StandaloneWindow::placeOnScreen (small, laptop, juce::Point<int> (40, 60), keepToLimits), small.withPosition (40, 60));
}
