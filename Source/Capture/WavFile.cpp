#include "Capture/WavFile.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace brewlinger
{
namespace
{
constexpr std::uint16_t pcmFormatTag = 1;
constexpr std::uint32_t pcmFormatChunkSize = 16;
constexpr std::uint32_t chunkHeaderSize = 8;
constexpr std::uint32_t riffFormTypeSize = 4;

bool isSupportedWidth (int bitsPerSample)
{
    return bitsPerSample == 16 || bitsPerSample == 24;
}

// RIFF chunks start at even offsets; an odd-sized chunk is followed by one pad byte.
std::uint64_t padded (std::uint64_t size)
{
    return size + (size & 1);
}

// An INFO entry's text is stored with its terminating zero.
std::uint32_t infoTextSize (const WavInfoEntry& entry)
{
    return (std::uint32_t) entry.text.getNumBytesAsUTF8() + 1;
}

std::uint64_t listChunkSize (const std::vector<WavInfoEntry>& info)
{
    std::uint64_t size = riffFormTypeSize;
    for (const auto& entry : info)
        size += chunkHeaderSize + padded (infoTextSize (entry));
    return size;
}

// Without entries there is no LIST chunk at all.
std::uint64_t listChunkTotal (const std::vector<WavInfoEntry>& info)
{
    return info.empty() ? 0 : chunkHeaderSize + listChunkSize (info);
}

bool writeChunkHeader (juce::OutputStream& out, const char* id, std::uint32_t size)
{
    return out.write (id, 4) && out.writeInt ((int) size);
}

bool writePadByte (juce::OutputStream& out, std::uint64_t size)
{
    return (size & 1) == 0 || out.writeByte (0);
}

bool writeFormatChunk (juce::OutputStream& out, int numChannels, double sampleRate, int bitsPerSample)
{
    const int bytesPerFrame = numChannels * bitsPerSample / 8;
    return writeChunkHeader (out, "fmt ", pcmFormatChunkSize) && out.writeShort ((short) pcmFormatTag)
           && out.writeShort ((short) numChannels) && out.writeInt ((int) sampleRate)
           && out.writeInt ((int) ((double) bytesPerFrame * sampleRate)) && out.writeShort ((short) bytesPerFrame)
           && out.writeShort ((short) bitsPerSample);
}

bool writeInfoChunk (juce::OutputStream& out, const std::vector<WavInfoEntry>& info)
{
    if (info.empty())
        return true;
    if (! writeChunkHeader (out, "LIST", (std::uint32_t) listChunkSize (info)) || ! out.write ("INFO", riffFormTypeSize))
        return false;
    for (const auto& entry : info)
    {
        const auto size = infoTextSize (entry);
        if (! writeChunkHeader (out, entry.id, size) || ! out.write (entry.text.toRawUTF8(), size) || ! writePadByte (out, size))
            return false;
    }
    return true;
}

// JUCE's writer first scales to the full 32-bit range (clipping at +-1), then keeps the top
// bits; doing the same keeps every sample of the files identical to before.
std::int32_t toInt32 (float sample)
{
    const double value = sample;
    if (value <= -1.0)
        return std::numeric_limits<std::int32_t>::min();
    if (value >= 1.0)
        return std::numeric_limits<std::int32_t>::max();
    return juce::roundToInt (std::numeric_limits<std::int32_t>::max() * value);
}

// Little-endian, the top BytesPerSample bytes of the 32-bit value.
template <int BytesPerSample>
char* putSample (char* dest, std::int32_t value)
{
    const auto bits = (std::uint32_t) value;
    for (int byte = 4 - BytesPerSample; byte < 4; ++byte)
        *dest++ = (char) (bits >> (8 * byte));
    return dest;
}

// The width is a template argument so that the byte loop unrolls: this is once per sample.
template <int BytesPerSample>
char* putFrames (char* dest, const float* const* channels, int numChannels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < numChannels; ++channel)
            dest = putSample<BytesPerSample> (dest, toInt32 (channels[channel][i]));
    return dest;
}

char* putFrames (char* dest, const float* const* channels, int numChannels, int numSamples, int bitsPerSample)
{
    return bitsPerSample == 16 ? putFrames<2> (dest, channels, numChannels, numSamples)
                               : putFrames<3> (dest, channels, numChannels, numSamples);
}

// Everything before the samples: the RIFF header, the format, the INFO entries and the data
// chunk's header.
bool writeHeader (juce::OutputStream& out, int numChannels, double sampleRate, int bitsPerSample,
                  const std::vector<WavInfoEntry>& info, std::uint32_t riffSize, std::uint32_t dataSize)
{
    return writeChunkHeader (out, "RIFF", riffSize) && out.write ("WAVE", riffFormTypeSize)
           && writeFormatChunk (out, numChannels, sampleRate, bitsPerSample) && writeInfoChunk (out, info)
           && writeChunkHeader (out, "data", dataSize);
}
} // namespace

bool encodePcmWav (std::vector<char>& bytes, const float* const* channels, int numChannels, int numSamples,
                   double sampleRate, int bitsPerSample, const std::vector<WavInfoEntry>& info)
{
    if (! isSupportedWidth (bitsPerSample) || numChannels <= 0 || numSamples < 0)
        return false;

    const auto dataSize = (std::uint64_t) numSamples * (std::uint64_t) numChannels * (std::uint64_t) (bitsPerSample / 8);
    const auto riffSize = riffFormTypeSize + (chunkHeaderSize + pcmFormatChunkSize) + listChunkTotal (info) + chunkHeaderSize
                          + padded (dataSize);
    if (riffSize > std::numeric_limits<std::uint32_t>::max())
        return false;

    juce::MemoryOutputStream header;
    const bool headerWritten = writeHeader (header, numChannels, sampleRate, bitsPerSample, info, (std::uint32_t) riffSize,
                                            (std::uint32_t) dataSize);
    if (! headerWritten)
        return false;

    bytes.resize (header.getDataSize() + (std::size_t) padded (dataSize));
    std::memcpy (bytes.data(), header.getData(), header.getDataSize());
    char* end = putFrames (bytes.data() + header.getDataSize(), channels, numChannels, numSamples, bitsPerSample);
    if (end != bytes.data() + bytes.size())
        *end = 0; // an odd data chunk's pad byte
    return true;
}

bool writePcmWav (juce::OutputStream& out, const float* const* channels, int numChannels, int numSamples, double sampleRate,
                  int bitsPerSample, const std::vector<WavInfoEntry>& info)
{
    std::vector<char> bytes;
    return encodePcmWav (bytes, channels, numChannels, numSamples, sampleRate, bitsPerSample, info)
           && out.write (bytes.data(), bytes.size());
}

} // namespace brewlinger
