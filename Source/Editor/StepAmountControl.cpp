#include "Editor/PluginEditor.h"

#include "Editor/Palette.h"
#include "JuceCompat.h"

using namespace brewlinger;

BrewlingerAudioProcessorEditor::StepAmountControl::StepAmountControl (juce::RangedAudioParameter* amountParameter)
    : parameter (amountParameter)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    followParameter();
}

bool BrewlingerAudioProcessorEditor::StepAmountControl::followParameter()
{
    if (parameter == nullptr)
        return false;
    const auto value = parameter->getValue();
    if (value == shownValue)
        return false;
    shownValue = value;
    return true;
}

void BrewlingerAudioProcessorEditor::StepAmountControl::writeValue (float normalised)
{
    parameter->setValueNotifyingHost (normalised);
    followParameter();
    repaint();
}

void BrewlingerAudioProcessorEditor::StepAmountControl::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto barHeight = juce::jmax (0.0f, h - 6.0f);

    g.setColour (Palette::night.withAlpha ((juce::uint8) 0xC7));
    g.fillRoundedRectangle (1.0f, 3.0f, juce::jmax (0.0f, w - 2.0f), barHeight, 4.0f);

    const auto v = shownValue;
    const auto length = juce::jmax (0.0f, juce::jmax (3.0f, (w - 2.0f) * v));
    g.setGradientFill (juce::ColourGradient (Palette::caramel.brighter (0.3f), 1.0f, 3.0f, Palette::aqua, length + 1.0f, 3.0f, false));
    g.fillRoundedRectangle (1.0f, 3.0f, length, barHeight, 4.0f);

    // The bar is light and the track dark: the text takes the opposite of whichever lies beneath.
    const auto text = juce::String (juce::roundToInt (v * 100.0f)) + "%";
    const juce::Rectangle<int> textArea (1, 3, juce::roundToInt (w - 2.0f), juce::roundToInt (h - 6.0f));
    const auto bar = juce::Rectangle<float> (1.0f, 0.0f, length, h).toNearestInt();
    g.setFont (compat::makeFont (juce::jlimit (9.0f, 12.0f, h * 0.55f), juce::Font::bold));
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bar);
        g.setColour (Palette::night);
        g.drawFittedText (text, textArea, juce::Justification::centred, 1);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (bar);
        g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xE0));
        g.drawFittedText (text, textArea, juce::Justification::centred, 1);
    }
}

void BrewlingerAudioProcessorEditor::StepAmountControl::setValueFrom (const juce::MouseEvent& e)
{
    const auto width = getWidth() < 2 ? 1.0f : (float) getWidth();
    writeValue (juce::jlimit (0.0f, 1.0f, e.position.x / width));
}

void BrewlingerAudioProcessorEditor::StepAmountControl::mouseDown (const juce::MouseEvent& e)
{
    parameter->beginChangeGesture();
    setValueFrom (e);
}

void BrewlingerAudioProcessorEditor::StepAmountControl::mouseDrag (const juce::MouseEvent& e)
{
    setValueFrom (e);
}

void BrewlingerAudioProcessorEditor::StepAmountControl::mouseUp (const juce::MouseEvent&)
{
    parameter->endChangeGesture();
}

void BrewlingerAudioProcessorEditor::StepAmountControl::mouseDoubleClick (const juce::MouseEvent&)
{
    parameter->beginChangeGesture();
    writeValue (1.0f);
    parameter->endChangeGesture();
}
