#pragma once

#include "Engine/EngineParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace brewlinger
{

// The parameter ids are the system's shared vocabulary: the audio callback, the state, the
// recipes and the editor all address parameters by these and by nothing else.
namespace ParameterIds
{
constexpr const char* percolate = "percolate";
constexpr const char* groove = "groove";
constexpr const char* space = "space";
constexpr const char* echo = "echo";
constexpr const char* motion = "motion";
constexpr const char* chaos = "chaos";
constexpr const char* swing = "swing";
constexpr const char* sensitivity = "sensitivity";
constexpr const char* mix = "mix";
constexpr const char* output = "output";
} // namespace ParameterIds

// The parameter tree's type: the root of every host state and preset file.
constexpr const char* stateTreeType = "BREWLINGER_STATE";

constexpr int numMacros = 10;
constexpr int numParameters = numMacros + 2 * numSteps;

// The ten macros in host order; a recipe sets the first nine.
constexpr std::array<const char*, numMacros> macroParameterIds {
    ParameterIds::percolate, ParameterIds::groove, ParameterIds::space, ParameterIds::echo,
    ParameterIds::motion, ParameterIds::chaos, ParameterIds::swing, ParameterIds::sensitivity,
    ParameterIds::mix, ParameterIds::output
};

// Where each macro lands in the engine's snapshot, in the same order as macroParameterIds.
constexpr std::array<float EngineParameters::*, numMacros> engineMacroFields {
    &EngineParameters::percolate, &EngineParameters::groove, &EngineParameters::space, &EngineParameters::echo,
    &EngineParameters::motion, &EngineParameters::chaos, &EngineParameters::swing, &EngineParameters::sensitivity,
    &EngineParameters::mix, &EngineParameters::output
};

constexpr std::array<const char*, numStepEffects> stepEffectNames {
    "DRY", "ECHO", "SPACE", "BOTH", "SCATTER", "REVERSE", "STUTTER", "CRUSH", "FILTER", "GATE"
};

// Ids and names of the per-step parameters, from a step index 0..15 (numbered 1..16 outside).
juce::String stepParameterId (int stepIndex);
juce::String amountParameterId (int stepIndex);

// Every parameter id in host order: the macros, then step and amount interleaved by step.
juce::StringArray allParameterIds();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace brewlinger
