#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brewlinger
{

// Host state and preset files as functions over the parameter tree. The host blob is the tree as
// XML inside JUCE's binary wrapper; a preset file holds the same tree as plain XML text.
//
// Thread contract: the message thread, or whichever thread the host saves and restores state on;
// the tree's own values are atomics the audio thread reads.

// The host blob also names the recipe the values were brewed from, so a host that restores the
// state and then re-sends its program change (as Ardour does) does not brew over the saved edits.
void writeStateBlob (juce::AudioProcessorValueTreeState& tree, int currentProgram, juce::MemoryBlock& destination);
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes);

// Removes the recipe a host blob names from the stored tree and returns it; -1 when it names none.
int takeStoredProgram (juce::XmlElement& stored);

// Replaces the parameter values with a stored tree. Values it lacks, or that are not numbers,
// keep their current values. Returns false, changing nothing, for a tree of another type.
bool restoreState (juce::AudioProcessorValueTreeState& tree, juce::XmlElement& stored);

// Written through a temporary file beside the target, so a failed save never leaves a truncated
// preset behind.
bool writePresetFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file);
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

} // namespace brewlinger
