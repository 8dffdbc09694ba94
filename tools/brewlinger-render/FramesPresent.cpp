#include "FramesPresent.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <optional>

namespace brewlinger::cli
{
namespace
{
// Where the samples start and how wide a frame is, as the memory-mapped reader knows them from
// the header. They are read without mapping anything: mapping a long file whole fails under a
// limit on address space, which would make an intact file look empty.
struct SampleLayout : juce::MemoryMappedAudioFormatReader
{
    static juce::int64 dataStart (const juce::MemoryMappedAudioFormatReader& reader) { return reader.*(&SampleLayout::dataChunkStart); }
    static int frameBytes (const juce::MemoryMappedAudioFormatReader& reader) { return reader.*(&SampleLayout::bytesPerFrame); }
};

// The whole frames between where the samples start and the end of the file. A header of fewer
// than eight bits per sample gives frames of no whole byte, which hold nothing a reader can find;
// a header that puts the samples past the file's end leaves nothing present.
std::optional<juce::int64> framesInFile (juce::AudioFormat& format, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> layout (format.createMemoryMappedReader (file));
    if (layout == nullptr)
        return std::nullopt;
    const auto frameBytes = SampleLayout::frameBytes (*layout);
    const auto dataStart = SampleLayout::dataStart (*layout);
    if (layout->numChannels * (layout->bitsPerSample / 8) == 0 || frameBytes <= 0 || dataStart < 0)
        return 0;
    return juce::jmax ((juce::int64) 0, (file.getSize() - dataStart) / frameBytes);
}

// Frames decoded from the start until the stream ends or the first error (a frame cut off or
// damaged): what follows a damaged frame is not where the file says it is. Decoding goes on past
// an error to tell a file cut short (nothing after it) from one damaged inside.
struct FlacCount
{
    juce::int64 frames = 0;
    bool intact = true;
    bool audioAfterError = false;
};

FLAC__StreamDecoderWriteStatus countFlacFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
{
    auto& count = *static_cast<FlacCount*> (data);
    if (count.intact)
        count.frames += frame->header.blocksize;
    else
        count.audioAfterError = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void noteFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    static_cast<FlacCount*> (data)->intact = false;
}

std::optional<FramesPresent> decodedFlacFrames (const juce::File& file)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                                &FLAC__stream_decoder_delete);
    FlacCount count;
    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFlacFrame, nullptr, noteFlacError, &count)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::nullopt;
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    return FramesPresent { count.frames, count.audioAfterError };
}

bool isFlac (const juce::AudioFormat& format)
{
    return format.getFormatName() == juce::FlacAudioFormat().getFormatName();
}
} // namespace

FramesPresent countFramesPresent (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    std::optional<FramesPresent> present;
    if (isFlac (format))
        present = decodedFlacFrames (file);
    else if (const auto frames = framesInFile (format, file))
        present = FramesPresent { *frames, false };
    auto result = present.value_or (FramesPresent { reader.lengthInSamples, false });
    result.frames = juce::jmin (reader.lengthInSamples, result.frames);
    return result;
}

} // namespace brewlinger::cli
