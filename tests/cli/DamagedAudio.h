#pragma once

// Audio files damaged as a disk, a download or a hostile sender damages them, for the renderer's
// tests and the audio reader's fuzz corpus.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace brewlinger::testing
{

// One damaged byte in the middle of a FLAC file: the frames after it still decode.
inline juce::MemoryBlock flacWithADamagedFrame (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock bytes;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    bytes[bytes.getSize() / 2] = (char) (bytes[bytes.getSize() / 2] ^ 0x5A);
    return bytes;
}

// Ogg's page checksum: CRC-32 with the polynomial 0x04C11DB7, unreflected, from zero, over the
// page with its own checksum field zeroed.
inline juce::uint32 oggChecksum (const juce::uint8* page, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) page[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// An Ogg Vorbis file whose setup header (on the second page) has a byte of its first codebook's
// header zeroed and the page checksum mended, so the decoder takes the page and meets the damage:
// the system's decoder divides by zero on it.
inline juce::MemoryBlock oggWithADamagedSetupHeader (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock file;
    {
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::MemoryOutputStream (file, false), rate, 2, 16, {}, 5));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    auto* bytes = static_cast<juce::uint8*> (file.getData());
    const auto pageSize = [&] (size_t at) {
        const size_t segments = bytes[at + 26];
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s)
            body += bytes[at + 27 + s];
        return 27 + segments + body;
    };
    constexpr size_t checksumAt = 22;
    constexpr size_t damagedByte = 17; // after the packet type, "vorbis", the codebook count, the sync pattern, dimensions and entries
    const auto second = pageSize (0);
    const auto length = pageSize (second);
    const std::string_view page (reinterpret_cast<const char*> (bytes + second), length);
    const auto setup = page.find ("\x05vorbis");
    if (setup == std::string_view::npos)
        return {};
    bytes[second + setup + damagedByte] = 0;
    std::memset (bytes + second + checksumAt, 0, 4);
    const auto crc = oggChecksum (bytes + second, length);
    for (size_t i = 0; i < 4; ++i)
        bytes[second + checksumAt + i] = (juce::uint8) (crc >> (8 * i));
    return file;
}

} // namespace brewlinger::testing
