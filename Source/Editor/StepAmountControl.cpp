/*
 * Shows one parameter's normalised value as a horizontal bar with a percentage on top, and edits
 * it by mouse, keyboard or screen reader. Each edit ends in writeValue(), which notifies the host,
 * reads the parameter back through followParameter() and repaints. Painting uses only the cached
 * shownValue, so a change made elsewhere appears once the owner polls followParameter() and
 * repaints on true. A drag is one change gesture, opened in mouseDown() and closed in mouseUp();
 * the other edits use setAmount(), which opens and closes its own.
 */
#include "Editor/StepAmountControl.h"

#include "JuceCompat.h"
#include "Editor/Palette.h"

namespace brewlinger
{

namespace
{
constexpr float smallKeyStep = 0.01f, largeKeyStep = 0.1f;

// Rounds to a whole percent, so 0.996 reads "100%". The painted text and the screen reader's text
// both come from here and so agree.
juce::String percentText (float amount)
{
    return juce::String (juce::roundToInt (amount * 100.0f)) + "%";
}
} // namespace

StepAmountControl::StepAmountControl (juce::RangedAudioParameter* amountParameter)
    : parameter (amountParameter)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    followParameter();
}

bool StepAmountControl::followParameter()
{
    if (parameter == nullptr)
        return false;
    const auto value = parameter->getValue();
    // An exact comparison is enough, because shownValue is a stored copy of an earlier reading.
    if (value == shownValue)
        return false;
    shownValue = value;
    return true;
}

void StepAmountControl::writeValue (float normalised)
{
    parameter->setValueNotifyingHost (normalised);
    // Reading back shows what the parameter holds after the write, which can differ from the
    // request if its range snaps. It also stops the next poll from reporting this edit as a new
    // change.
    followParameter();
    repaint();
}

void StepAmountControl::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto barHeight = juce::jmax (0.0f, h - 6.0f);

    g.setColour (Palette::night.withAlpha ((juce::uint8) 0xC7));
    g.fillRoundedRectangle (1.0f, 3.0f, juce::jmax (0.0f, w - 2.0f), barHeight, 4.0f);

    const auto v = shownValue;
    // At least 3 pixels stay visible at zero. With a width of 102, an amount of 0.5 gives 50
    // pixels.
    const auto length = juce::jmax (0.0f, juce::jmax (3.0f, (w - 2.0f) * v));
    // The gradient spans the filled length, not the full width, so the aqua end sits at the bar's
    // tip whatever the amount.
    g.setGradientFill (juce::ColourGradient (Palette::caramel.brighter (0.3f), 1.0f, 3.0f, Palette::aqua, length + 1.0f, 3.0f, false));
    g.fillRoundedRectangle (1.0f, 3.0f, length, barHeight, 4.0f);

    // The text sits on a dark plate of its own, so wherever the bar ends (under the text at
    // 18 %) every glyph reads cream on one dark ground.
    const auto text = percentText (v);
    const auto font = compat::makeFont (juce::jlimit (9.0f, 12.0f, h * 0.55f), juce::Font::bold);
    const auto plate = textPlate (font, text);
    g.setColour (Palette::night);
    g.fillRoundedRectangle (plate, plateCornerRadius);
    g.setFont (font);
    g.setColour (Palette::cream);
    g.drawText (text, plate, juce::Justification::centred, false);
}

juce::Rectangle<float> StepAmountControl::textPlate (const juce::Font& font, const juce::String& text) const
{
    const auto area = juce::Rectangle<float> (1.0f, 3.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f), juce::jmax (0.0f, (float) getHeight() - 6.0f));
    // The plate never grows wider than the bar's track. A text 24 pixels wide gets a 30 pixel
    // plate if there is room.
    const auto width = juce::jmin (area.getWidth(), compat::textWidth (font, text) + 2.0f * platePadding);
    return area.withSizeKeepingCentre (width, juce::jmin (area.getHeight(), font.getHeight() + 2.0f));
}

void StepAmountControl::setValueFrom (const juce::MouseEvent& e)
{
    // The floor of 1 avoids dividing by zero before the control has a size. At 200 pixels wide, x
    // = 50 writes 0.25; a drag past either edge is clamped to 0 or 1.
    const auto width = getWidth() < 2 ? 1.0f : (float) getWidth();
    writeValue (juce::jlimit (0.0f, 1.0f, e.position.x / width));
}

void StepAmountControl::mouseDown (const juce::MouseEvent& e)
{
    parameter->beginChangeGesture();
    setValueFrom (e);
}

void StepAmountControl::mouseDrag (const juce::MouseEvent& e)
{
    setValueFrom (e);
}

void StepAmountControl::mouseUp (const juce::MouseEvent&)
{
    parameter->endChangeGesture();
}

void StepAmountControl::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE sends this after the second mouseUp(), so the gesture opened here does not nest inside
    // the click's own.
    setAmount (1.0f);
}

void StepAmountControl::setAmount (float normalised)
{
    parameter->beginChangeGesture();
    writeValue (juce::jlimit (0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
}

bool StepAmountControl::keyPressed (const juce::KeyPress& key)
{
    struct AmountKey
    {
        int keyCode;
        float step; // added to the amount; the ends are reached by any step past them
    };
    static const AmountKey amountKeys[] {
        { juce::KeyPress::upKey, smallKeyStep },     { juce::KeyPress::rightKey, smallKeyStep },
        { juce::KeyPress::downKey, -smallKeyStep },  { juce::KeyPress::leftKey, -smallKeyStep },
        { juce::KeyPress::pageUpKey, largeKeyStep }, { juce::KeyPress::pageDownKey, -largeKeyStep },
        { juce::KeyPress::endKey, 1.0f },            { juce::KeyPress::homeKey, -1.0f },
    };

    // Keys held with a modifier are left unhandled, so they can pass on to the parent components.
    if (parameter == nullptr || key.getModifiers().isAnyModifierKeyDown())
        return false;
    for (const auto& k : amountKeys)
    {
        if (key.getKeyCode() == k.keyCode)
        {
            // Steps from the live parameter, not shownValue, so a change not yet drawn is not
            // lost. From 0.95, Page Up asks for 1.05 and setAmount() clamps it to 1.
            setAmount (parameter->getValue() + k.step);
            return true;
        }
    }
    return false;
}

// A slider to a screen reader: the amount in percent, settable.
std::unique_ptr<juce::AccessibilityHandler> StepAmountControl::createAccessibilityHandler()
{
    struct AmountValue : juce::AccessibilityValueInterface
    {
        explicit AmountValue (StepAmountControl& c) : control (c) {}
        bool isReadOnly() const override { return control.parameter == nullptr; }
        double getCurrentValue() const override { return control.getShownValue(); }
        juce::String getCurrentValueAsString() const override { return percentText (control.getShownValue()); }
        void setValue (double value) override { control.setAmount ((float) value); }
        // The text is in percent, as getCurrentValueAsString() gives it: "75%" parses as 75 and
        // sets 0.75.
        void setValueAsString (const juce::String& text) override { control.setAmount (text.getFloatValue() / 100.0f); }
        AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, (double) smallKeyStep }; }
        StepAmountControl& control;
    };

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<AmountValue> (*this) });
}

} // namespace brewlinger
