/*
 * Builds the factory recipe selector with its arrows, caption and two file buttons, and places
 * them from the shared window layout. Recipes are numbered from 0 outside this class, while the
 * combo box items carry ids from 1. The buttons and the selector get no handlers here; the owner
 * attaches them through the getters. The two show methods change only what the selector displays
 * and send no notification.
 */
#include "Editor/RecipeBar.h"

#include "Editor/EditorLayout.h"
#include "Editor/EditorTexts.h"
#include "Brewing/FactoryRecipes.h"
#include "Editor/Palette.h"

namespace brewlinger
{

RecipeBar::RecipeBar (int currentRecipe)
{
    for (auto* fileButton : { &saveButton, &loadButton })
    {
        setTextButtonColours (*fileButton, Palette::cream, Palette::teal, Palette::ink);
        addAndMakeVisible (*fileButton);
        // Alpha changes only how strongly the button is drawn; it still takes clicks and keys.
        fileButton->setAlpha (hitAreaAlpha);
    }

    const auto& recipes = factoryRecipes();
    recipeBox.addSectionHeading (EditorTexts::brewsHeading);
    // Ids start at 1 because a combo box reads id 0 as nothing selected: recipes[0] gets id 1.
    for (int j = 1; j <= numFactoryRecipes; ++j)
    {
        // Headings have no id and are skipped when items are counted, so they do not shift the
        // item index away from the recipe index.
        if (j - 1 == firstReseqRecipe)
            recipeBox.addSectionHeading (EditorTexts::reseqHeading);
        recipeBox.addItem (recipes[(size_t) (j - 1)].name, j);
    }
    // An index outside the list selects nothing.
    recipeBox.setSelectedItemIndex (currentRecipe, juce::dontSendNotification);
    recipeBox.setColour (juce::ComboBox::backgroundColourId, Palette::teal);
    recipeBox.setColour (juce::ComboBox::textColourId, Palette::cream);
    recipeBox.setColour (juce::ComboBox::outlineColourId, Palette::night);
    recipeBox.setColour (juce::ComboBox::arrowColourId, Palette::cream);
    addAndMakeVisible (recipeBox);

    for (auto* arrow : { &previousRecipeButton, &nextRecipeButton })
    {
        setTextButtonColours (*arrow, Palette::night, Palette::teal.brighter (0.14f), Palette::cream, Palette::cream);
        addAndMakeVisible (*arrow);
    }

    offerToKeyboard (previousRecipeButton, 1, "Previous recipe", "The factory recipe before this one");
    // The count in this text is a literal and has to be kept in step with numFactoryRecipes by
    // hand.
    offerToKeyboard (recipeBox, 2, "Factory recipe", "Choose one of the 40 factory recipes");
    offerToKeyboard (nextRecipeButton, 3, "Next recipe", "The factory recipe after this one");
    offerToKeyboard (saveButton, 4, "Save preset", "Save the sound as a preset file");
    offerToKeyboard (loadButton, 5, "Load preset", "Load a preset file");

    recipeLabel.setText ("FACTORY RECIPE", juce::dontSendNotification);
    recipeLabel.setColour (juce::Label::textColourId, Palette::ink.withAlpha ((juce::uint8) 0xB8));
    recipeLabel.setJustificationType (juce::Justification::centredRight);
    // The caption only shows text: a click on it reaches what lies beneath.
    recipeLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (recipeLabel);
    recipeLabel.setAlpha (hitAreaAlpha);
}

RecipeBar::~RecipeBar() = default;

void RecipeBar::resized()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());
    recipeLabel.setBounds (layout.recipeLabel);
    previousRecipeButton.setBounds (layout.previousRecipeButton);
    recipeBox.setBounds (layout.recipeBox);
    nextRecipeButton.setBounds (layout.nextRecipeButton);
    saveButton.setBounds (layout.saveButton);
    loadButton.setBounds (layout.loadButton);
}

// The index counts from 0, so 4 selects the item with id 5. Staying silent keeps a display update
// from looking like a user's choice.
void RecipeBar::showRecipe (int index)
{
    recipeBox.setSelectedItemIndex (index, juce::dontSendNotification);
}

// Text equal to an item's name selects that item; other text leaves the selected id at 0.
void RecipeBar::showSelectorText (const juce::String& text)
{
    recipeBox.setText (text, juce::dontSendNotification);
}

} // namespace brewlinger
