#include "Editor/PluginEditor.h"

#include <cmath>
#include <utility>

using namespace brewlinger;

namespace
{
// Rounds to nearest with ties to even, like the layout's own rounding.
int roundEven (float value)
{
    return (int) std::nearbyint (value);
}

// How far the shake swings a step button: 0.72 of one of 16 columns across 87 % of the width,
// and up to 10 pixels of bob.
constexpr float shakeColumnSpan = 0.87f * 0.0625f * 0.72f;
constexpr float shakeBobPixels = 10.0f;
constexpr float shakeBobPhasePerStep = 0.72f;
constexpr int tubeRepaintMargin = 4;
} // namespace

// The editor shows what the session and the processor do: the session renders captured bars
// whether or not a window is open and tells the editor when its state moves; the tick animates
// and follows what the audio thread publishes (the playing step, the capture's progress).
// Nobody sees a hidden or minimised window, or one whose host closed the view: its tick only
// counts, and the window catches up with every tick it missed as soon as it shows again.
void BrewlingerAudioProcessorEditor::timerCallback()
{
    ++ticksPending;
    if (isShowing())
        showPendingTicks();
}

void BrewlingerAudioProcessorEditor::visibilityChanged()
{
    catchUpIfShown();
}

void BrewlingerAudioProcessorEditor::parentHierarchyChanged()
{
    catchUpIfShown();
}

void BrewlingerAudioProcessorEditor::catchUpIfShown()
{
    if (ticksPending > 0 && isShowing())
        showPendingTicks();
}

// Each step compares what it would show with what is shown and repaints only what differs, so a
// tick in which nothing changed paints nothing at all.
void BrewlingerAudioProcessorEditor::showPendingTicks()
{
    const int ticks = std::exchange (ticksPending, 0);
    countDownMessageHold (ticks);
    countDownFlashes (ticks);
    stepShake (ticks);
    markPlayingStep();
    followStepParameters();
    followCaptureState();
    followTubeReadiness();
}

void BrewlingerAudioProcessorEditor::repaintClipped (juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection (getLocalBounds());
    if (! clipped.isEmpty())
        repaint (clipped);
}

void BrewlingerAudioProcessorEditor::countDownFlashes (int ticks)
{
    bool anyRunning = false;
    for (auto& frames : flashFrames)
    {
        if (frames > 0)
        {
            frames = juce::jmax (0, frames - ticks);
            anyRunning = true;
        }
    }

    // The glows lie in the band of the four action buttons, so only that band needs painting.
    if (anyRunning)
    {
        const auto h = (float) getHeight();
        repaintClipped ({ 0, roundEven (0.10f * h), getWidth(), roundEven (0.17f * h) });
    }
}

void BrewlingerAudioProcessorEditor::stepShake (int ticks)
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

void BrewlingerAudioProcessorEditor::markPlayingStep()
{
    const int playing = processor.getCurrentStep();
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
void BrewlingerAudioProcessorEditor::followStepParameters()
{
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        if (stepButtons[i]->followParameter())
            stepButtons[i]->repaint();
        if (amountControls[i]->followParameter())
            amountControls[i]->repaint();
    }
}

void BrewlingerAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followCaptureState();
    followTubeReadiness();
}

void BrewlingerAudioProcessorEditor::followCaptureState()
{
    switch (processor.getCaptureState())
    {
        case CaptureState::WaitingForStep1:
            showCaptureInProgress (EditorTexts::waitingForStep1);
            break;

        case CaptureState::Capturing:
            showCaptureInProgress (EditorTexts::capturingOriginalLoop);
            break;

        case CaptureState::Captured:
            if (processor.getSession().getRenderPhase() == RenderPhase::creating)
                showStateText (EditorTexts::creatingWav);
            else if (processor.getSession().getRenderPhase() == RenderPhase::failed)
                showStateText (EditorTexts::recycleRenderFailed);
            break;

        case CaptureState::Previewing:
            dragPad->setVisible (true);
            showStateText (EditorTexts::previewing);
            break;

        case CaptureState::Idle:
        default:
            break;
    }
}

// The tube is the only place that offers the WAV, so it must not promise one that is not there.
void BrewlingerAudioProcessorEditor::followTubeReadiness()
{
    const bool ready = processor.getCaptureState() == CaptureState::Previewing;
    if (ready == tubeLooksReady)
        return;
    tubeLooksReady = ready;
    repaintClipped (dragPad->getBounds().expanded (tubeRepaintMargin));
}

// The pad offers the last preview, which a capture in progress is about to replace.
void BrewlingerAudioProcessorEditor::showCaptureInProgress (const char* message)
{
    dragPad->setVisible (false);
    showStateText (message);
}

// The state's text waits while a command's message is still being read.
void BrewlingerAudioProcessorEditor::showStateText (const char* message)
{
    if (messageHoldLeft == 0)
        statusLabel.setText (message, juce::dontSendNotification);
}

void BrewlingerAudioProcessorEditor::countDownMessageHold (int ticks)
{
    messageHoldLeft = juce::jmax (0, messageHoldLeft - ticks);
}
