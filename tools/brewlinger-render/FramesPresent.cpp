#include "FramesPresent.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <optional>

namespace brewlinger::cli
{
namespace
{
// JUCE maps only the part of the requested range that the file holds, so the mapped section
// ends at the last whole frame present. Nothing can be mapped when not one byte of the sample
// data is there, and nothing from the start is present when a damaged header puts the samples
// before the file's first byte (the section then starts at a frame past the first).
std::optional<juce::int64> mappedFrames (juce::AudioFormat& format, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr)
        return std::nullopt;
    // JUCE's mapping divides by the frame's size in whole bytes, which a header of fewer than
    // eight bits per sample makes zero: such a file holds no frame this reader can find.
    if (mapped->numChannels * (mapped->bitsPerSample / 8) == 0 || ! mapped->mapEntireFile())
        return 0;
    const auto section = mapped->getMappedSection();
    return section.getStart() > 0 ? 0 : section.getEnd();
}

// Frames decoded from the start until the stream ends or the first error (a frame cut off or
// damaged): what follows a damaged frame is not where the file says it is.
struct FlacCount
{
    juce::int64 frames = 0;
    bool intact = true;
};

FLAC__StreamDecoderWriteStatus countFlacFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
{
    auto& count = *static_cast<FlacCount*> (data);
    if (! count.intact)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    count.frames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void noteFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    static_cast<FlacCount*> (data)->intact = false;
}

std::optional<juce::int64> decodedFlacFrames (const juce::File& file)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                                &FLAC__stream_decoder_delete);
    FlacCount count;
    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFlacFrame, nullptr, noteFlacError, &count)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::nullopt;
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    return count.frames;
}

bool isFlac (const juce::AudioFormat& format)
{
    return format.getFormatName() == juce::FlacAudioFormat().getFormatName();
}
} // namespace

juce::int64 countFramesPresent (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    auto present = isFlac (format) ? decodedFlacFrames (file) : mappedFrames (format, file);
    return juce::jmin (reader.lengthInSamples, present.value_or (reader.lengthInSamples));
}

} // namespace brewlinger::cli
