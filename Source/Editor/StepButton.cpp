#include "Editor/PluginEditor.h"

#include "Editor/Palette.h"
#include "JuceCompat.h"

namespace
{
using namespace brewlinger;

struct StepEffectLook
{
    juce::uint32 face;
    const char* label;
};

// Face colour and short label of each StepEffect, in StepEffect order (0 DRY .. 9 GATE).
constexpr std::array<StepEffectLook, numStepEffects> stepEffectLooks { {
    { 0xFF173743, "DRY" },
    { 0xFFD9A14A, "ECHO" },
    { 0xFF6AB5AD, "SPACE" },
    { 0xFFD77D59, "BOTH" },
    { 0xFFB887C7, "SCAT" },
    { 0xFF5F91BD, "REV" },
    { 0xFFE35F4F, "STUT" },
    { 0xFFD7C14D, "CRSH" },
    { 0xFF63C781, "FILT" },
    { 0xFFE58BB1, "GATE" },
} };

constexpr int dryIndex = 0;
} // namespace

BrewlingerAudioProcessorEditor::StepButton::StepButton (juce::RangedAudioParameter* stepParameter, int number, bool current)
    : juce::Button ("Step"), parameter (stepParameter), stepNumber (number), isCurrentStep (current)
{
    followParameter();
}

BrewlingerAudioProcessorEditor::StepButton::~StepButton() = default;

int BrewlingerAudioProcessorEditor::StepButton::currentEffectIndex() const
{
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
    const auto plain = parameter->getNormalisableRange().snapToLegalValue (parameter->convertFrom0to1 (normalised));
    return juce::jlimit (0, numStepEffects - 1, juce::roundToInt (plain));
}

void BrewlingerAudioProcessorEditor::StepButton::advanceEffect()
{
    const auto next = (currentEffectIndex() + 1) % numStepEffects;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
    parameter->endChangeGesture();
    followParameter();
    repaint();
}

bool BrewlingerAudioProcessorEditor::StepButton::followParameter()
{
    if (parameter == nullptr)
        return false;
    const auto playing = currentEffectIndex();
    if (playing == shownEffect)
        return false;
    shownEffect = playing;
    return true;
}

void BrewlingerAudioProcessorEditor::StepButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = w - 4.0f;
    const auto effectIndex = shownEffect;
    const auto& look = stepEffectLooks[(size_t) effectIndex];

    auto face = juce::Colour (look.face);
    if (highlighted)
        face = face.brighter (0.16f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (2.0f, 5.0f, d, d);

    const auto top = down ? face : face.brighter (0.18f);
    g.setGradientFill (juce::ColourGradient (top, w / 2.0f, 2.0f, face.darker (0.42f), w / 2.0f, d + 2.0f, false));
    g.fillEllipse (2.0f, 2.0f, d, d);

    if (isCurrentStep)
    {
        g.setColour (Palette::cream);
        g.drawEllipse (2.5f, 2.5f, juce::jmax (0.0f, d - 1.0f), juce::jmax (0.0f, d - 1.0f), 3.0f);
        g.setColour (Palette::cream.withAlpha ((juce::uint8) 0x47));
        g.drawEllipse (-1.0f, -1.0f, juce::jmax (0.0f, d + 6.0f), juce::jmax (0.0f, d + 6.0f), 2.0f);
    }
    else
    {
        g.setColour (face.darker (0.35f));
        g.drawEllipse (3.5f, 3.5f, juce::jmax (0.0f, d - 3.0f), juce::jmax (0.0f, d - 3.0f), 1.0f);
    }

    const auto di = juce::roundToInt (d);
    g.setColour (effectIndex == dryIndex ? Palette::cream.withAlpha ((juce::uint8) 0xB8) : Palette::night);
    g.setFont (compat::makeFont (juce::jlimit (10.0f, 16.0f, d * 0.22f), juce::Font::bold));
    g.drawFittedText (look.label, juce::Rectangle<int> (5, 5, juce::jmax (0, di - 6), juce::jmax (0, di - 6)),
                      juce::Justification::centred, 1);

    const auto y = (float) (juce::roundToInt (d + 2.0f) + 5);
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xD1));
    g.setFont (compat::makeFont (juce::jlimit (9.0f, 13.0f, d * 0.17f), juce::Font::bold));
    g.drawText (juce::String (stepNumber), juce::Rectangle<float> (0.0f, y, w, juce::jmax (10.0f, h - y)),
                juce::Justification::centred, true);
}
