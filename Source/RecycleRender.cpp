#include "PluginProcessor.h"

// The offline render of the captured bar arrives with the ReCycle work; until then nothing is
// rendered and every caller sees a refusal.
bool BrewlingerAudioProcessor::renderRecycledLoop() { return false; }
bool BrewlingerAudioProcessor::refreshPreviewFile() { return false; }
bool BrewlingerAudioProcessor::writeRecycledWav (const juce::File&) { return false; }
bool BrewlingerAudioProcessor::exportRecycledWav (const juce::File&) { return false; }
