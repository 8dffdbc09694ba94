#include "AudioFiles.h"

#include "Engine/EngineTables.h"
#include "FramesPresent.h"
#include "JuceCompat.h"
#include "OversizedChunks.h"
#include "Parameters/NamedFiles.h"

#include <cstring>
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

// The widest input read, far past any speaker layout or ambisonic order in use, and far below the
// frame width at which JUCE's readers stop moving (their temporary buffer holds 5760 bytes).
constexpr unsigned int maxInputChannels = 64;

bool isUncompressedPcm (const juce::AudioFormat& format)
{
    return format.getFormatName() == juce::WavAudioFormat().getFormatName()
           || format.getFormatName() == juce::AiffAudioFormat().getFormatName();
}

// Why JUCE cannot read the samples as the header lays them out, or nothing. WAV and AIFF store
// 12 and 20-bit samples in wider containers, which JUCE's readers take for packed samples (and
// read as silence, longer than the file); integer sizes under a float tag play as noise; other
// sizes are not defined at all. FLAC decodes any size it holds.
juce::String unreadableLayout (const juce::AudioFormatReader& reader, const juce::AudioFormat& format)
{
    if (reader.numChannels > maxInputChannels)
        return "has " + juce::String (reader.numChannels) + " channels; Brewlinger reads at most " + juce::String (maxInputChannels);
    if (! isUncompressedPcm (format))
        return {};
    const auto bits = reader.bitsPerSample;
    const bool defined = reader.usesFloatingPointData ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (defined)
        return {};
    return "has " + juce::String (bits) + "-bit " + (reader.usesFloatingPointData ? "float" : "integer")
           + " samples; Brewlinger reads 8, 16, 24 and 32-bit integer and 32 and 64-bit float samples";
}

void registerReadableFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

bool isOggStream (const juce::File& file)
{
    constexpr char oggMagic[] = { 'O', 'g', 'g', 'S' };
    char start[sizeof (oggMagic)] = {};
    juce::FileInputStream stream (file);
    return stream.openedOk() && stream.read (start, sizeof (start)) == (int) sizeof (start)
           && std::memcmp (start, oggMagic, sizeof (oggMagic)) == 0;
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
    if (const auto problem = whyNotARegularFile (file); problem.isNotEmpty())
    {
        error = "input " + file.getFullPathName() + " " + problem;
        return nullptr;
    }

    if (isOggStream (file))
    {
        error = "input " + file.getFullPathName() + " is Ogg Vorbis, which Brewlinger does not read: convert it to WAV, AIFF or FLAC";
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
    registerReadableFormats (formats);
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
    if (const auto problem = unreadableLayout (*reader, *format); problem.isNotEmpty())
    {
        error = "input " + file.getFullPathName() + " " + problem;
        return nullptr;
    }
    const auto present = countFramesPresent (file, *format, *reader);
    return std::unique_ptr<InputAudio> (new InputAudio (std::move (reader), present.frames, present.damaged));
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
    removeLeftoverTemporaryFiles (target);
    std::unique_ptr<WavOutput> output (new WavOutput (target));
    output->temporary.getFile().deleteFile(); // a stream opened on a file appends to it
    auto stream = std::make_unique<juce::FileOutputStream> (output->temporary.getFile());
    if (stream->failedToOpen() || stream->getStatus().failed())
    {
        error = "cannot write to " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }
    output->stream = stream.get();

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
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, numSamples) && problem().isEmpty();
}

juce::String WavOutput::problem() const
{
    if (stream == nullptr)
        return "it was never opened";
    if (const auto status = stream->getStatus(); status.failed())
        return status.getErrorMessage();
    return {};
}

// The file is moved in only when every byte reached the disk: a disk that fills up near the end
// must not leave a file whose header claims frames it lacks, nor replace a complete one.
juce::Result WavOutput::commit()
{
    const auto target = temporary.getTargetFile().getFullPathName();
    const bool writerFlushed = writer != nullptr && writer->flush();
    const auto why = problem();
    const bool flushed = writerFlushed && why.isEmpty();
    const auto length = flushed ? stream->getPosition() : 0;
    writer.reset(); // writes the final header and closes the file
    stream = nullptr;
    if (! flushed)
        return juce::Result::fail ("cannot finish writing " + target + ": " + (why.isNotEmpty() ? why : "the writer failed"));
    if (const auto written = temporary.getFile().getSize(); written < length)
    {
        // JUCE's stream takes a short write for a whole one; what is missing says why.
        std::error_code error;
        const auto free = std::filesystem::space (temporary.getFile().getParentDirectory().getFullPathName().toStdString(), error);
        const bool full = ! error && free.available < (std::uintmax_t) (length - written);
        return juce::Result::fail ("cannot finish writing " + target + ": " + (full ? "the disk is full, only " : "only ")
                                   + juce::String (written) + " of " + juce::String (length) + " bytes reached it");
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file onto " + target);
    return juce::Result::ok();
}

} // namespace brewlinger::cli
