#include "Editor/StepGrid.h"

#include "Editor/EditorLayout.h"
#include "Parameters/Parameters.h"

#include <cmath>

namespace brewlinger
{

namespace
{
// How far the shake swings a step button: 0.72 of one of 16 columns across 87 % of the width,
// and up to 10 pixels of bob.
constexpr float shakeColumnSpan = 0.87f * 0.0625f * 0.72f;
constexpr float shakeBobPixels = 10.0f;
constexpr float shakeBobPhasePerStep = 0.72f;
} // namespace

StepGrid::StepGrid (juce::AudioProcessorValueTreeState& tree, std::function<int()> playing, const StepLights& stepLights)
    : playingStep (std::move (playing)), lights (stepLights)
{
    for (int i = 0; i < numSteps; ++i)
    {
        auto& button = stepButtons[(size_t) i];
        button = std::make_unique<StepButton> (tree.getParameter (stepParameterId (i)), i + 1, false);
        button->onClick = [b = button.get()] { b->advanceEffect(); };
        addAndMakeVisible (*button);

        auto& amount = amountControls[(size_t) i];
        amount = std::make_unique<StepAmountControl> (tree.getParameter (amountParameterId (i)));
        amount->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        addAndMakeVisible (*amount);

        // Tab visits each disc and then its bar.
        const auto name = "Step " + juce::String (i + 1);
        offerToKeyboard (*button, 2 * i + 1, name, "Click for the step's next effect");
        offerToKeyboard (*amount, 2 * i + 2, name + " amount", "Drag for how often and how strongly the step's effect fires");

        // What fired before the window opened is not shown.
        seenFireCounts[(size_t) i] = lights.getFireCount (i);
    }
}

StepGrid::~StepGrid() = default;

void StepGrid::resized()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());
    for (size_t i = 0; i < (size_t) numSteps; ++i)
    {
        stepButtons[i]->setBounds (layout.stepButtons[i]);
        amountControls[i]->setBounds (layout.amountControls[i]);
    }
}

void StepGrid::showTicks (int ticks)
{
    stepShake (ticks);
    markPlayingStep();
    followStepParameters();
    followStepLights (ticks);
}

void StepGrid::stepShake (int ticks)
{
    if (shakeFrame < 0)
        return;

    // Ticks missed while unseen are skipped, not played back.
    shakeFrame = juce::jmin (shakeFrame + ticks - 1, shakeLength);

    const float t = juce::jlimit (0.0f, 1.0f, (float) shakeFrame / (float) shakeLength);
    const float d = std::sin (t * juce::MathConstants<float>::pi);
    const float swing = (float) getWidth() * shakeColumnSpan * d;

    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        // Neighbours swing in opposite directions; each bobs on its own phase.
        const float side = (i % 2 == 0) ? 1.0f : -1.0f;
        const float dy = std::sin ((float) i * shakeBobPhasePerStep + t * juce::MathConstants<float>::twoPi) * shakeBobPixels * d;
        stepButtons[i]->setTransform (juce::AffineTransform::translation (side * swing, dy));
    }

    if (++shakeFrame > shakeLength)
    {
        for (auto& button : stepButtons)
            button->setTransform ({});
        shakeFrame = -1;
    }
}

void StepGrid::markPlayingStep()
{
    const int playing = playingStep();
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        auto& button = *stepButtons[i];
        const bool isPlaying = (int) i == playing;
        if (button.isCurrentStep != isPlaying)
        {
            button.isCurrentStep = isPlaying;
            button.repaint();
        }
    }
}

// Recipes, pattern commands, preset loads and host automation all change the step parameters
// without telling the widgets, from whichever thread they run on; comparing what each widget
// draws with its parameter catches every one of them within a tick, and the parameter values
// are atomics, so the audio thread is never asked to do anything for the editor.
void StepGrid::followStepParameters()
{
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        if (stepButtons[i]->followParameter())
            stepButtons[i]->repaint();
        if (amountControls[i]->followParameter())
            amountControls[i]->repaint();
    }
}

// A step whose fire count moved fired at least once since the last tick: its light starts full
// and fades over lightTicks, so a musician sees which hits fired and which the chance let pass.
void StepGrid::followStepLights (int ticks)
{
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        const auto count = lights.getFireCount ((int) i);
        auto& left = lightTicksLeft[i];
        if (count != seenFireCounts[i])
        {
            seenFireCounts[i] = count;
            left = lightTicks;
        }
        else
        {
            left = juce::jmax (0, left - ticks);
        }

        if (stepButtons[i]->setLightLevel ((float) left / (float) lightTicks))
            stepButtons[i]->repaint();
    }
}

} // namespace brewlinger
