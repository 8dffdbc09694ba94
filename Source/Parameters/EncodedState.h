#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace brewlinger
{

// The host state as JUCE's LV2 wrapper keeps it in a session: the state's size in bytes, a dot,
// and the bytes in JUCE's own base-64 alphabet. The wrapper sizes a block from the number before
// it decodes anything, so a session file that claims "-1" or "4294967295" bytes ends the host,
// and "2147483647" reserves 2 GB. The text is checked before the wrapper sees it: a size a state
// of this plug-in can have (the largest state text the reader takes, in its binary wrapper) and
// exactly the characters that size needs, all from the alphabet.
//
// Thread contract: pure function, any thread.

// Why the encoded state is refused, in a few lower-case words, or an empty string. The text ends
// at its first zero byte or after `numBytes`, whichever comes first.
juce::String checkEncodedState (const char* text, std::size_t numBytes);

} // namespace brewlinger
