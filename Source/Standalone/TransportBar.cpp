/*
 * Shows the state of the music in a strip of controls and turns clicks, drags, typing and the
 * space bar into changes of the shared transport. User actions reach the transport through
 * togglePlaying() or setTempo(), and both end in changed(), which updates the controls before
 * telling the owner. refresh() carries data the other way, from the play head's reading to the
 * controls, with notifications off so that a shown value is not taken for a user's edit.
 * leaderOf() settles for both directions whether the app or JACK is in charge.
 */
#include "Standalone/TransportBar.h"

#include "Editor/Palette.h"
#include "JuceCompat.h"
#include "Parameters/StateText.h"

#include <cmath>

namespace brewlinger
{

namespace
{
constexpr int padding = 6;
constexpr const char* appPlayTip = "Start or stop the app's transport (space bar)";
constexpr const char* jackPlayTip = "JACK's transport is rolling: stop it where it was started (its master or a JACK panel)";
constexpr const char* appTempoTip = "Drag right or up to raise the tempo (Shift: finer), double-click to type it (30 to 300 BPM)";
constexpr const char* masterTempoTip = "The JACK timebase master sets the tempo while its transport rolls";
constexpr int gap = 8;
constexpr int playWidth = 78;
constexpr int tempoWidth = 150;
constexpr int tapWidth = 56;
constexpr int positionWidth = 150;
constexpr float textHeight = 15.0f;
constexpr double tempoStep = 0.1;

void styleButton (juce::TextButton& button, juce::Colour face)
{
    button.setWantsKeyboardFocus (false); // the space bar belongs to PLAY, wherever the focus is
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::buttonOnColourId, Palette::caramel);
    button.setColour (juce::TextButton::textColourOffId, Palette::cream);
    button.setColour (juce::TextButton::textColourOnId, Palette::night);
}

void styleLabel (juce::Label& label, juce::Justification justification)
{
    label.setFont (compat::makeFont (textHeight, juce::Font::bold));
    label.setColour (juce::Label::textColourId, Palette::cream);
    label.setJustificationType (justification);
    label.setMinimumHorizontalScale (0.6f);
}
} // namespace

TempoSlider::TempoSlider() : juce::Slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft)
{
    // Trailing letters of the unit are cut in either case, so "128 bpm" parses as 128. Text that
    // does not parse hands back the current value, which leaves the tempo as it was.
    valueFromTextFunction = [this] (const juce::String& text) {
        const auto number = parseNumber (text.trim().trimCharactersAtEnd ("BMPbmp").trim());
        return number.value_or (getValue());
    };
}

void TempoSlider::mouseDown (const juce::MouseEvent& e)
{
    // A press taken here does not reach juce::Slider, whose bar would jump to the clicked spot.
    // Disabled and popup-menu presses leave dragging false, so mouseDrag() and mouseUp() hand the
    // rest of that gesture to the base class as well.
    if (! isEnabled() || e.mods.isPopupMenu())
        return juce::Slider::mouseDown (e);
    valueAtDragStart = getValue();
    dragging = true;
    startedDragging();
}

// Right and up raise the tempo, by the distance from where the drag began.
void TempoSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return juce::Slider::mouseDrag (e);
    // Screen y grows downwards, hence the subtraction: 10 pixels right and 5 up make 15, which is
    // 3 BPM, or 0.3 with Shift. The synchronous notification runs setTempo() before setValue()
    // returns, so the transport follows during the drag.
    const auto offset = e.getOffsetFromDragStart();
    const double pixels = offset.x - offset.y;
    setValue (valueAtDragStart + pixels * (e.mods.isShiftDown() ? fineBpmPerPixel : bpmPerPixel), juce::sendNotificationSync);
}

void TempoSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return juce::Slider::mouseUp (e);
    dragging = false;
    stoppedDragging();
}

void TempoSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    showTextBox();
}

TransportBar::TransportBar (StandaloneTransport& t, const StandalonePlayHead& p) : transport (t), playHead (p)
{
    // Holds because paint() fills the whole bounds; JUCE then need not draw what lies behind the
    // bar.
    setOpaque (true);

    styleButton (playButton, Palette::teal);
    playButton.setTooltip (appPlayTip);
    playButton.onClick = [this] { togglePlaying(); };

    styleButton (tapButton, Palette::teal);
    tapButton.setTooltip ("Tap the beat to set the tempo");
    // TapTempo counts in seconds, while the counter gives milliseconds.
    tapButton.onClick = [this] { tap (juce::Time::getMillisecondCounterHiRes() / 1000.0); };

    // The range has to come before the setValue() below: a new slider spans 0 to 10 and would
    // clamp the tempo to that.
    tempoSlider.setRange (StandaloneTransport::minTempo, StandaloneTransport::maxTempo, tempoStep);
    tempoSlider.setTextValueSuffix (" BPM");
    tempoSlider.setNumDecimalPlacesToDisplay (1);
    tempoSlider.setTextBoxIsEditable (true);
    tempoSlider.setWantsKeyboardFocus (false);
    tempoSlider.setTooltip (appTempoTip);
    tempoSlider.setColour (juce::Slider::trackColourId, Palette::teal.brighter (0.3f));
    tempoSlider.setColour (juce::Slider::backgroundColourId, Palette::ink);
    tempoSlider.setColour (juce::Slider::textBoxTextColourId, Palette::cream);
    tempoSlider.setColour (juce::Slider::textBoxOutlineColourId, Palette::aqua.withAlpha (0.5f));
    tempoSlider.setValue (transport.getTempo(), juce::dontSendNotification);
    tempoSlider.onValueChange = [this] { setTempo (tempoSlider.getValue()); };

    styleLabel (clockLabel, juce::Justification::centredRight);
    styleLabel (positionLabel, juce::Justification::centredLeft);

    for (auto* c : std::initializer_list<juce::Component*> { &playButton, &tempoSlider, &tapButton, &positionLabel, &clockLabel })
        addAndMakeVisible (c);

    refresh();
}

TransportBar::~TransportBar() = default;

void TransportBar::togglePlaying()
{
    // While JACK's transport rolls its master starts and stops the music; the app only follows.
    if (leaderOf (playHead.currentReading()) != Leader::app)
        return;

    transport.setPlaying (! transport.isPlaying());
    changed();
}

void TransportBar::tap (double timeSeconds)
{
    // The first tap, or one after too long a pause, gives no value and leaves the tempo alone.
    if (const auto tempo = tapTempo.tap (timeSeconds))
        setTempo (*tempo);
}

void TransportBar::setTempo (double beatsPerMinute)
{
    transport.setTempo (beatsPerMinute);
    // Reads the tempo back from the transport, so the box shows what was stored rather than what
    // was asked for. A notification here would call setTempo() again through onValueChange.
    tempoSlider.setValue (transport.getTempo(), juce::dontSendNotification);
    changed();
}

void TransportBar::changed()
{
    refresh();
    if (onTransportChanged)
        onTransportChanged();
}

TransportBar::Leader TransportBar::leaderOf (const StandalonePlayHead::Reading& reading) noexcept
{
    // A JACK clock that is not playing counts as the app's, which is what lets PLAY work while
    // JACK stands still.
    if (reading.clock == StandalonePlayHead::Clock::app || ! reading.position.getIsPlaying())
        return Leader::app;
    return reading.clock == StandalonePlayHead::Clock::jackTimebase ? Leader::jackMaster : Leader::jackFrames;
}

// What leads the music, at what tempo, and that a rolling JACK transport is stopped in JACK.
juce::String TransportBar::clockText (const StandalonePlayHead::Reading& reading)
{
    switch (leaderOf (reading))
    {
        case Leader::jackMaster:
            return "JACK LEADS AT " + juce::String (reading.position.getBpm().orFallback (0.0), 1) + " BPM - STOP IT IN JACK";
        case Leader::jackFrames:
            return "JACK LEADS AT THE APP'S TEMPO - STOP IT IN JACK";
        case Leader::app:
            break;
    }
    return "APP CLOCK";
}

juce::String TransportBar::positionText (const juce::AudioPlayHead::PositionInfo& position)
{
    // Positions count quarter notes whatever the signature. In 6/8 a beat is 0.5 quarters and a
    // bar 3, so position 7.25 with the bar starting at 6 reads bar 3, beat 3. Missing positions
    // count as 0, which shows bar 1, beat 1, and jmax keeps a zero signature out of the divisions.
    const auto ppq = position.getPpqPosition().orFallback (0.0);
    const auto barStart = position.getPpqPositionOfLastBarStart().orFallback (0.0);
    const auto signature = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
    const double quartersPerBeat = 4.0 / juce::jmax (1, signature.denominator);
    const double barLength = juce::jmax (1, signature.numerator) * quartersPerBeat;
    const auto bar = (juce::int64) std::floor (barStart / barLength) + 1;
    const auto beat = (int) std::floor ((ppq - barStart) / quartersPerBeat) + 1;
    // The beat is held between 1 and the numerator, so a position slightly outside its bar still
    // shows a beat that the bar has.
    return "BAR " + juce::String (bar) + "  BEAT " + juce::String (juce::jlimit (1, juce::jmax (1, signature.numerator), beat));
}

void TransportBar::refresh()
{
    // One reading serves the whole update, so the button, the labels and the tempo cannot disagree
    // if the clock changes meanwhile.
    const auto reading = playHead.currentReading();
    const auto leader = leaderOf (reading);
    const bool jackLeads = leader != Leader::app, masterTempo = leader == Leader::jackMaster;
    const bool playing = reading.position.getIsPlaying();

    // While JACK leads, PLAY cannot stop it and the tempo box cannot change a master's tempo.
    playButton.setButtonText (jackLeads ? "JACK" : playing ? "STOP" : "PLAY");
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setEnabled (! jackLeads);
    showTooltip (playButton, jackLeads ? jackPlayTip : appPlayTip);
    // Only a timebase master takes the tempo away. Under jackFrames the music runs at the app's
    // tempo, so the box and TAP stay usable.
    tempoSlider.setEnabled (! masterTempo);
    tapButton.setEnabled (! masterTempo);
    showTooltip (tempoSlider, masterTempo ? masterTempoTip : appTempoTip);

    clockLabel.setText (clockText (reading), juce::dontSendNotification);
    positionLabel.setText (positionText (reading.position), juce::dontSendNotification);
    // A master's tempo is only displayed, not written to the transport, so the app's own tempo
    // reappears once JACK stops leading.
    const double shownTempo = masterTempo ? reading.position.getBpm().orFallback (transport.getTempo()) : transport.getTempo();
    // A held mouse button blocks the update, so a refresh in mid-drag does not move the value
    // under the user's hand.
    if (! tempoSlider.isMouseButtonDown() && tempoSlider.getValue() != shownTempo)
        tempoSlider.setValue (shownTempo, juce::dontSendNotification);
}

void TransportBar::showTooltip (juce::SettableTooltipClient& control, const char* text)
{
    // refresh() comes through here on each tick, so unchanged text is left alone.
    if (control.getTooltip() != text)
        control.setTooltip (text);
}

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (Palette::night);
    g.setColour (Palette::caramel);
    g.fillRect (getLocalBounds().removeFromBottom (1));
}

void TransportBar::resized()
{
    // Each removeFromLeft() takes its strip off what remains, so the order of calls is the order
    // on screen. The clock label gets the rest: 322 pixels of a bar 800 wide.
    auto area = getLocalBounds().reduced (padding);
    playButton.setBounds (area.removeFromLeft (playWidth));
    area.removeFromLeft (gap);
    tempoSlider.setBounds (area.removeFromLeft (tempoWidth));
    // The text box spans the whole slider and needs the row's height, which is known only here.
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, tempoWidth, area.getHeight());
    area.removeFromLeft (gap);
    tapButton.setBounds (area.removeFromLeft (tapWidth));
    area.removeFromLeft (gap);
    positionLabel.setBounds (area.removeFromLeft (positionWidth));
    area.removeFromLeft (gap);
    clockLabel.setBounds (area);
}

bool TransportBar::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress::spaceKey)
        return false;
    // The key is consumed even while JACK leads and togglePlaying() does nothing, so space does
    // not go on to another control.
    togglePlaying();
    return true;
}

} // namespace brewlinger
