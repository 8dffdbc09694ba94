#include "PresetFiles.h"

namespace brewlinger
{

namespace
{
constexpr const char* parameterTag = "PARAM";
constexpr const char* valueAttribute = "value";
constexpr const char* programAttribute = "program";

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

void writeStateBlob (juce::AudioProcessorValueTreeState& tree, int currentProgram, juce::MemoryBlock& destination)
{
    if (auto xml = tree.copyState().createXml())
    {
        xml->setAttribute (programAttribute, currentProgram);
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }
}

int takeStoredProgram (juce::XmlElement& stored)
{
    const auto text = stored.getStringAttribute (programAttribute).trim();
    stored.removeAttribute (programAttribute);
    return text.isNotEmpty() && text.containsOnly ("0123456789") ? text.getIntValue() : -1;
}

std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

bool restoreState (juce::AudioProcessorValueTreeState& tree, juce::XmlElement& stored)
{
    if (! stored.hasTagName (tree.state.getType()))
        return false;

    stored.removeAttribute (programAttribute); // the host's business, never a parameter
    dropNonNumericValues (stored);
    addMissingParameters (stored, tree.copyState());
    tree.replaceState (juce::ValueTree::fromXml (stored));
    return true;
}

bool writePresetFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    auto xml = tree.copyState().createXml();
    return xml != nullptr && xml->writeTo (file);
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return juce::XmlDocument::parse (file);
}

} // namespace brewlinger
