#include "PluginProcessor.h"

#include "FactoryRecipes.h"

using namespace brewlinger;

void BrewlingerAudioProcessor::setCurrentProgram (int index)
{
    if (! isValidRecipeIndex (index))
        return;

    currentProgram = index;
    const auto& recipe = factoryRecipes()[(size_t) index];

    for (size_t i = 0; i < recipe.macros.size(); ++i)
        setParameterValue (macroParameterIds[i], recipe.macros[i]);

    for (int step = 0; step < numSteps; ++step)
    {
        setParameterValue (stepParameterId (step), (float) recipe.steps[(size_t) step]);
        setParameterValue (amountParameterId (step), 1.0f);
    }

    requestEngineReset();
    requestFastLevelMatch();
}

// The pattern operations arrive with the brewing work; until then they refuse.
bool BrewlingerAudioProcessor::rollMusicalPattern() { return false; }
bool BrewlingerAudioProcessor::shufflePattern() { return false; }
bool BrewlingerAudioProcessor::flipPattern() { return false; }
bool BrewlingerAudioProcessor::restorePreviousVariation() { return false; }
bool BrewlingerAudioProcessor::recyclePattern() { return false; }
