#pragma once

// The sound a command line asks for, given to a processor the way the plug-in receives it: a
// factory recipe as a host program change, a preset as a preset load, and each --set as one
// parameter write.

#include "Plugin/PluginProcessor.h"
#include "RenderOptions.h"

#include <optional>

namespace brewlinger::cli
{

// A recipe by its index or its exact name.
std::optional<int> findRecipe (const juce::String& indexOrName);

// Applies the recipe, then the preset, then every --set in order. Everything that can be checked
// beforehand is, so a refused command line leaves the processor as it was.
juce::Result applySound (BrewlingerAudioProcessor& processor, const RenderOptions& options);

// What the render does with the captured bar: the processor's own choice (its initial rebuild,
// or the style a ReSeq recipe chose) unless the command line names one. The seed is always
// the command line's, so a render repeats exactly.
ReseqRequest reseqRequestFor (const ReseqRequest& processorChoice, const RenderOptions& options);

} // namespace brewlinger::cli
