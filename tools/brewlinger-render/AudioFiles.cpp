#include "AudioFiles.h"

#include "Engine/EngineTables.h"
#include "FramesPresent.h"
#include "JuceCompat.h"
#include "OversizedChunks.h"

#include <filesystem>

namespace brewlinger::cli
{
namespace
{
int bitsPerSample (OutputBits bits)
{
    switch (bits)
    {
        case OutputBits::int16: return 16;
        case OutputBits::float32: return 32; // JUCE's WAV writer stores 32 bits as IEEE float
        case OutputBits::int24: break;
    }
    return 24;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    // Links and relative spellings can name the input under another path.
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

juce::AudioFormat* formatOf (const juce::AudioFormatReader& reader, juce::AudioFormatManager& formats)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return format;
    return nullptr;
}
} // namespace

std::unique_ptr<InputAudio> InputAudio::open (const juce::File& file, juce::String& error)
{
    if (file.isDirectory())
    {
        error = "input " + file.getFullPathName() + " is a folder";
        return nullptr;
    }
    if (! file.existsAsFile())
    {
        error = "input " + file.getFullPathName() + " does not exist";
        return nullptr;
    }

    if (juce::FileInputStream stream (file); stream.openedOk())
    {
        if (const auto damaged = findDamagedChunk (stream); damaged.id.isNotEmpty())
        {
            error = "input " + file.getFullPathName() + " is damaged: its \"" + damaged.id + "\" chunk " + damaged.problem;
            return nullptr;
        }
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    auto* format = reader != nullptr ? formatOf (*reader, formats) : nullptr;
    if (format == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
    {
        error = "cannot read " + file.getFullPathName() + " as audio (WAV, AIFF or FLAC)";
        return nullptr;
    }
    if (! isSupportedSampleRate (reader->sampleRate))
    {
        const auto hertz = [] (double rate) { return juce::String::formatted ("%.0f", rate); };
        error = "input " + file.getFullPathName() + " has a sample rate of " + hertz (reader->sampleRate)
                + " Hz; Brewlinger takes " + hertz (minSampleRate) + " to " + hertz (maxSampleRate) + " Hz";
        return nullptr;
    }
    const auto present = countFramesPresent (file, *format, *reader);
    return std::unique_ptr<InputAudio> (new InputAudio (std::move (reader), present));
}

bool InputAudio::read (juce::AudioBuffer<float>& buffer, int numSamples, juce::int64 position)
{
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, getLength() - position);
    if (available < numSamples)
        buffer.clear (available, numSamples - available);
    return available == 0 || reader->read (&buffer, 0, available, position, true, true);
}

juce::Result checkOutputFile (const juce::File& output, const juce::File& input)
{
    const auto path = output.getFullPathName();
    if (! output.hasFileExtension ("wav"))
        return juce::Result::fail ("output " + path + " must be a .wav file");
    if (isSameFile (output, input))
        return juce::Result::fail ("output " + path + " is the input file");
    if (output.isDirectory())
        return juce::Result::fail ("output " + path + " is a folder");

    const auto folder = output.getParentDirectory();
    if (! folder.isDirectory())
        return juce::Result::fail ("the output's folder " + folder.getFullPathName() + " does not exist");
    if (! folder.hasWriteAccess() || (output.existsAsFile() && ! output.hasWriteAccess()))
        return juce::Result::fail ("cannot write to " + path);
    return juce::Result::ok();
}

std::unique_ptr<WavOutput> WavOutput::open (const juce::File& target, double sampleRate, OutputBits bits, juce::String& error)
{
    std::unique_ptr<WavOutput> output (new WavOutput (target));
    auto stream = std::make_unique<juce::FileOutputStream> (output->temporary.getFile());
    if (stream->failedToOpen() || stream->getStatus().failed())
    {
        error = "cannot write to " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }

    output->writer = compat::createWavWriter (std::move (stream), sampleRate, 2, bitsPerSample (bits), {});
    if (output->writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
        return nullptr;
    }
    return output;
}

bool WavOutput::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

juce::Result WavOutput::commit()
{
    const auto target = temporary.getTargetFile().getFullPathName();
    const bool flushed = writer != nullptr && writer->flush();
    writer.reset(); // writes the final header and closes the file
    if (! flushed)
        return juce::Result::fail ("cannot finish writing " + target);
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file onto " + target);
    return juce::Result::ok();
}

} // namespace brewlinger::cli
