/*
 * Draws one step as a round disc, coloured and labelled by its effect, and moves its parameter
 * through the effects. Edits go through moveEffectBy(), which writes the parameter, refreshes the
 * cached shownEffect and repaints. paintButton() reads only that cache, isCurrentStep and
 * lightLevel, so the owning grid polls followParameter(), sets the other two and repaints when
 * something changed. A click changes the effect through the onClick handler the grid installs,
 * which calls advanceEffect().
 */
#include "Editor/StepButton.h"

#include "Engine/EngineParameters.h"
#include "JuceCompat.h"
#include "Editor/Palette.h"
#include "Editor/ReadOnlyTextValue.h"

namespace
{
using namespace brewlinger;

// What one effect looks like and is called: label is short enough for the disc, while spokenName
// is the whole word for a screen reader, as with CRSH and CRUSH.
struct StepEffectLook
{
    juce::uint32 face;
    const char* label;
    const char* spokenName;
};

// Face colour and short label of each StepEffect, in StepEffect order (0 DRY .. 9 GATE).
constexpr std::array<StepEffectLook, numStepEffects> stepEffectLooks { {
    { 0xFF173743, "DRY", "DRY" },
    { 0xFFD9A14A, "ECHO", "ECHO" },
    { 0xFF6AB5AD, "SPACE", "SPACE" },
    { 0xFFD77D59, "BOTH", "BOTH" },
    { 0xFFB887C7, "SCAT", "SCATTER" },
    { 0xFF5F91BD, "REV", "REVERSE" },
    { 0xFFE35F4F, "STUT", "STUTTER" },
    { 0xFFD7C14D, "CRSH", "CRUSH" },
    { 0xFF63C781, "FILT", "FILTER" },
    { 0xFFE58BB1, "GATE", "GATE" },
} };

constexpr int dryIndex = 0;

constexpr float lightFlareBrightening = 1.1f;
// The alphas hold at full light; paintLight() scales them by lightLevel.
constexpr float lightFlareAlpha = 0.8f;
constexpr float lightRimAlpha = 0.9f;
constexpr float lightRimThickness = 2.5f;
} // namespace

namespace brewlinger
{

StepButton::StepButton (juce::RangedAudioParameter* stepParameter, int number, bool current)
    : juce::Button ("Step"), parameter (stepParameter), stepNumber (number), isCurrentStep (current)
{
    followParameter();
}

StepButton::~StepButton() = default;

int StepButton::currentEffectIndex() const
{
    // Goes from normalised to plain value, then snaps, rounds and clamps, so the result is always
    // a legal index into stepEffectLooks. With a range of 0 to 9, a reading of 0.34 becomes 3.06
    // and gives 3, BOTH.
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
    const auto plain = parameter->getNormalisableRange().snapToLegalValue (parameter->convertFrom0to1 (normalised));
    return juce::jlimit (0, numStepEffects - 1, juce::roundToInt (plain));
}

void StepButton::advanceEffect()
{
    moveEffectBy (1);
}

void StepButton::moveEffectBy (int delta)
{
    // The remainder of a negative number is negative in C++, so the count is added before a second
    // remainder. With ten effects, one step back from 0 gives -1, then 9; one step on from 9 gives
    // 0.
    const auto next = ((currentEffectIndex() + delta) % numStepEffects + numStepEffects) % numStepEffects;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
    parameter->endChangeGesture();
    // Refreshing the cache before the repaint makes the new effect the one drawn, and the grid's
    // next poll finds nothing left to do.
    followParameter();
    repaint();
}

bool StepButton::followParameter()
{
    // This test must come first, since currentEffectIndex() reads the parameter. Without a
    // parameter the disc stays on effect 0.
    if (parameter == nullptr)
        return false;
    const auto playing = currentEffectIndex();
    if (playing == shownEffect)
        return false;
    shownEffect = playing;
    return true;
}

juce::String StepButton::getEffectName() const
{
    return stepEffectLooks[(size_t) shownEffect].spokenName;
}

bool StepButton::keyPressed (const juce::KeyPress& key)
{
    // These match only without modifiers; Shift+Up, like any other key, goes to the base class.
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
        moveEffectBy (1);
    else if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
        moveEffectBy (-1);
    else
        return juce::Button::keyPressed (key);
    return true;
}

// A screen reader hears the step's number as its title and its effect as its value; pressing it
// moves the step to the next effect, as a click does.
std::unique_ptr<juce::AccessibilityHandler> StepButton::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { triggerClick(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyTextValue> ([this] { return getEffectName(); }) });
}

bool StepButton::setLightLevel (float level) noexcept
{
    // An unlit step is given 0 on each tick and returns false here, which spares it a repaint.
    if (level == lightLevel)
        return false;
    lightLevel = level;
    return true;
}

// The disc flares from its centre in a lighter shade of its own effect, under a rim of that
// shade, fading with the level; the rim's colour keeps it apart from the playing step's cream ring.
void StepButton::paintLight (juce::Graphics& g, juce::Colour face, float diameter) const
{
    const auto flare = face.brighter (lightFlareBrightening);
    const auto centre = juce::Point<float> (2.0f + diameter * 0.5f, 2.0f + diameter * 0.5f);
    // Radial, from white at the centre to the flare shade at the disc's edge. At a level of 0.5
    // the alphas are 0.4 at the centre, 0.2 at the edge and 0.45 on the rim.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lightFlareAlpha * lightLevel), centre,
                                             flare.withAlpha (lightFlareAlpha * lightLevel * 0.5f),
                                             centre.translated (diameter * 0.5f, 0.0f), true));
    g.fillEllipse (2.0f, 2.0f, diameter, diameter);
    g.setColour (flare.withAlpha (lightRimAlpha * lightLevel));
    g.drawEllipse (1.5f, 1.5f, diameter + 1.0f, diameter + 1.0f, lightRimThickness);
}

void StepButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The diameter follows the width alone, with 2 pixels free on each side; the height left below
    // the disc holds the step number.
    const auto d = w - 4.0f;
    const auto effectIndex = shownEffect;
    const auto& look = stepEffectLooks[(size_t) effectIndex];

    auto face = juce::Colour (look.face);
    if (highlighted)
        face = face.brighter (0.16f);

    // A shadow 3 pixels lower than the disc. It has to be drawn first, so that only its lower
    // crescent shows.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (2.0f, 5.0f, d, d);

    // A pressed disc loses the brighter top, which makes it look pushed in.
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

    // Painted after the ring and before the label, so the flare never covers the text.
    if (lightLevel > 0.0f)
        paintLight (g, face, d);

    const auto di = juce::roundToInt (d);
    // DRY has the one dark face and takes a pale label; the other faces are light enough for a
    // dark one.
    g.setColour (effectIndex == dryIndex ? Palette::cream.withAlpha ((juce::uint8) 0xB8) : Palette::night);
    g.setFont (compat::makeFont (juce::jlimit (10.0f, 16.0f, d * 0.22f), juce::Font::bold));
    // Shares the disc's centre: for a diameter of 60 the box runs from 5 to 59, centred on 32.
    g.drawFittedText (look.label, juce::Rectangle<int> (5, 5, juce::jmax (0, di - 6), juce::jmax (0, di - 6)),
                      juce::Justification::centred, 1);

    // The number starts 5 pixels below the disc, at 67 for a diameter of 60, and its box is at
    // least 10 pixels high.
    const auto y = (float) (juce::roundToInt (d + 2.0f) + 5);
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xD1));
    g.setFont (compat::makeFont (juce::jlimit (9.0f, 13.0f, d * 0.17f), juce::Font::bold));
    g.drawText (juce::String (stepNumber), juce::Rectangle<float> (0.0f, y, w, juce::jmax (10.0f, h - y)),
                juce::Justification::centred, true);
}

} // namespace brewlinger
