#include "PluginProcessor.h"

// The host blob is the parameter tree as XML inside JUCE's binary wrapper.
void BrewlingerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BrewlingerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    requestEngineReset();
    requestFastLevelMatch();
}

bool BrewlingerAudioProcessor::savePresetFile (const juce::File&) { return false; }
bool BrewlingerAudioProcessor::loadPresetFile (const juce::File&) { return false; }
