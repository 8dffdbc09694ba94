/*
 * Builds ten rotary knobs with captions, ties them to plug-in parameters and gives them their
 * keyboard steps. The constructor passes each index to setUpKnob, which styles the knob, attaches
 * it and only then sets its text format. One index selects the caption, tooltip, parameter id and
 * layout place, so those lists must share one order. After that, an edit by mouse or key goes
 * through the slider to its attachment and on to the parameter.
 */
#include "Editor/MacroDeck.h"

#include "Editor/BrewlingerLookAndFeel.h"
#include "Editor/EditorLayout.h"
#include "JuceCompat.h"
#include "Editor/Palette.h"

namespace brewlinger
{

namespace
{
// Same order as macroParameterIds. A missing entry would compile and leave a null pointer at the
// end.
constexpr std::array<const char*, MacroDeck::numKnobs> knobCaptions {
    "PERCOLATE", "GROOVE", "SPACE", "ECHO", "MOTION", "CHAOS", "SWING", "SENSITIVITY", "MIX", "OUTPUT"
};
constexpr std::array<const char*, MacroDeck::numKnobs> knobTooltips {
    "How strongly every effect comes through",
    "Echo times, reverse and stutter lengths, gate rate and accents",
    "Reverb size and return",
    "Echo feedback and return",
    "Echo wobble, filter sweeps and gate opening",
    "Random echo times and coarser crush",
    "Long-short swing of the steps",
    "How loud a hit must be to fire its step",
    "Dry to wet",
    "Output level",
};
constexpr int percolateKnob = 0;
constexpr int outputKnob = 9;
const juce::Colour percolateCaptionColour { 0xFFA52F32 };
} // namespace

MacroDeck::MacroDeck (juce::AudioProcessorValueTreeState& tree)
{
    for (int k = 0; k < numKnobs; ++k)
        setUpKnob (k, tree);
}

// The attachments are declared after the knobs, so they are destroyed first and can still detach
// from live sliders.
MacroDeck::~MacroDeck() = default;

// Adds a signed fraction of the range to the value: on a range of 0 to 1 at 0.5, Up gives 0.51 and
// Page Down 0.4. Keys outside the table, or held with a modifier, go to the base slider.
bool KeyedKnob::keyPressed (const juce::KeyPress& key)
{
    struct KeyStep
    {
        int keyCode;
        double fraction; // of the range, from the value; Home and End go past either end
    };
    static const KeyStep steps[] = {
        { juce::KeyPress::upKey, arrowStep },    { juce::KeyPress::rightKey, arrowStep },
        { juce::KeyPress::downKey, -arrowStep }, { juce::KeyPress::leftKey, -arrowStep },
        { juce::KeyPress::pageUpKey, pageStep }, { juce::KeyPress::pageDownKey, -pageStep },
        { juce::KeyPress::endKey, 1.0 },         { juce::KeyPress::homeKey, -1.0 },
    };
    for (const auto& step : steps)
    {
        if (key.getKeyCode() != step.keyCode || key.getModifiers().isAnyModifierKeyDown())
            continue;
        const ScopedDragNotification gesture (*this); // the host hears one edit per key
        // Sent synchronously so the change reaches the parameter before the gesture closes. Adding
        // or subtracting the whole range overshoots, and the slider clamps it to its end.
        setValue (getValue() + step.fraction * (getMaximum() - getMinimum()), juce::sendNotificationSync);
        return true;
    }
    return juce::Slider::keyPressed (key);
}

void MacroDeck::setUpKnob (int k, juce::AudioProcessorValueTreeState& tree)
{
    auto& knob = knobs[(size_t) k];
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 17);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::ink);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, Palette::transparent);
    knob.setColour (juce::Slider::textBoxOutlineColourId, Palette::transparent);
    addAndMakeVisible (knob);

    auto& caption = captions[(size_t) k];
    caption.setText (knobCaptions[(size_t) k], juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, k == percolateKnob ? percolateCaptionColour
                                                                     : Palette::ink.withAlpha ((juce::uint8) 0xE0));
    caption.setColour (juce::Label::backgroundColourId, Palette::transparent);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (compat::makeFont (10.0f, juce::Font::bold));
    // A caption only shows text: a click on it reaches what lies beneath.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    offerToKeyboard (knob, k + 1, knobCaptions[(size_t) k], knobTooltips[(size_t) k]);
    // Tab moves from knob to knob, past each knob's value box (which a double click edits).
    knob.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    const juce::String parameterId = macroParameterIds[(size_t) k];
    knob.setComponentID (parameterId);
    // An id the tree lacks leaves this slot null: the knob shows but drives no parameter.
    if (tree.getParameter (parameterId) != nullptr)
        attachments[(size_t) k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, knob);

    if (k == outputKnob)
    {
        // Output keeps the number format its attachment installed and only gains a unit.
        knob.setTextValueSuffix (" dB");
    }
    else
    {
        // The attachment installs its own text functions when it is made, so these must be set
        // after it or they would be replaced.
        knob.textFromValueFunction = [] (double value) { return BrewlingerLookAndFeel::percentTextFromValue (value); };
        knob.valueFromTextFunction = [] (const juce::String& text) { return BrewlingerLookAndFeel::percentValueFromText (text); };
        // Assigning the functions does not refresh the value box, which would keep its earlier
        // text until the next change.
        knob.updateText();
    }
}

void MacroDeck::resized()
{
    // The layout is in window coordinates, which fit here because the editor gives the deck its
    // full local bounds.
    const auto layout = EditorLayout::compute (getWidth(), getHeight());
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        captions[k].setBounds (layout.knobCaptions[k]);
        knobs[k].setBounds (layout.knobs[k]);
    }
}

} // namespace brewlinger
