// A host's session as JUCE's LV2 wrapper reads it: the state string is checked as the plug-in's
// entry point checks it, and only a string that passes is decoded, as the wrapper decodes it, and
// read as the host state it holds.
#include "Parameters/EncodedState.h"
#include "Parameters/PresetFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    if (brewlinger::checkEncodedState (text, size).isNotEmpty())
        return 0;

    juce::MemoryBlock state;
    state.fromBase64Encoding (juce::String (text, strnlen (text, size)));
    (void) brewlinger::readStateBlob (state.getData(), (int) state.getSize());
    return 0;
}
