#include "OversizedChunks.h"

#include <array>
#include <cstring>

namespace brewlinger::cli
{
namespace
{
constexpr juce::int64 chunkHeaderBytes = 8;

// A chunk the reader takes at its header's word. `entryBytes` 0: it is allocated whole at its
// claimed size. Otherwise it starts with a 16-bit count of entries of at least that many bytes,
// and the reader loops over the count even past the chunk's end (65535 markers from a chunk of
// a few bytes, and the next such chunk again).
struct TrustedChunk
{
    const char* id;
    int entryBytes;
};

struct ChunkWalk
{
    bool bigEndian;                        // AIFF's numbers are big-endian, WAV's little-endian
    std::array<TrustedChunk, 5> trusted;
};

constexpr ChunkWalk wavWalk { false, { { { "bext", 0 }, { "smpl", 0 }, { "inst", 0 }, { "INST", 0 }, { "cue ", 0 } } } };
// AIFF's markers are an id, a position and a padded string; its comments a time, an id and a length.
constexpr ChunkWalk aiffWalk { true, { { { "INST", 0 }, { "MARK", 8 }, { "COMT", 8 }, { nullptr, 0 }, { nullptr, 0 } } } };

const TrustedChunk* findTrusted (const ChunkWalk& walk, const char* id)
{
    for (const auto& chunk : walk.trusted)
        if (chunk.id != nullptr && std::memcmp (id, chunk.id, 4) == 0)
            return &chunk;
    return nullptr;
}

// The chunk claims more bytes than the file holds, or more entries than its bytes hold.
bool claimsMoreThanItHolds (juce::InputStream& in, const TrustedChunk& chunk, juce::int64 length, juce::int64 remaining, bool bigEndian)
{
    constexpr juce::int64 countBytes = 2;
    if (length > remaining)
        return true;
    if (chunk.entryBytes == 0)
        return false;
    if (length < countBytes)
        return true;
    const auto count = (juce::uint16) (bigEndian ? in.readShortBigEndian() : in.readShort());
    return countBytes + (juce::int64) count * chunk.entryBytes > length;
}

juce::uint32 readLength (juce::InputStream& in, bool bigEndian)
{
    return (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
}

// Every chunk from the stream's position to its end. A chunk reaching past the end (audio data
// cut short, say) ends the walk there, as it ends the reader's. `dataLength`, when positive, is
// RF64's real length of the "data" chunk, whose header holds a placeholder.
juce::String walkChunks (juce::InputStream& in, const ChunkWalk& walk, juce::int64 dataLength)
{
    const auto total = in.getTotalLength();
    while (in.getPosition() + chunkHeaderBytes <= total)
    {
        char id[4];
        in.read (id, 4);
        const juce::int64 length = readLength (in, walk.bigEndian);
        const auto body = in.getPosition();
        if (const auto* trusted = findTrusted (walk, id); trusted != nullptr && claimsMoreThanItHolds (in, *trusted, length, total - body, walk.bigEndian))
            return juce::String (id, 4);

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

juce::String findOversizedChunk (juce::InputStream& in)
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
