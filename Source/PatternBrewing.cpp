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
