#include "Editor/EditorCommands.h"

#include "Brewing/FactoryRecipes.h"
#include "Plugin/PluginProcessor.h"

namespace brewlinger
{

EditorCommands::EditorCommands (BrewlingerAudioProcessor& p, FlaskShelf& f, StepGrid& s, Tube& t, RecipeBar& r)
    : processor (p), flasks (f), steps (s), tube (t), recipes (r)
{
    flasks.getButton (FlaskShelf::roll).onClick = [this] { roll(); };
    flasks.getButton (FlaskShelf::shuffle).onClick = [this] { shuffle(); };
    flasks.getButton (FlaskShelf::flip).onClick = [this] { flip(); };
    flasks.getButton (FlaskShelf::recycle).onClick = [this] { recycle(); };
    tube.getPreviousButton().onClick = [this] { previous(); };
    recipes.getPreviousRecipeButton().onClick = [this] { stepRecipe (-1); };
    recipes.getNextRecipeButton().onClick = [this] { stepRecipe (+1); };
    recipes.getSelector().onChange = [this] { recipeChosen(); };
}

EditorCommands::~EditorCommands()
{
    for (auto flask : { FlaskShelf::roll, FlaskShelf::shuffle, FlaskShelf::flip, FlaskShelf::recycle })
        flasks.getButton (flask).onClick = nullptr;
    tube.getPreviousButton().onClick = nullptr;
    recipes.getPreviousRecipeButton().onClick = nullptr;
    recipes.getNextRecipeButton().onClick = nullptr;
    recipes.getSelector().onChange = nullptr;
}

// Read after the operation: the operation itself may have moved the capture state.
bool EditorCommands::isPreviewing() const
{
    return processor.getCaptureState() == CaptureState::Previewing;
}

void EditorCommands::reportPatternCommand (const EditorTexts::PatternCommandTexts& texts)
{
    recipes.showSelectorText (texts.selector);
    reportStatus (isPreviewing() ? texts.whilePreviewing : texts.otherwise);
}

// A message after which a capture waits for the transport invites the user to play.
void EditorCommands::reportStatus (const juce::String& message)
{
    if (processor.getCaptureState() == CaptureState::WaitingForStep1)
        tube.showInvitationToPlay (message);
    else
        tube.showStatus (message);
}

//==============================================================================
void EditorCommands::roll()
{
    flasks.flash (FlaskShelf::roll);
    processor.rollMusicalPattern();
    // A roll never arms a capture, so the render hand-shake is left as it is.
    reportPatternCommand (EditorTexts::roll);
}

// A refused operation changes nothing but the status line, which says why where it can.
bool EditorCommands::patternCommandRan (bool ran, const EditorTexts::PatternCommandTexts& texts)
{
    if (! ran)
        tube.showError (refusalText (texts));
    return ran;
}

juce::String EditorCommands::refusalText (const EditorTexts::PatternCommandTexts& texts) const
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

void EditorCommands::shuffle()
{
    flasks.flash (FlaskShelf::shuffle);
    if (! patternCommandRan (processor.shufflePattern(), EditorTexts::shuffle))
        return;
    steps.startShake();
    reportPatternCommand (EditorTexts::shuffle);
}

void EditorCommands::flip()
{
    flasks.flash (FlaskShelf::flip);
    if (! patternCommandRan (processor.flipPattern(), EditorTexts::flip))
        return;
    // The operation forgets its flip memory exactly when it undid its own earlier flip.
    const bool restored = ! processor.getFlipMemory().valid;
    reportPatternCommand (restored ? EditorTexts::flipRestore : EditorTexts::flip);
}

void EditorCommands::recycle()
{
    flasks.flash (FlaskShelf::recycle);
    if (! patternCommandRan (processor.recyclePattern(), EditorTexts::recycle))
        return;
    tube.hideDragPad();
    reportPatternCommand (EditorTexts::recycle);
}

void EditorCommands::previous()
{
    if (patternCommandRan (processor.restorePreviousVariation(), EditorTexts::previous))
        reportPatternCommand (EditorTexts::previous);
}

//==============================================================================
void EditorCommands::reportRecipe (int index)
{
    if (isReseqRecipe (index))
        reportStatus (EditorTexts::reseqArmed);
    else
        tube.showStatus (EditorTexts::recipePrefix + processor.getProgramName (index).toUpperCase());
}

// The arrows continue from the processor's current recipe, not from the selector, which may be
// showing a pattern text.
void EditorCommands::stepRecipe (int delta)
{
    const int index = ((processor.getCurrentProgram() + delta) % numFactoryRecipes + numFactoryRecipes) % numFactoryRecipes;
    processor.setCurrentProgram (index);
    recipes.showRecipe (index);
    reportRecipe (index);
}

void EditorCommands::recipeChosen()
{
    const int index = recipes.getSelector().getSelectedItemIndex();
    processor.setCurrentProgram (index);
    reportRecipe (index);
}

} // namespace brewlinger
