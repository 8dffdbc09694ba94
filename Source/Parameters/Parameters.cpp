/*
 * Defines the parameters the host sees and the ids they are found by. The layout is built from a
 * table of macros, a separate output level, and an effect choice with an amount for each step.
 * Layout and lookup form the step ids through the same two functions, so the names cannot drift
 * apart.
 */
#include "Parameters/Parameters.h"

#include "Brewing/FactoryRecipes.h"

namespace brewlinger
{

namespace
{
constexpr int versionHint = 0;
// Also the resolution of the step amounts, which share the 0 to 1 range.
constexpr float macroInterval = 0.001f;
constexpr float outputInterval = 0.01f;

struct MacroSpec
{
    const char* id;
    const char* name;
    float defaultValue;
};

// One entry short of numMacros, because output has a decibel range of its own and is added
// separately in createParameterLayout.
constexpr std::array<MacroSpec, numMacros - 1> unitMacros { {
    { ParameterIds::percolate, "Percolate", 0.55f },
    { ParameterIds::groove, "Groove", 0.45f },
    { ParameterIds::space, "Space", 0.35f },
    { ParameterIds::echo, "Echo", 0.45f },
    { ParameterIds::motion, "Motion", 0.3f },
    { ParameterIds::chaos, "Chaos", 0.1f },
    { ParameterIds::swing, "Swing", 0.12f },
    { ParameterIds::sensitivity, "Sensitivity", 0.5f },
    { ParameterIds::mix, "Mix", 0.5f },
} };

juce::ParameterID makeId (const juce::String& id)
{
    return juce::ParameterID { id, versionHint };
}

// A choice parameter's plain value is its position in this list, so reordering stepEffectNames
// changes what a stored step number selects.
juce::StringArray stepEffectChoices()
{
    juce::StringArray choices;
    for (auto* name : stepEffectNames)
        choices.add (name);
    return choices;
}
} // namespace

// Indices count from 0 and ids from 1: step 0 is "step1" and step 15 would be "step16".
juce::String stepParameterId (int stepIndex)
{
    return "step" + juce::String (stepIndex + 1);
}

juce::String amountParameterId (int stepIndex)
{
    return "amount" + juce::String (stepIndex + 1);
}

// Macros come first, then step and amount in turn: step1, amount1, step2, amount2.
juce::StringArray allParameterIds()
{
    juce::StringArray ids;
    for (auto* id : macroParameterIds)
        ids.add (id);
    for (int step = 0; step < numSteps; ++step)
    {
        ids.add (stepParameterId (step));
        ids.add (amountParameterId (step));
    }
    return ids;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& macro : unitMacros)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeId (macro.id), macro.name, juce::NormalisableRange<float> (0.0f, 1.0f, macroInterval), macro.defaultValue));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        makeId (ParameterIds::output), "Output",
        juce::NormalisableRange<float> (minOutputDb, maxOutputDb, outputInterval), 0.0f));

    const auto choices = stepEffectChoices();
    // The first factory recipe supplies the default steps, so the recipe list must not be empty,
    // and changing its first entry changes the defaults of a new instance.
    const auto& defaultPattern = factoryRecipes().front().steps;

    for (int step = 0; step < numSteps; ++step)
    {
        const auto number = juce::String (step + 1);
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            makeId (stepParameterId (step)), "Step " + number, choices, defaultPattern[(size_t) step]));
        // Amounts start at 1.0 rather than taking a value from the recipe.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeId (amountParameterId (step)), "Step " + number + " Depth and Chance",
            juce::NormalisableRange<float> (0.0f, 1.0f, macroInterval), 1.0f));
    }

    return layout;
}

} // namespace brewlinger
