#pragma once

#include "Parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

namespace brewlinger
{

// Host state and preset files as functions over the parameter tree. The host blob is the tree as
// XML inside JUCE's binary wrapper; a preset file holds the same tree as plain XML text.
//
// Whatever comes from outside passes the state text check (StateText.h) before it is parsed, and
// only the 42 parameters are taken from it, each from its own PARAM element: a value that is not
// a finite number is skipped (the parameter keeps its current value), one outside its range is
// limited to the range, and everything else is dropped. A state naming none of the parameters is
// refused. A refused state changes nothing and says why.
//
// Thread contract: the message thread, or whichever thread the host saves and restores state on;
// the tree's own values are atomics the audio thread reads.

// What a host state or preset gives: a finite value for some of the parameters (in the order of
// allParameterIds(), plain units, not yet limited to the ranges) and the recipe a blob names.
struct StoredState
{
    std::array<std::optional<double>, numParameters> values;
    int program = -1;
};

// A stored state, or why there is none (a few lower-case words).
struct StateReading
{
    std::optional<StoredState> state;
    juce::String problem;
};

// The host blob also names the recipe the values were brewed from, so a host that restores the
// state and then re-sends its program change (as Ardour does) does not brew over the saved edits.
void writeStateBlob (juce::AudioProcessorValueTreeState& tree, int currentProgram, juce::MemoryBlock& destination);
StateReading readStateBlob (const void* data, int sizeInBytes);

// Gives every parameter the stored state names its value, limited to the parameter's range;
// the others keep theirs. The tree is rebuilt with exactly the 42 parameters, so nothing from
// outside accumulates in it.
void restoreState (juce::AudioProcessorValueTreeState& tree, const StoredState& stored);

// Written through a temporary file beside the target, so a failed save never leaves a truncated
// preset behind.
bool writePresetFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file);
// A preset file, or a state file the app's Options menu saved in earlier versions (the host
// state's binary wrapper), read as the host state it holds.
StateReading readPresetFile (const juce::File& file);

} // namespace brewlinger
