// Host states and preset files: the bytes as the processor and the preset reader hand them to the
// state text reader, then, when the text is taken, each stored value read as the state reader
// reads it. A text the reader takes may also go on to JUCE's XML parser (an input WAV's XML
// chunks do), so that parser is given every text taken, to show that none of them hangs it.
#include "Parameters/StateText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    const auto parsed = brewlinger::parseStateText (text, size);
    (void) brewlinger::parseStateFile (text, size);
    if (! parsed.root)
        return 0;

    for (const auto& child : parsed.root->children)
        for (const auto& attribute : child.attributes)
            (void) brewlinger::parseNumber (attribute.second);

    (void) juce::parseXML (juce::String::fromUTF8 (text, (int) strnlen (text, size)));
    return 0;
}
