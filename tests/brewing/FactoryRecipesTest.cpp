/*
 * Checks what choosing a factory recipe does to the processor's parameters, its stored previous
 * variation, the capture and the playing engine. Each test builds its own processor, chooses
 * recipes by program number or arms one directly, and reads the outcome back through the parameter
 * tree and getters. Recipes up to 22 only set a sound, while the ReSeq recipes from 23 on also arm
 * a capture with their style. Parameters change at once, but the engine reset shows only after the
 * next audio block, so that test has to play one.
 */
#include "processor/ProcessorTestSupport.h"

#include "Brewing/FactoryRecipes.h"

#include <gtest/gtest.h>

#include <set>

using namespace brewlinger;

namespace
{
// The id must name an existing parameter: JUCE returns a null pointer for an unknown one, and the
// result is dereferenced directly.
float valueOf (BrewlingerAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// A recipe stores macros and steps but is also expected to put all step amounts back to 1, so
// leftovers from earlier edits fail here.
void expectRecipeSound (BrewlingerAudioProcessor& processor, int index)
{
    const auto& recipe = factoryRecipes()[(size_t) index];
    for (size_t i = 0; i < recipe.macros.size(); ++i)
        EXPECT_NEAR (valueOf (processor, macroParameterIds[i]), recipe.macros[i], 1.0e-6f) << recipe.name << " " << macroParameterIds[i];
    for (int step = 0; step < numSteps; ++step)
    {
        EXPECT_EQ ((int) valueOf (processor, stepParameterId (step)), recipe.steps[(size_t) step]) << recipe.name << " step " << step + 1;
        EXPECT_EQ (valueOf (processor, amountParameterId (step)), 1.0f);
    }
}
} // namespace

TEST (FactoryRecipes, EveryRecipeSetsItsSoundAndKeepsTheOutputLevel)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setParameterValue ("output", -4.5f);
    std::set<juce::String> names;

    for (int index = 0; index < numFactoryRecipes; ++index)
    {
        // Disturbs one amount before each recipe, a different step each time (recipe 17 gets step
        // index 1), so the check for 1 proves a real reset. The output level is set only once and
        // has to survive all the recipes.
        processor.setParameterValue (amountParameterId (index % numSteps), 0.25f);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        expectRecipeSound (processor, index);
        EXPECT_FLOAT_EQ (valueOf (processor, "output"), -4.5f);
        names.insert (processor.getProgramName (index));
    }

    // The set drops duplicates, so a full count means that all names differ.
    EXPECT_EQ (names.size(), (size_t) numFactoryRecipes);
    EXPECT_EQ (processor.getProgramName (0), "First Brew");
    EXPECT_EQ (processor.getProgramName (22), "Final Pour");
    EXPECT_EQ (processor.getProgramName (23), "ReSeq: Kick Exchange");
    EXPECT_EQ (processor.getProgramName (39), "ReSeq: Alternate Universe");
}

TEST (FactoryRecipes, IndicesOutsideTheTableChangeNothing)
{
    BrewlingerAudioProcessor processor;
    processor.setCurrentProgram (5);
    processor.setParameterValue ("mix", 0.111f);

    // 40 is the first index past the table. The mix value was set after recipe 5, so applying any
    // recipe again would probably overwrite it.
    for (int index : { -1, 40, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 0.111f);
        EXPECT_EQ (processor.getProgramName (index), "");
    }
}

TEST (FactoryRecipes, ChoosingAnotherRecipeStoresThePreviousVariationOnce)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setParameterValue ("amount3", 0.5f);
    processor.setParameterValue ("step3", 6.0f);

    processor.setCurrentProgram (4);
    const auto stored = processor.getPreviousVariation();
    ASSERT_TRUE (stored.exists);
    EXPECT_FALSE (stored.hasAudio);
    // Parameter ids count steps from 1 and the stored arrays from 0, so "step3" is found at index
    // 2.
    EXPECT_EQ (stored.steps[2], 6);
    EXPECT_NEAR (stored.amounts[2], 0.5f, 1.0e-6f);
    EXPECT_NEAR (stored.macros[0], 0.55f, 1.0e-6f);

    // The same recipe again re-applies its values but keeps the earlier sound as the previous one.
    processor.setParameterValue ("amount9", 0.2f);
    processor.setCurrentProgram (4);
    expectRecipeSound (processor, 4);
    EXPECT_EQ (processor.getPreviousVariation().steps, stored.steps);
    EXPECT_EQ (processor.getPreviousVariation().amounts, stored.amounts);
}

TEST (FactoryRecipes, ReseqRecipesArmACaptureWithTheirStyle)
{
    struct Case
    {
        int recipe;
        int style;
    };
    // In these cases the style is the recipe number minus 15.
    for (const auto& c : { Case { 23, 8 }, Case { 30, 15 }, Case { 39, 24 } })
    {
        BrewlingerAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setCurrentProgram (c.recipe);
        EXPECT_TRUE (processor.getReseqRequest().mode);
        EXPECT_EQ (processor.getReseqRequest().style, c.style);
        EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
        EXPECT_EQ (processor.getCaptureTarget(), 96000);
    }

    // Brews leave the capture alone.
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setCurrentProgram (22);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Idle);
    EXPECT_EQ (processor.getReseqRequest().style, 0);
}

TEST (FactoryRecipes, ReseqSeedMixesRecipeClockAndTag)
{
    BrewlingerAudioProcessor processor;
    const auto before = juce::Time::getMillisecondCounter();
    processor.armReseqRecipe (99); // clamped to the last ReSeq recipe
    const auto after = juce::Time::getMillisecondCounter();

    EXPECT_EQ (processor.getReseqRequest().style, 24);
    // XOR undoes itself, so applying the same recipe product and tag again leaves the clock value,
    // which must lie between the two readings.
    const auto clock = processor.getReseqRequest().seed ^ (17u * 0x9E3779B9u) ^ BrewlingerAudioProcessor::reseqSeedTag;
    EXPECT_GE (clock, before);
    EXPECT_LE (clock, after);

    // Before prepareToPlay there is no buffer, so nothing can be captured.
    EXPECT_EQ (processor.getCaptureTarget(), 0);
}

TEST (FactoryRecipes, RecipeResetsTheEngineAndOpensTheFastMatchAtTheNextBlock)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // 14 blocks of 512 are 7168 samples, more than the 6000 of a sixteenth at 120 BPM, so the
    // engine has left step 0 and a reset can be seen.
    brewlinger::testing::playBlocks (processor, nullptr, 14, 512);
    ASSERT_NE (processor.getEngine().getStep(), 0);

    // One block that fills the level matcher's window: the window is measured as it ends.
    processor.setCurrentProgram (7);
    // Asked after the recipe is chosen, so that the single block ends exactly with the window. By
    // then one window length has been used up from the 72000 samples (1.5 s) of fast matching.
    const int window = processor.getOutputLevelMatcher().samplesLeftInWindow();
    brewlinger::testing::playBlocks (processor, nullptr, 1, window);
    EXPECT_EQ (processor.getEngine().getStep(), 0);
    EXPECT_EQ (processor.getOutputLevelMatcher().getFastMatchSamples(), 72000 - brewlinger::OutputLevelMatcher::windowLength);
}
