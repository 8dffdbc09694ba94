#pragma once

#include "Editor/EditorTexts.h"
#include "Editor/FlaskShelf.h"
#include "Editor/RecipeBar.h"
#include "Editor/StepGrid.h"
#include "Editor/Tube.h"

class BrewlingerAudioProcessor;

namespace brewlinger
{

// What the window's command controls do: the flasks, PREVIOUS and the recipe selector with its
// arrows run the processor's operations and answer on the sections (the flask's flash, the
// selector's text, the status line, the shake, the tube).
//
// Message thread only.
class EditorCommands
{
public:
    EditorCommands (BrewlingerAudioProcessor&, FlaskShelf&, StepGrid&, Tube&, RecipeBar&);
    ~EditorCommands();

private:
    void roll();
    void shuffle();
    void flip();
    void recycle();
    void previous();
    void stepRecipe (int delta);
    void recipeChosen();

    bool patternCommandRan (bool ran, const EditorTexts::PatternCommandTexts&);
    juce::String refusalText (const EditorTexts::PatternCommandTexts&) const;
    void reportPatternCommand (const EditorTexts::PatternCommandTexts&);
    void reportStatus (const juce::String& message);
    void reportRecipe (int index);
    bool isPreviewing() const;

    BrewlingerAudioProcessor& processor;
    FlaskShelf& flasks;
    StepGrid& steps;
    Tube& tube;
    RecipeBar& recipes;

    JUCE_DECLARE_NON_COPYABLE (EditorCommands)
};

} // namespace brewlinger
