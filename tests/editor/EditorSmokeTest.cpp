/*
 * Opens the editor through the processor as a host does, and checks its opening size, its size
 * limits and that it can be reopened.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

TEST (Editor, CreatesPaintsAndResizesWithinItsLimits)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 750);

    // The snapshot makes the whole editor paint once.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1000);

    // The host and the corner resizer size the window through the constrainer.
    editor->setBoundsConstrained ({ 0, 0, 2000, 2000 });
    EXPECT_LE (editor->getWidth(), 1400);
    EXPECT_LE (editor->getHeight(), 1050);
    editor->setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_GE (editor->getWidth(), 800);
    EXPECT_GE (editor->getHeight(), 600);
}

TEST (Editor, SurvivesSeveralOpenCloseCycles)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        // Each editor is destroyed at the end of its pass while the processor lives on, so the
        // next one opens on the state left behind.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_EQ (editor->getWidth(), 1000);
    }
}
