#pragma once

#include "Editor/EditorSection.h"

namespace brewlinger
{

// The top right of the window: the recipe selector between its arrows, with its caption, and
// the SAVE and LOAD plates under it. What the controls do is wired by whoever owns the bar.
//
// Message thread only.
class RecipeBar : public EditorSection
{
public:
    explicit RecipeBar (int currentRecipe);
    ~RecipeBar() override;

    void resized() override;

    juce::ComboBox& getSelector() noexcept { return recipeBox; }
    juce::TextButton& getPreviousRecipeButton() noexcept { return previousRecipeButton; }
    juce::TextButton& getNextRecipeButton() noexcept { return nextRecipeButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::Label& getCaption() noexcept { return recipeLabel; }

    // Shows a factory recipe as chosen, telling nobody.
    void showRecipe (int index);
    // The selector names the kind of variation, or the preset loaded, instead of a recipe; it then
    // has no selected item.
    void showSelectorText (const juce::String& text);

private:
    juce::TextButton saveButton { "SAVE" }, loadButton { "LOAD" }, previousRecipeButton { "<" }, nextRecipeButton { ">" };
    juce::ComboBox recipeBox;
    juce::Label recipeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecipeBar)
};

} // namespace brewlinger
