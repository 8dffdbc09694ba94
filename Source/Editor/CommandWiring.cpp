#include "Editor/PluginEditor.h"

#include "Brewing/FactoryRecipes.h"

using namespace brewlinger;

namespace
{
constexpr float xyLiveArrowSize = 13.0f;
} // namespace

void BrewlingerAudioProcessorEditor::wireCommands()
{
    randomiseButton->onClick = [this] { roll(); };
    shuffleButton->onClick = [this] { shuffle(); };
    flipButton->onClick = [this] { flip(); };
    recycleButton->onClick = [this] { recycle(); };
    previousButton.onClick = [this] { previous(); };
    previousRecipeButton.onClick = [this] { stepRecipe (-1); };
    nextRecipeButton.onClick = [this] { stepRecipe (+1); };
    recipeBox.onChange = [this] { recipeChosen(); };
    xyLiveButton.onClick = [this] { openXyLive(); };
}

//==============================================================================
void BrewlingerAudioProcessorEditor::showStatus (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    messageHoldLeft = messageHoldTicks;
}

void BrewlingerAudioProcessorEditor::showError (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    messageHoldLeft = errorHoldTicks;
}

// The selector names the kind of variation instead of a recipe; it then has no selected item.
void BrewlingerAudioProcessorEditor::showSelectorText (const char* text)
{
    recipeBox.setText (text, juce::dontSendNotification);
}

// The flash starts before the operation, so a refused command still answers at its button.
void BrewlingerAudioProcessorEditor::flashButton (int index)
{
    if (index < 0 || index >= (int) flashFrames.size())
        return;
    flashFrames[(size_t) index] = flashLength;
    repaint();
}

// Read after the operation: the operation itself may have moved the capture state.
bool BrewlingerAudioProcessorEditor::isPreviewing() const
{
    return processor.getCaptureState() == CaptureState::Previewing;
}

void BrewlingerAudioProcessorEditor::reportPatternCommand (const EditorTexts::PatternCommandTexts& texts)
{
    showSelectorText (texts.selector);
    showStatus (isPreviewing() ? texts.whilePreviewing : texts.otherwise);
}

//==============================================================================
void BrewlingerAudioProcessorEditor::roll()
{
    flashButton (rollFlash);
    processor.rollMusicalPattern();
    // A roll never arms a capture, so the render hand-shake is left as it is.
    reportPatternCommand (EditorTexts::roll);
}

// A refused operation changes nothing but the status line, which says why where it can.
bool BrewlingerAudioProcessorEditor::patternCommandRan (bool ran, const EditorTexts::PatternCommandTexts& texts)
{
    if (! ran)
        showError (refusalText (texts));
    return ran;
}

juce::String BrewlingerAudioProcessorEditor::refusalText (const EditorTexts::PatternCommandTexts& texts) const
{
    if (&texts == &EditorTexts::previous)
    {
        const auto state = processor.getCaptureState();
        const bool capturing = state != CaptureState::Idle && state != CaptureState::Previewing;
        return capturing && processor.getPreviousVariation().exists ? EditorTexts::previousWhileCapturing : texts.refused;
    }
    if (! processor.getLoopRecorder().isPrepared())
        return texts.refused + juce::String (EditorTexts::causeSeparator) + EditorTexts::noAudioRunning;
    return texts.refused;
}

void BrewlingerAudioProcessorEditor::shuffle()
{
    flashButton (shuffleFlash);
    if (! patternCommandRan (processor.shufflePattern(), EditorTexts::shuffle))
        return;
    shakeFrame = 0;
    reportPatternCommand (EditorTexts::shuffle);
}

void BrewlingerAudioProcessorEditor::flip()
{
    flashButton (flipFlash);
    if (! patternCommandRan (processor.flipPattern(), EditorTexts::flip))
        return;
    // The operation forgets its flip memory exactly when it undid its own earlier flip.
    const bool restored = ! processor.getFlipMemory().valid;
    reportPatternCommand (restored ? EditorTexts::flipRestore : EditorTexts::flip);
}

void BrewlingerAudioProcessorEditor::recycle()
{
    flashButton (recycleFlash);
    if (! patternCommandRan (processor.recyclePattern(), EditorTexts::recycle))
        return;
    dragPad->setVisible (false);
    reportPatternCommand (EditorTexts::recycle);
}

void BrewlingerAudioProcessorEditor::previous()
{
    if (patternCommandRan (processor.restorePreviousVariation(), EditorTexts::previous))
        reportPatternCommand (EditorTexts::previous);
}

//==============================================================================
void BrewlingerAudioProcessorEditor::reportRecipe (int index)
{
    if (isReseqRecipe (index))
        showStatus (EditorTexts::reseqArmed);
    else
        showStatus (EditorTexts::recipePrefix + processor.getProgramName (index).toUpperCase());
}

// The arrows continue from the processor's current recipe, not from the selector, which may be
// showing a pattern text.
void BrewlingerAudioProcessorEditor::stepRecipe (int delta)
{
    const int index = ((processor.getCurrentProgram() + delta) % numFactoryRecipes + numFactoryRecipes) % numFactoryRecipes;
    processor.setCurrentProgram (index);
    recipeBox.setSelectedItemIndex (index, juce::dontSendNotification);
    reportRecipe (index);
}

void BrewlingerAudioProcessorEditor::recipeChosen()
{
    const int index = recipeBox.getSelectedItemIndex();
    processor.setCurrentProgram (index);
    reportRecipe (index);
}

//==============================================================================
void BrewlingerAudioProcessorEditor::openXyLive()
{
    auto pad = std::make_unique<XYPad> (processor.getParameterTree());
    xyLivePad = pad.get();

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (pad), xyLiveButton.getBounds(), this);
    box.setArrowSize (xyLiveArrowSize);
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    xyLiveBox = &box;

    showStatus (EditorTexts::xyLive);
}
