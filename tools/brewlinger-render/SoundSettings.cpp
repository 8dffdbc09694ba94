/*
 * Gives a processor the sound asked for on the command line. applySound has checkSound judge the
 * recipe, the preset's path and each setting before it changes the processor, then applies them
 * from the broadest to the narrowest. reseqRequestFor separately lays the rebuild options over the
 * processor's own choice.
 */
#include "SoundSettings.h"

#include "Brewing/FactoryRecipes.h"
#include "Parameters/NamedFiles.h"

#include <cmath>

namespace brewlinger::cli
{
namespace
{
juce::String checkSetting (BrewlingerAudioProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = processor.getParameterTree().getParameter (setting.id);
    if (parameter == nullptr || ! allParameterIds().contains (setting.id))
        return "unknown parameter id '" + setting.id + "' (see --help)";

    const auto value = parseNumber (setting.valueText);
    if (! value)
        return "value '" + setting.valueText + "' for " + setting.id + " is not a number";

    const auto& range = parameter->getNormalisableRange();
    const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
    // The range is in plain units, both ends included. A choice parameter also needs a whole
    // number: with a range of 0 to 5, "2" passes while "2.5" and "6" are refused.
    if (*value < range.start || *value > range.end || (isChoice && *value != std::floor (*value)))
        return "value " + setting.valueText + " is not allowed: " + setting.id + " takes " + (isChoice ? "a whole number " : "")
               + "from " + juce::String (range.start) + " to " + juce::String (range.end);
    return {};
}

juce::String checkSound (BrewlingerAudioProcessor& processor, const RenderOptions& options)
{
    if (options.recipe.isNotEmpty() && ! findRecipe (options.recipe))
        return "unknown recipe '" + options.recipe + "' (see 'brewlinger-render recipes')";
    if (options.preset)
        if (const auto problem = whyNotARegularFile (*options.preset); problem.isNotEmpty())
            return "preset " + options.preset->getFullPathName() + " " + problem;
    for (const auto& setting : options.settings)
        if (auto error = checkSetting (processor, setting); error.isNotEmpty())
            return error;
    return {};
}
} // namespace

std::optional<int> findRecipe (const juce::String& indexOrName)
{
    const auto& recipes = factoryRecipes();
    // Up to three digits are read as an index and never as a name, so "007" means 7 and an index
    // out of range finds nothing. Empty text would pass as index 0, hence the isNotEmpty tests in
    // the callers here.
    if (indexOrName.containsOnly ("0123456789") && indexOrName.length() <= 3)
    {
        const int index = indexOrName.getIntValue();
        return isValidRecipeIndex (index) ? std::optional<int> (index) : std::nullopt;
    }
    for (int index = 0; index < numFactoryRecipes; ++index)
        if (indexOrName == recipes[(size_t) index].name)
            return index;
    return std::nullopt;
}

juce::Result applySound (BrewlingerAudioProcessor& processor, const RenderOptions& options)
{
    if (auto error = checkSound (processor, options); error.isNotEmpty())
        return juce::Result::fail (error);

    // The order matters because later steps override earlier ones: the preset replaces the
    // recipe's values and the settings have the last word. Both dereferences below rely on
    // checkSound having refused unknown recipes and values that are not numbers.
    if (options.recipe.isNotEmpty())
        processor.setCurrentProgram (*findRecipe (options.recipe));
    if (options.preset)
        if (const auto loaded = processor.loadPreset (*options.preset); loaded.failed())
            return juce::Result::fail ("preset " + options.preset->getFullPathName() + " could not be loaded: it "
                                       + loaded.getErrorMessage());
    for (const auto& setting : options.settings)
        processor.setParameterValue (setting.id, (float) *parseNumber (setting.valueText));
    return juce::Result::ok();
}

ReseqRequest reseqRequestFor (const ReseqRequest& processorChoice, const RenderOptions& options)
{
    auto request = processorChoice;
    if (options.noReseq)
        request.mode = false;
    else if (options.reseqStyle)
    {
        request.mode = true;
        request.style = *options.reseqStyle;
    }
    // Replaces the processor's seed even when --seed is absent, so repeated runs use the same
    // seed, 0.
    request.seed = options.seed.value_or (0u);
    return request;
}

} // namespace brewlinger::cli
