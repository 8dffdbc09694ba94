// brewlinger-render's input: the bytes as a file, opened and read to its end in the renderer's
// blocks. JUCE picks the reader by the file's extension, so the file is named after what its
// first bytes claim to be.
#include "AudioFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace
{
constexpr int blockFrames = 4096;

struct Signature
{
    const char* magic;
    const char* extension;
};

constexpr Signature signatures[] = {
    { "RIFF", ".wav" }, { "RF64", ".wav" }, { "BW64", ".wav" },
    { "FORM", ".aiff" }, { "fLaC", ".flac" }, { "OggS", ".ogg" },
};

const char* extensionFor (const std::uint8_t* data, std::size_t size)
{
    for (const auto& signature : signatures)
        if (size >= 4 && std::memcmp (data, signature.magic, 4) == 0)
            return signature.extension;
    return ".wav";
}

// One file per process, so parallel fuzzing jobs do not share it.
juce::File scratchFile (const char* extension)
{
    static const auto stem = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("brewlinger-fuzz-" + juce::String ((int) ::getpid()))
                                 .getFullPathName();
    return juce::File (stem + extension);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFile (extensionFor (data, size));
    if (! file.replaceWithData (data, size))
        return 0;

    juce::String error;
    if (auto input = brewlinger::cli::InputAudio::open (file, error))
    {
        juce::AudioBuffer<float> buffer (2, blockFrames);
        for (juce::int64 position = 0; position < input->getLength(); position += blockFrames)
            if (! input->read (buffer, blockFrames, position))
                break;
    }
    file.deleteFile();
    return 0;
}
