#include "Parameters/PresetFiles.h"

#include "Parameters/NamedFiles.h"
#include "Parameters/StateText.h"

#include <cmath>

namespace brewlinger
{

namespace
{
constexpr const char* parameterTag = "PARAM";
constexpr const char* idAttribute = "id";
constexpr const char* valueAttribute = "value";
constexpr const char* programAttribute = "program";

constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!", JUCE's binary XML wrapper
constexpr int blobHeaderBytes = 8;

namespace Problem
{
constexpr const char* notABlob = "is not a host state";
constexpr const char* otherRoot = "is not a Brewlinger state";
constexpr const char* noParameters = "names none of Brewlinger's parameters";
constexpr const char* unreadableFile = "cannot be read";
} // namespace Problem

StateReading refused (const juce::String& problem)
{
    return { std::nullopt, problem };
}

int storedProgram (const StateElement& root)
{
    const auto text = root.attribute (programAttribute).value_or (juce::String()).trim();
    return text.isNotEmpty() && text.length() <= 3 && text.containsOnly ("0123456789") ? text.getIntValue() : -1;
}

// One pass over the root's children: a known id in a PARAM element with a finite value counts
// (the last one wins); anything else is left behind.
StateReading storedStateOf (ParsedStateText parsed)
{
    if (! parsed.root)
        return refused (parsed.problem);
    if (parsed.root->tag != stateTreeType)
        return refused (Problem::otherRoot);

    const auto ids = allParameterIds();
    StoredState stored;
    bool namesAny = false;
    for (const auto& child : parsed.root->children)
    {
        if (child.tag != parameterTag)
            continue;
        const int index = ids.indexOf (child.attribute (idAttribute).value_or (juce::String()));
        if (index < 0)
            continue;
        namesAny = true;
        if (const auto value = parseNumber (child.attribute (valueAttribute).value_or (juce::String())))
            stored.values[(size_t) index] = *value;
    }
    if (! namesAny)
        return refused (Problem::noParameters);

    stored.program = storedProgram (*parsed.root);
    return { std::move (stored), {} };
}

double plainDefaultOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// A stored value within the parameter's range, on one of its legal values. Limited in double
// first: a huge number does not fit a float.
double legalValueOf (const juce::RangedAudioParameter& parameter, double stored)
{
    const auto& range = parameter.getNormalisableRange();
    const auto limited = juce::jlimit ((double) range.start, (double) range.end, stored);
    return range.snapToLegalValue ((float) limited);
}

// The tree as it is saved. A value a host made non-finite through the parameter object is
// saved as the parameter's default: JUCE cannot write NaN as text.
juce::ValueTree copyStateToSave (juce::AudioProcessorValueTreeState& tree)
{
    auto state = tree.copyState();
    for (auto child : state)
    {
        const double value = child.getProperty (valueAttribute);
        auto* parameter = tree.getParameter (child.getProperty (idAttribute).toString());
        if (parameter != nullptr && ! std::isfinite (value))
            child.setProperty (valueAttribute, plainDefaultOf (*parameter), nullptr);
    }
    return state;
}
} // namespace

void writeStateBlob (juce::AudioProcessorValueTreeState& tree, int currentProgram, juce::MemoryBlock& destination)
{
    if (auto xml = copyStateToSave (tree).createXml())
    {
        xml->setAttribute (programAttribute, currentProgram);
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }
}

// The wrapper as JUCE's getXmlFromBinary reads it: the magic, a positive stored length, and the
// text, which ends at the stored length, its terminator or the end of the data.
StateReading readStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= blobHeaderBytes)
        return refused (Problem::notABlob);

    const auto* bytes = static_cast<const char*> (data);
    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic || storedLength <= 0)
        return refused (Problem::notABlob);

    const auto textBytes = juce::jmin (storedLength, sizeInBytes - blobHeaderBytes);
    return storedStateOf (parseStateText (bytes + blobHeaderBytes, (size_t) textBytes));
}

// The current tree gives the order (JUCE's own) and the values kept; any child that is not one
// of the parameters, or repeats one, is left out.
void restoreState (juce::AudioProcessorValueTreeState& tree, const StoredState& stored)
{
    const auto ids = allParameterIds();
    std::array<bool, numParameters> added {};
    juce::ValueTree state (tree.state.getType());
    auto addParameter = [&] (int index, double current) {
        auto* parameter = tree.getParameter (ids[index]);
        const auto& value = stored.values[(size_t) index];
        const double kept = std::isfinite (current) ? current : plainDefaultOf (*parameter);
        state.appendChild (juce::ValueTree (parameterTag, { { idAttribute, ids[index] },
                                                            { valueAttribute, value ? legalValueOf (*parameter, *value) : kept } }),
                           nullptr);
        added[(size_t) index] = true;
    };

    for (const auto& child : tree.copyState())
        if (const int index = ids.indexOf (child.getProperty (idAttribute).toString()); index >= 0 && ! added[(size_t) index])
            addParameter (index, child.getProperty (valueAttribute));
    for (int index = 0; index < ids.size(); ++index)
        if (! added[(size_t) index])
            addParameter (index, tree.getRawParameterValue (ids[index])->load());

    tree.replaceState (state);
}

bool writePresetFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    auto xml = copyStateToSave (tree).createXml();
    return xml != nullptr && xml->writeTo (file);
}

namespace
{
bool startsWithBlobMagic (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= sizeof (blobMagic) && juce::ByteOrder::littleEndianInt (bytes.getData()) == blobMagic;
}
} // namespace

// Never more than one byte past the size limit is read, whatever the file's size. A file the
// app's Options menu saved in earlier versions holds the host state's binary wrapper: read as
// the host state it is.
StateReading readPresetFile (const juce::File& file)
{
    if (const auto problem = whyNotARegularFile (file); problem.isNotEmpty())
        return refused (problem);

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return refused (Problem::unreadableFile);

    juce::MemoryBlock bytes;
    constexpr auto blobTerminatorBytes = 1;
    stream.readIntoMemoryBlock (bytes, (juce::int64) (maxStateTextBytes + blobHeaderBytes + blobTerminatorBytes + 1));
    if (startsWithBlobMagic (bytes))
        return readStateBlob (bytes.getData(), (int) bytes.getSize());
    return storedStateOf (parseStateFile (static_cast<const char*> (bytes.getData()), juce::jmin (bytes.getSize(), maxStateTextBytes + 1)));
}

} // namespace brewlinger
