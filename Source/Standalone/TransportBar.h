#pragma once

#include "Standalone/StandalonePlayHead.h"
#include "Standalone/StandaloneTransport.h"
#include "Standalone/TapTempo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brewlinger
{

// The tempo box: dragged relative to where it stands (right or up to raise it, 0.2 BPM a pixel,
// 0.02 with Shift held), typed after a double click or a click on its number. Text that is not a
// number changes nothing.
class TempoSlider : public juce::Slider
{
public:
    static constexpr double bpmPerPixel = 0.2;
    static constexpr double fineBpmPerPixel = 0.02;

    TempoSlider();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    double valueAtDragStart = 0.0;
    bool dragging = false;
};

// The app's transport controls above the editor: PLAY/STOP (the space bar too), the tempo (dragged
// or typed, 30 to 300 beats per minute), TAP, and which clock drives the steps with where it
// stands. While a JACK transport rolls, its master starts and stops the music (and sets the tempo
// when it is a timebase master): PLAY and the tempo box stand aside and the bar says so.
//
// Thread contract: message thread only; whoever shows it calls refresh() on its clock (the app's
// window: after each tick of the editor's), and refresh() reads the play head's current reading.
class TransportBar : public juce::Component,
                     public juce::KeyListener
{
public:
    static constexpr int height = 40;

    TransportBar (StandaloneTransport& transport, const StandalonePlayHead& playHead);
    ~TransportBar() override;

    // Called after the user changed the tempo or the play state (to keep them in the settings).
    std::function<void()> onTransportChanged;

    void togglePlaying();
    void tap (double timeSeconds);
    void setTempo (double beatsPerMinute);

    // Shows the play head's state now rather than at the next tick.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getTapButton() noexcept { return tapButton; }
    juce::Slider& getTempoSlider() noexcept { return tempoSlider; }
    const juce::Label& getClockLabel() const noexcept { return clockLabel; }
    const juce::Label& getPositionLabel() const noexcept { return positionLabel; }

    // Who leads the music: the app's own transport (also whenever JACK's stands), or a rolling
    // JACK transport with a timebase master's tempo or at the app's.
    enum class Leader
    {
        app,
        jackMaster,
        jackFrames
    };
    static Leader leaderOf (const StandalonePlayHead::Reading& reading) noexcept;
    static juce::String clockText (const StandalonePlayHead::Reading& reading);
    static juce::String positionText (const juce::AudioPlayHead::PositionInfo& position);

private:
    static void showTooltip (juce::SettableTooltipClient& control, const char* text);
    void changed();

    StandaloneTransport& transport;
    const StandalonePlayHead& playHead;
    TapTempo tapTempo;

    juce::TextButton playButton { "PLAY" }, tapButton { "TAP" };
    TempoSlider tempoSlider;
    juce::Label clockLabel, positionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};

} // namespace brewlinger
