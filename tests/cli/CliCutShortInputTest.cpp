// Inputs whose audio ends before their header says (a copy or a download that stopped), in every
// format the renderer reads, through the built program: only the frames present are used, and
// the program says so.

#include "cli/CliTestSupport.h"

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr double tempo = 120.0;
constexpr int barFrames = 96000; // one bar at 120 BPM and 48 kHz
constexpr int announcedFrames = 2 * barFrames;

enum class Container
{
    wav,
    aiff,
    flac
};

struct CutShortCase
{
    const char* name;
    Container container;
    int bits;
    const char* command;
    int framesLeft;  // whole frames left after the header (FLAC: about as many, cut by bytes)
    int extraBytes;  // part of the next frame left too
    int outputFrames; // 0: the command is refused
};

std::unique_ptr<juce::AudioFormat> formatFor (Container container)
{
    switch (container)
    {
        case Container::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case Container::flac: return std::make_unique<juce::FlacAudioFormat>();
        case Container::wav: break;
    }
    return std::make_unique<juce::WavAudioFormat>();
}

juce::String extensionFor (Container container)
{
    return container == Container::wav ? ".wav" : container == Container::aiff ? ".aiff" : ".flac";
}

bool writeAudioFile (const juce::File& file, Container container, const juce::AudioBuffer<float>& audio, int bits)
{
    file.deleteFile();
    auto format = formatFor (container);
    auto writer = compat::createWriter (*format, std::make_unique<juce::FileOutputStream> (file), rate, audio.getNumChannels(), bits, {});
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Where the cut falls: after the header and `framesLeft` frames of uncompressed samples, or at
// the same share of a compressed file.
juce::int64 cutPosition (const CutShortCase& c, juce::int64 fileSize)
{
    if (c.container == Container::flac)
        return fileSize * c.framesLeft / announcedFrames;
    const juce::int64 bytesPerFrame = 2 * c.bits / 8;
    const auto headerSize = fileSize - announcedFrames * bytesPerFrame;
    return headerSize + c.framesLeft * bytesPerFrame + c.extraBytes;
}

bool cutFile (const juce::File& file, juce::int64 size)
{
    juce::MemoryBlock contents;
    return file.loadFileAsData (contents) && file.replaceWithData (contents.getData(), (size_t) size);
}

// The N of "<input>: cut short: N of M frames present", or -1 without such a line.
int framesPresentIn (const juce::String& output, const juce::File& input)
{
    const auto start = input.getFullPathName() + ": cut short: ";
    const auto end = " of " + juce::String (announcedFrames) + " frames present";
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.contains (start) && line.endsWith (end))
            return line.fromFirstOccurrenceOf (start, false, false).getIntValue();
    return -1;
}
} // namespace

TEST (CliCutShortInput, UsesOnlyTheFramesPresentAndSaysSo)
{
    const CutShortCase cases[] = {
        { "16-bit WAV cut inside a frame", Container::wav, 16, "process", 100000, 3, 100000 },
        { "24-bit WAV cut inside a frame", Container::wav, 24, "process", 100000, 4, 100000 },
        { "16-bit AIFF cut inside a frame", Container::aiff, 16, "process", 100000, 1, 100000 },
        { "24-bit AIFF cut inside a frame", Container::aiff, 24, "process", 100000, 5, 100000 },
        { "16-bit FLAC cut in half", Container::flac, 16, "process", barFrames, 0, -1 },
        { "24-bit FLAC cut in half", Container::flac, 24, "process", barFrames, 0, -1 },
        { "WAV cut where its samples begin", Container::wav, 24, "process", 0, 0, 0 },
        { "recycle with more than a bar present", Container::wav, 24, "recycle", 150000, 2, barFrames },
        { "recycle with less than a bar present", Container::wav, 16, "recycle", 50000, 2, 0 },
        { "recycle of an AIFF with less than a bar present", Container::aiff, 24, "recycle", 50000, 0, 0 },
        { "intact WAV", Container::wav, 24, "process", announcedFrames, 0, announcedFrames },
    };

    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, tempo, 2));
    ASSERT_EQ (drums.getNumSamples(), announcedFrames);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = scratch.file ("drums" + extensionFor (c.container));
        const auto output = scratch.file ("out.wav");
        output.deleteFile();
        ASSERT_TRUE (writeAudioFile (input, c.container, drums, c.bits));
        ASSERT_TRUE (cutFile (input, cutPosition (c, input.getSize())));

        juce::StringArray arguments { c.command, input.getFullPathName(), output.getFullPathName(), "--tempo", juce::String (tempo), "--quiet" };
        if (juce::String (c.command) == "process")
            arguments.addArray ({ "--tail", "0" });
        const auto result = runRender (arguments);
        const bool cutShort = c.framesLeft < announcedFrames;
        const int present = framesPresentIn (result.output, input);
        if (! cutShort)
            EXPECT_EQ (present, -1) << result.output;
        else if (c.container == Container::flac)
            EXPECT_TRUE (present > announcedFrames / 4 && present < 3 * announcedFrames / 4) << result.output;
        else
            EXPECT_EQ (present, c.framesLeft) << result.output;

        if (c.outputFrames == 0)
        {
            EXPECT_NE (result.exitCode, 0);
            EXPECT_TRUE (result.output.contains ("too short")) << result.output;
            EXPECT_FALSE (output.exists());
            continue;
        }
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto written = readAudioFile (output).audio;
        EXPECT_EQ (written.getNumSamples(), c.outputFrames > 0 ? c.outputFrames : present);
    }
}

// A FLAC file is cut by bytes, so which frames survive is the decoder's to say: those reported
// present must be the original audio, not silence standing in for it.
TEST (CliCutShortInput, FlacFramesReportedPresentAreTheOriginalAudio)
{
    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, tempo, 2));
    const auto input = scratch.file ("drums.flac");
    ASSERT_TRUE (writeAudioFile (input, Container::flac, drums, 24));
    ASSERT_TRUE (cutFile (input, input.getSize() / 2));

    const auto result = runRender ({ "process", input.getFullPathName(), scratch.path ("out.wav"), "--tail", "0", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const int present = framesPresentIn (result.output, input);
    ASSERT_GT (present, 0) << result.output;

    const auto decoded = readAudioFile (input).audio;
    juce::AudioBuffer<float> original (2, present), kept (2, present);
    for (int channel = 0; channel < 2; ++channel)
    {
        original.copyFrom (channel, 0, drums, channel, 0, present);
        kept.copyFrom (channel, 0, decoded, channel, 0, present);
    }
    EXPECT_EQ (firstDifference (kept, original, 1.0f / 8388607.0f), -1);
}
