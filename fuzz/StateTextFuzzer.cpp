// Host states and preset files: the bytes as the processor and the preset reader hand them to the
// state text check, then, when the text passes, each stored value read as the state reader
// reads it.
#include "Parameters/StateText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto parsed = brewlinger::parseStateText (reinterpret_cast<const char*> (data), size);
    if (parsed.root == nullptr)
        return 0;

    for (auto* child : parsed.root->getChildIterator())
        for (int i = 0; i < child->getNumAttributes(); ++i)
            (void) brewlinger::parseNumber (child->getAttributeValue (i));
    return 0;
}
