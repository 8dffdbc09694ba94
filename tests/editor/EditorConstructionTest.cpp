/*
 * Opens editors without pressing anything and checks how they are built: child order,
 * transparency, names, colours, cursors and the recipe list. Most tests use the OpenEditor fixture
 * and reach private members through EditorTestAccess. The last one creates the processor and
 * editor by hand, because the program has to be chosen before the editor exists.
 */
#include "Brewing/FactoryRecipes.h"
#include "Editor/Palette.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
namespace Palette = brewlinger::Palette;

// Order matters because JUCE paints later children over earlier ones and offers them mouse clicks
// first. The expected list is built back to front: 10 knobs with labels, 16 steps with amount
// controls, then 14 single controls, 66 in all.
TEST (EditorConstruction, ChildrenFollowThePartsZOrder)
{
    OpenEditor open;
    auto& e = open.editor;

    std::vector<juce::Component*> expected;
    for (int k = 0; k < 10; ++k)
    {
        expected.push_back (&Access::knob (e, k));
        expected.push_back (&Access::knobLabel (e, k));
    }
    for (int i = 0; i < 16; ++i)
    {
        expected.push_back (&Access::stepButton (e, i));
        expected.push_back (&Access::amountControl (e, i));
    }
    for (auto* c : std::initializer_list<juce::Component*> {
             &Access::randomiseButton (e), &Access::shuffleButton (e), &Access::flipButton (e), &Access::recycleButton (e),
             &Access::dragPad (e), &Access::previousButton (e), &Access::statusLabel (e), &Access::xyLiveButton (e),
             &Access::saveButton (e), &Access::loadButton (e), &Access::recipeBox (e), &Access::previousRecipeButton (e),
             &Access::nextRecipeButton (e), &Access::recipeLabel (e) })
        expected.push_back (c);

    const auto controls = controlsInZOrder (e);
    // Further children may follow the listed ones, so the count is a minimum. The ASSERT also
    // stops the test before the loop could index past the end of a shorter list.
    ASSERT_GE (controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (controls[i], expected[i]) << "child " << i;
}

TEST (EditorConstruction, HitAreasAreNearlyInvisibleButClickable)
{
    OpenEditor open;
    auto& e = open.editor;
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &Access::randomiseButton (e), &Access::shuffleButton (e), &Access::flipButton (e), &Access::recycleButton (e),
             &Access::dragPad (e), &Access::saveButton (e), &Access::loadButton (e), &Access::previousButton (e),
             &Access::recipeLabel (e) })
    {
        // Compared as an 8-bit level, because 3 of 255 is about 0.0118 and an exact float
        // comparison would be fragile.
        EXPECT_EQ (juce::roundToInt (c->getAlpha() * 255.0f), 3) << c->getName();
    }
    // The drag pad stays hidden in a new editor, since there is no preview to drag yet.
    EXPECT_FALSE (Access::dragPad (e).isVisible());
    EXPECT_TRUE (Access::randomiseButton (e).isVisible());
    // Ordinary controls stay fully opaque, which shows that the low alpha is limited to the hit
    // areas.
    EXPECT_EQ (Access::knob (e, 0).getAlpha(), 1.0f);
    EXPECT_EQ (Access::recipeBox (e).getAlpha(), 1.0f);
}

TEST (EditorConstruction, NamesTextsColoursAndCursors)
{
    OpenEditor open;
    auto& e = open.editor;

    EXPECT_EQ (Access::randomiseButton (e).getName(), "Musical randomise");
    EXPECT_EQ (Access::shuffleButton (e).getName(), "Shuffle effect steps");
    EXPECT_EQ (Access::flipButton (e).getName(), "Flip to musical opposite");
    EXPECT_EQ (Access::recycleButton (e).getName(), "ReCycle pattern and export WAV");
    EXPECT_EQ (Access::stepButton (e, 3).getName(), "Step");
    // The index counts from 0 and stepNumber from 1, so the button at index 3 is step 4.
    EXPECT_EQ (Access::stepButton (e, 3).stepNumber, 4);
    EXPECT_EQ (Access::saveButton (e).getButtonText(), "SAVE");
    EXPECT_EQ (Access::loadButton (e).getName(), "LOAD");
    EXPECT_EQ (Access::previousButton (e).getButtonText(), "PREVIOUS");
    EXPECT_EQ (Access::xyLiveButton (e).getButtonText(), "XY LIVE");
    EXPECT_EQ (Access::recipeLabel (e).getText(), "FACTORY RECIPE");
    // The status starts empty, so any text found there later was written by a command or a tick.
    EXPECT_TRUE (Access::statusLabel (e).getText().isEmpty());

    EXPECT_EQ (Access::knobLabel (e, 0).getText(), "PERCOLATE");
    EXPECT_EQ (Access::knobLabel (e, 7).getText(), "SENSITIVITY");
    EXPECT_EQ (Access::knobLabel (e, 0).findColour (juce::Label::textColourId), juce::Colour (0xFFA52F32));
    // The first label has a colour of its own, while this one uses the palette ink at alpha 0xE0,
    // which is 224 of 255.
    EXPECT_EQ (Access::knobLabel (e, 1).findColour (juce::Label::textColourId), Palette::ink.withAlpha ((juce::uint8) 0xE0));
    EXPECT_EQ (Access::knob (e, 3).getComponentID(), "echo");
    EXPECT_EQ (Access::knob (e, 3).getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    EXPECT_EQ (Access::previousRecipeButton (e).findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF255569));
    EXPECT_EQ (Access::xyLiveButton (e).findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF379F9A));
    EXPECT_EQ (Access::statusLabel (e).findColour (juce::Label::textColourId), Palette::ink);

    EXPECT_EQ (Access::amountControl (e, 0).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_EQ (Access::dragPad (e).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

TEST (EditorConstruction, SelectorListsTheFortyRecipes)
{
    OpenEditor open;
    auto& box = Access::recipeBox (open.editor);
    ASSERT_EQ (box.getNumItems(), 40);
    // Item ids are the recipe index plus 1, because a JUCE ComboBox reserves id 0 for no
    // selection. The 40 recipes therefore run from id 1 to id 40.
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (0), brewlinger::factoryRecipes()[0].name);
    EXPECT_EQ (box.getItemId (39), 40);
    EXPECT_EQ (box.getItemText (39), brewlinger::factoryRecipes()[39].name);
    EXPECT_EQ (box.getSelectedId(), open.processor.getCurrentProgram() + 1);
}

TEST (EditorConstruction, ReopenedEditorSelectsTheHostsRecipeWithoutCallingItsHandler)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    // Set before the editor is created, as when a host reopens the window on a loaded session.
    processor.setCurrentProgram (7);
    ASSERT_EQ (processor.getCurrentProgram(), 7);

    // Declared after the processor so that the editor is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
    auto& box = Access::recipeBox (Access::editor (*base));
    // Program 7 appears as id 8.
    EXPECT_EQ (box.getSelectedId(), 8);
    EXPECT_EQ (Access::statusLabel (Access::editor (*base)).getText(), ""); // no handler wrote a status

    // Nothing was queued either: a dispatched change message would call the handler later.
    bool handlerCalled = false;
    // Replaces the editor's own handler once construction is over. A change message still waiting
    // in the queue would call this one when dispatched.
    box.onChange = [&] { handlerCalled = true; };
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE (handlerCalled);
    // The selection made during construction must not be written back to the processor as a new
    // program choice.
    EXPECT_EQ (processor.getCurrentProgram(), 7);
}
