#include "PluginProcessor.h"

namespace
{
constexpr const char* parameterTag = "PARAM";
constexpr const char* valueAttribute = "value";

bool isFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return false;
    return std::isfinite (trimmed.getDoubleValue());
}

// Stored values that are not numbers would reach the parameters as 0 or NaN; such entries are
// dropped, so those parameters are treated as missing.
void dropNonNumericValues (juce::XmlElement& state)
{
    for (auto* child = state.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->hasTagName (parameterTag) && ! isFiniteNumber (child->getStringAttribute (valueAttribute)))
            state.removeChildElement (child, true);
        child = next;
    }
}

// JUCE's replaceState would put a parameter that the stored tree lacks back to its default; an
// older or hand-edited preset should only change what it names, so the missing ones are filled
// in with their current values first.
void addMissingParameters (juce::XmlElement& state, const juce::ValueTree& current)
{
    for (const auto& parameter : current)
    {
        const auto id = parameter.getProperty ("id").toString();
        if (state.getChildByAttribute ("id", id) == nullptr)
            if (auto element = parameter.createXml())
                state.addChildElement (element.release());
    }
}
} // namespace

//==============================================================================
// The host blob is the parameter tree as XML inside JUCE's binary wrapper.
void BrewlingerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BrewlingerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        replaceStateFromXml (*xml);
}

bool BrewlingerAudioProcessor::replaceStateFromXml (juce::XmlElement& xml)
{
    if (! xml.hasTagName (parameters.state.getType()))
        return false;

    dropNonNumericValues (xml);
    addMissingParameters (xml, parameters.copyState());
    parameters.replaceState (juce::ValueTree::fromXml (xml));

    forgetRecipeMemory();
    announceNewSound();
    return true;
}

//==============================================================================
// Preset files hold the same tree as plain XML text. XmlElement::writeTo writes through a
// temporary file beside the target, so a failed save never leaves a truncated preset behind.
bool BrewlingerAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto state = parameters.copyState();
    auto xml = state.createXml();
    return xml != nullptr && xml->writeTo (file);
}

bool BrewlingerAudioProcessor::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    auto xml = juce::XmlDocument::parse (file);
    return xml != nullptr && replaceStateFromXml (*xml);
}
