#include "OversizedChunks.h"

#include "Parameters/StateText.h"

#include <array>
#include <cstring>

namespace brewlinger::cli
{
namespace
{
constexpr juce::int64 chunkHeaderBytes = 8;

constexpr const char* claimsTooMuch = "claims more than the file holds";
constexpr const char* partialTag = "ends in a part of a tag";

// A chunk the reader takes at its header's word. `entryBytes` 0: it is allocated whole at its
// claimed size. `xmlEntries`: its text goes to JUCE's XML parser, which trusts its input (see
// StateText.h). Otherwise it starts with a 16-bit count of entries of at least `entryBytes`
// bytes, and the reader loops over the count even past the chunk's end (65535 markers from a
// chunk of a few bytes, and the next such chunk again).
constexpr int xmlEntries = -1;
// `appleTags`: Apple's category chunk, a 4-byte header and tags the reader steps through 50 or
// 118 bytes at a time, looking three bytes into each step before checking the chunk's end.
constexpr int appleTags = -2;

struct TrustedChunk
{
    const char* id;
    int entryBytes;
};

struct ChunkWalk
{
    bool bigEndian;                        // AIFF's numbers are big-endian, WAV's little-endian
    std::array<TrustedChunk, 7> trusted;
};

constexpr ChunkWalk wavWalk { false,
                              { { { "bext", 0 }, { "smpl", 0 }, { "inst", 0 }, { "INST", 0 }, { "cue ", 0 }, { "axml", xmlEntries }, { "iXML", xmlEntries } } } };
// AIFF's markers are an id, a position and a padded string; its comments a time, an id and a length.
constexpr ChunkWalk aiffWalk { true, { { { "INST", 0 }, { "MARK", 8 }, { "COMT", 8 }, { "cate", appleTags }, {}, {}, {} } } };

// Whether the reader's steps through a tag area of `area` bytes can stop one or two bytes short
// of its end, where its look at the next tag reads past it. Its steps (50 and 118 bytes, and
// their sum) reach exactly the sums of 50s and 118s; whole tags never leave such a gap.
bool tagStepsCanEndShort (juce::int64 area)
{
    constexpr juce::int64 tagBytes = 50;
    constexpr juce::int64 genreBytes = 118;
    for (const juce::int64 gap : { 1, 2 })
        for (juce::int64 genres = 0; genres * genreBytes <= area - gap; ++genres)
            if ((area - gap - genres * genreBytes) % tagBytes == 0)
                return true;
    return false;
}

const TrustedChunk* findTrusted (const ChunkWalk& walk, const char* id)
{
    for (const auto& chunk : walk.trusted)
        if (chunk.id != nullptr && std::memcmp (id, chunk.id, 4) == 0)
            return &chunk;
    return nullptr;
}

// Why the reader must not be given the chunk (it claims more bytes than the file holds, more
// entries than its bytes hold, or XML the parser cannot be trusted with), or an empty string.
juce::String problemWith (juce::InputStream& in, const TrustedChunk& chunk, juce::int64 length, juce::int64 remaining, bool bigEndian)
{
    constexpr juce::int64 countBytes = 2;
    if (length > remaining)
        return claimsTooMuch;
    if (chunk.entryBytes == xmlEntries)
    {
        // One byte past the limit is enough for the check to tell a text that is too large.
        juce::MemoryBlock text;
        in.readIntoMemoryBlock (text, (ssize_t) juce::jmin (length, (juce::int64) maxStateTextBytes + 1));
        const auto* bytes = static_cast<const char*> (text.getData());
        const bool empty = text.isEmpty() || bytes[0] == 0;
        return empty ? juce::String() : checkStateText (bytes, text.getSize());
    }
    if (chunk.entryBytes == appleTags)
    {
        constexpr juce::int64 headerBytes = 4;
        return length < headerBytes || tagStepsCanEndShort (length - headerBytes) ? juce::String (partialTag) : juce::String();
    }
    if (chunk.entryBytes == 0)
        return {};
    if (length < countBytes)
        return claimsTooMuch;
    const auto count = (juce::uint16) (bigEndian ? in.readShortBigEndian() : in.readShort());
    return countBytes + (juce::int64) count * chunk.entryBytes > length ? juce::String (claimsTooMuch) : juce::String();
}

juce::uint32 readLength (juce::InputStream& in, bool bigEndian)
{
    return (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
}

// Every chunk from the stream's position to its end. A chunk reaching past the end (audio data
// cut short, say) ends the walk there, as it ends the reader's. `dataLength`, when positive, is
// RF64's real length of the "data" chunk, whose header holds a placeholder.
DamagedChunk walkChunks (juce::InputStream& in, const ChunkWalk& walk, juce::int64 dataLength)
{
    const auto total = in.getTotalLength();
    while (in.getPosition() + chunkHeaderBytes <= total)
    {
        char id[4];
        in.read (id, 4);
        const juce::int64 length = readLength (in, walk.bigEndian);
        const auto body = in.getPosition();
        if (const auto* trusted = findTrusted (walk, id))
            if (auto problem = problemWith (in, *trusted, length, total - body, walk.bigEndian); problem.isNotEmpty())
                return { juce::String (id, 4), problem };

        const auto bodyLength = dataLength > 0 && std::memcmp (id, "data", 4) == 0 ? dataLength : length;
        if (bodyLength >= total - body || ! in.setPosition (body + bodyLength + (bodyLength & 1)))
            break;
    }
    return {};
}

bool startsWith (const char* header, const char* magic)
{
    return std::memcmp (header, magic, 4) == 0;
}
} // namespace

DamagedChunk findDamagedChunk (juce::InputStream& in)
{
    char header[12];
    if (in.read (header, sizeof header) != (int) sizeof header)
        return {};

    const bool wave = startsWith (header + 8, "WAVE");
    if (startsWith (header, "RIFF") && wave)
        return walkChunks (in, wavWalk, 0);

    // RF64 starts with a ds64 chunk of the sizes that do not fit 32 bits; without one the reader
    // reads no chunk at all.
    if (startsWith (header, "RF64") && wave)
    {
        constexpr juce::uint32 minDs64Bytes = 28;
        char id[4];
        if (in.read (id, 4) != 4 || ! startsWith (id, "ds64"))
            return {};
        const auto length = (juce::uint32) in.readInt();
        const auto end = in.getPosition() + length + (length & 1);
        in.skipNextBytes (8); // the RIFF size
        const auto dataLength = in.readInt64();
        if (length < minDs64Bytes || ! in.setPosition (end))
            return {};
        return walkChunks (in, wavWalk, dataLength);
    }

    if (startsWith (header, "FORM") && (startsWith (header + 8, "AIFF") || startsWith (header + 8, "AIFC")))
        return walkChunks (in, aiffWalk, 0);
    return {};
}

} // namespace brewlinger::cli
