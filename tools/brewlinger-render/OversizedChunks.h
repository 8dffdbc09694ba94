#pragma once

// JUCE's WAV and AIFF readers trust their metadata chunks' headers: they allocate a broadcast-wave,
// sampler, instrument or cue chunk at the size it claims before reading it, so a damaged header
// of a few bytes can ask for gigabytes, and they read as many AIFF markers and comments as a
// chunk's count claims, so a file of a few kilobytes can keep them busy for hours; and they hand
// XML chunks to JUCE's XML parser, which reads past the end of malformed text; and they read past
// the end of Apple's category chunk when it ends in a part of a tag. The chunks are
// walked here first, the way those readers walk them.

#include <juce_core/juce_core.h>

namespace brewlinger::cli
{

struct DamagedChunk
{
    juce::String id;      // empty when every chunk can be read
    juce::String problem; // a few lower-case words
};

// The first such chunk that claims more bytes than the file holds after its header or more
// entries than its own bytes hold ("bext", "smpl", "inst", "INST", "cue ", "MARK" or "COMT"),
// whose XML ("axml", "iXML") does not pass the state text check, or Apple's category chunk
// ("cate") when its tags can leave the reader a part of a tag at its end.
DamagedChunk findDamagedChunk (juce::InputStream& file);

} // namespace brewlinger::cli
