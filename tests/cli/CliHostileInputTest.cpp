#include "cli/CliTestSupport.h"
#include "processor/HostileStates.h"
#include "TimeLimits.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
// Far more than the renderer needs, far less than the gigabytes the bad inputs used to take.
constexpr int memoryLimitKb = 1024 * 1024;
// A refusal is a start-up and a check; the limit leaves room for a loaded machine.
constexpr double refusalSeconds = 2.0 * timeLimitScale;

struct TimedResult
{
    CommandResult result;
    double seconds = 0.0;
};

// The renderer under an address-space limit: an input that made it allocate without bound
// now fails the allocation instead of taking the machine's memory. AddressSanitizer reserves
// terabytes of address space for its own bookkeeping, so under it the sanitizer enforces the
// limit instead: a larger allocation is a fatal report.
juce::String memoryLimitCommand()
{
#if defined(BREWLINGER_TESTS_ADDRESS_SANITIZED)
    return "export ASAN_OPTIONS=\"$ASAN_OPTIONS:max_allocation_size_mb=" + juce::String (memoryLimitKb / 1024) + "\"";
#else
    return "ulimit -v " + juce::String (memoryLimitKb);
#endif
}

TimedResult runRenderWithinLimits (const juce::StringArray& arguments)
{
    juce::StringArray command { "-c", memoryLimitCommand() + " && exec \"$0\" \"$@\"", BREWLINGER_RENDER_PATH };
    command.addArray (arguments);
    const auto start = std::chrono::steady_clock::now();
    TimedResult timed;
    timed.result = runProgram ("/bin/bash", command);
    timed.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return timed;
}

void appendLittleEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xFF));
}

void appendBigEndian (juce::MemoryOutputStream& out, juce::uint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xFF));
}

// A 16-bit stereo PCM WAV whose header claims `sampleRate`, with a few thousand frames of hits.
juce::MemoryBlock wavAtRate (juce::uint32 sampleRate, int frames = 4800)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) frames * 4;
    out.write ("RIFF", 4);
    appendLittleEndian (out, 36 + dataBytes, 4);
    out.write ("WAVEfmt ", 8);
    appendLittleEndian (out, 16, 4);
    appendLittleEndian (out, 1, 2); // PCM
    appendLittleEndian (out, 2, 2);
    appendLittleEndian (out, sampleRate, 4);
    appendLittleEndian (out, sampleRate * 4u, 4);
    appendLittleEndian (out, 4, 2);
    appendLittleEndian (out, 16, 2);
    out.write ("data", 4);
    appendLittleEndian (out, dataBytes, 4);
    for (int i = 0; i < frames; ++i)
    {
        const auto sample = (juce::uint32) (juce::uint16) (juce::int16) (i % 1200 < 40 ? 20000 : 0);
        appendLittleEndian (out, sample, 2);
        appendLittleEndian (out, sample, 2);
    }
    return out.getMemoryBlock();
}

// The same as AIFF, whose rate is an 80-bit extended float.
juce::MemoryBlock aiffAtRate (double sampleRate, int frames = 4800)
{
    juce::MemoryOutputStream out;
    const auto soundBytes = (juce::uint64) frames * 4;
    out.write ("FORM", 4);
    appendBigEndian (out, 4 + 26 + 16 + soundBytes, 4);
    out.write ("AIFFCOMM", 8);
    appendBigEndian (out, 18, 4);
    appendBigEndian (out, 2, 2);
    appendBigEndian (out, (juce::uint64) frames, 4);
    appendBigEndian (out, 16, 2);
    int exponent = 0;
    const double fraction = std::frexp (sampleRate, &exponent); // sampleRate = fraction x 2^exponent
    appendBigEndian (out, (juce::uint64) (16383 + exponent - 1), 2);
    appendBigEndian (out, (juce::uint64) std::ldexp (fraction, 64), 8);
    out.write ("SSND", 4);
    appendBigEndian (out, 8 + soundBytes, 4);
    appendBigEndian (out, 0, 8);
    for (int i = 0; i < frames * 2; ++i)
        appendBigEndian (out, i % 2400 < 80 ? 20000 : 0, 2);
    return out.getMemoryBlock();
}

// `file` with one chunk more, put after its first chunk (the format) and counted in the outer
// size: a header that claims `claimed` bytes (0: the body's own size), and the body.
juce::MemoryBlock withChunkAfterFormat (const juce::MemoryBlock& file, const char* id, juce::uint32 claimed, const juce::MemoryBlock& body,
                                        bool bigEndian)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto pad = body.getSize() % 2; // chunks start on even bytes
    const auto formatLength = bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 16) : juce::ByteOrder::littleEndianInt (bytes + 16);
    const auto insertAt = (size_t) (20 + formatLength);
    const auto outerSize = (bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4)) + 8 + (juce::uint32) (body.getSize() + pad);

    juce::MemoryOutputStream out;
    out.write (bytes, 4);
    bigEndian ? appendBigEndian (out, outerSize, 4) : appendLittleEndian (out, outerSize, 4);
    out.write (bytes + 8, insertAt - 8);
    out.write (id, 4);
    const auto size = claimed != 0 ? claimed : (juce::uint32) body.getSize();
    bigEndian ? appendBigEndian (out, size, 4) : appendLittleEndian (out, size, 4);
    out << body;
    out.writeRepeatedByte (0, pad);
    out.write (bytes + insertAt, file.getSize() - insertAt);
    return out.getMemoryBlock();
}

// A WAV (format tag 1 for integers, 3 for floats) or AIFF of silent frames laid out as given,
// each sample in whole bytes as the formats store them (12 bits in two, 20 in three).
struct SampleLayout
{
    bool aiff;
    juce::uint32 formatTag;
    juce::uint32 channels;
    juce::uint32 bits;
};

juce::MemoryBlock fileWithLayout (const SampleLayout& layout, int frames = 4800)
{
    const auto frameBytes = layout.channels * ((layout.bits + 7) / 8);
    const auto dataBytes = (juce::uint64) frames * frameBytes;
    juce::MemoryOutputStream out;
    if (layout.aiff)
    {
        out.write ("FORM", 4);
        appendBigEndian (out, 4 + 26 + 16 + dataBytes, 4);
        out.write ("AIFFCOMM", 8);
        appendBigEndian (out, 18, 4);
        appendBigEndian (out, layout.channels, 2);
        appendBigEndian (out, (juce::uint64) frames, 4);
        appendBigEndian (out, layout.bits, 2);
        appendBigEndian (out, 16383 + 15, 2); // 48000 Hz as an 80-bit extended float
        appendBigEndian (out, 0xBB80000000000000ull, 8);
        out.write ("SSND", 4);
        appendBigEndian (out, 8 + dataBytes, 4);
        appendBigEndian (out, 0, 8);
    }
    else
    {
        out.write ("RIFF", 4);
        appendLittleEndian (out, (juce::uint32) (36 + dataBytes), 4);
        out.write ("WAVEfmt ", 8);
        appendLittleEndian (out, 16, 4);
        appendLittleEndian (out, layout.formatTag, 2);
        appendLittleEndian (out, layout.channels, 2);
        appendLittleEndian (out, 48000, 4);
        appendLittleEndian (out, 48000 * frameBytes, 4);
        appendLittleEndian (out, frameBytes, 2);
        appendLittleEndian (out, layout.bits, 2);
        out.write ("data", 4);
        appendLittleEndian (out, (juce::uint32) dataBytes, 4);
    }
    out.writeRepeatedByte (0, (size_t) dataBytes);
    return out.getMemoryBlock();
}
} // namespace

// A metadata chunk whose header claims more than the file holds used to make the renderer
// allocate what it claims (1.7 GB from a file of 1 KB) before reading it, an AIFF marker or
// comment chunk claiming 65535 entries kept it reading them for seconds per chunk, and XML
// chunks went to JUCE's XML parser, which read past the end of malformed text, as it read past
// the end of an AIFF category chunk ending in a part of a tag; such a file is
// refused with the chunk's name and what is wrong with it, and sound chunks of each kind play.
TEST (CliHostileInput, DamagedMetadataChunksAreRefused)
{
    constexpr juce::uint32 claimed = 0x6562025c; // from a fuzzed file
    const auto filled = [] (juce::uint8 byte) {
        juce::MemoryBlock body (16);
        body.fillWith (byte);
        return body;
    };
    const auto text = [] (const char* xml) { return juce::MemoryBlock (xml, std::strlen (xml)); };
    const auto zeros = filled (0);
    const auto countOf65535 = filled (0xFF);
    constexpr const char* tooMuch = "claims more than the file holds";
    struct ChunkCase
    {
        const char* id;
        bool aiff;
        juce::uint32 claimedBytes; // 0: the body's size
        juce::MemoryBlock body;
        const char* problem;       // nullptr: the file plays
    };
    const ChunkCase cases[] = {
        { "bext", false, claimed, zeros, tooMuch },
        { "smpl", false, claimed, zeros, tooMuch },
        { "inst", false, claimed, zeros, tooMuch },
        { "cue ", false, claimed, zeros, tooMuch },
        { "INST", true, claimed, zeros, tooMuch },
        { "MARK", true, 0, countOf65535, tooMuch },
        { "COMT", true, 0, countOf65535, tooMuch },
        { "iXML", false, 0, text ("<BWFXML><NOTE>\xc3</NOTE></BWFXML>"), "is not UTF-8 text" },
        { "axml", false, 0, text ("<ebuCore><a><?x?></a></ebuCore>"), "holds a processing instruction" },
        { "iXML", false, 0, text (tagsCutShortAndRestarted), "is not well-formed XML" },
        { "cate", true, 0, juce::MemoryBlock (4 + 52, true), "ends in a part of a tag" },
        { "cate", true, 0, juce::MemoryBlock (4 + 50, true), nullptr },
        { "bext", false, 0, zeros, nullptr },
        { "smpl", false, 0, zeros, nullptr },
        { "INST", true, 0, zeros, nullptr },
        { "MARK", true, 0, zeros, nullptr },
        { "COMT", true, 0, zeros, nullptr },
        { "iXML", false, 0, text ("<?xml version=\"1.0\"?><BWFXML><NOTE>drums &amp; bass</NOTE></BWFXML>"), nullptr },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.aiff ? " in AIFF" : " in WAV") + (c.problem != nullptr ? ": " + juce::String (c.problem) : ""));
        const auto file = withChunkAfterFormat (c.aiff ? aiffAtRate (48000.0) : wavAtRate (48000), c.id, c.claimedBytes, c.body, c.aiff);
        const auto input = scratch.file (c.aiff ? "in.aiff" : "in.wav");
        ASSERT_TRUE (input.replaceWithData (file.getData(), file.getSize()));
        scratch.file ("out.wav").deleteFile();

        const auto run = runRenderWithinLimits ({ "process", input.getFullPathName(), scratch.path ("out.wav"), "--quiet" });
        if (c.problem != nullptr)
        {
            EXPECT_EQ (run.result.exitCode, 1);
            EXPECT_LT (run.seconds, refusalSeconds);
            EXPECT_TRUE (run.result.output.contains ("is damaged: its \"" + juce::String (c.id) + "\" chunk " + c.problem)) << run.result.output;
            EXPECT_FALSE (scratch.file ("out.wav").exists());
        }
        else
        {
            EXPECT_EQ (run.result.exitCode, 0) << run.result.output;
            EXPECT_EQ (readAudioFile (scratch.file ("out.wav")).audio.getNumSamples(), 4800);
        }
    }
}

// AIFF headers that leave none of the announced frames where a reader can find them: a sound
// data offset that puts the samples before the file's first byte (the renderer used to count
// the frames of its own header as audio and wrote hours of it from a file of 77 bytes), and
// 0 bits per sample with no sound chunk (a division by zero ended the renderer).
TEST (CliHostileInput, HeadersPlacingNoFrameInTheFileAreCutShortToNothing)
{
    constexpr size_t bitsAt = 26;        // in COMM, after the channels and the frame count
    constexpr size_t soundIdAt = 38;     // the SSND chunk's id, after FORM and COMM
    constexpr size_t soundOffsetAt = 46; // after the SSND chunk's header
    struct HeaderCase
    {
        const char* name;
        std::vector<std::pair<size_t, std::vector<juce::uint8>>> patches;
        const char* message;
    };
    // A sample size the format does not define is refused as such, before frames are counted.
    const HeaderCase cases[] = {
        { "samples before the file", { { soundOffsetAt, { 0x9a, 0x00, 0x02, 0x02 } } }, "cut short: 0 of 4800 frames present" },
        { "0 bits per sample", { { bitsAt, { 0x00, 0x00 } }, { soundIdAt, { 'S', 'S', 'N', 0 } } }, "has 0-bit integer samples" },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = aiffAtRate (48000.0);
        for (const auto& [at, bytes] : c.patches)
            file.copyFrom (bytes.data(), (int) at, bytes.size());
        ASSERT_TRUE (scratch.file ("in.aiff").replaceWithData (file.getData(), file.getSize()));

        const auto run = runRenderWithinLimits ({ "process", scratch.path ("in.aiff"), scratch.path ("out.wav") });
        EXPECT_EQ (run.result.exitCode, 1);
        EXPECT_LT (run.seconds, refusalSeconds);
        EXPECT_TRUE (run.result.output.contains (c.message)) << run.result.output;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

// A shared preset that used to freeze, crash or poison the renderer is refused with its reason,
// quickly and within bounded memory, and no output appears.
TEST (CliHostileInput, HostilePresetsAreRefusedWithTheirReason)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("drums.wav").replaceWithData (wavAtRate (48000).getData(), wavAtRate (48000).getSize()));

    for (const auto& c : hostileStates())
    {
        SCOPED_TRACE (c.name);
        const auto preset = scratch.file ("shared.brewlinger");
        ASSERT_TRUE (preset.replaceWithData (c.text.data(), c.text.size()));

        const auto run = runRenderWithinLimits ({ "process", scratch.path ("drums.wav"), scratch.path ("out.wav"), "--preset", preset.getFullPathName() });
        EXPECT_EQ (run.result.exitCode, 1);
        EXPECT_TRUE (run.result.output.contains ("could not be loaded: it ") && run.result.output.contains (c.refusal)) << run.result.output;
        EXPECT_LT (run.seconds, refusalSeconds);
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

struct RateCase
{
    const char* name;
    juce::MemoryBlock file;
    const char* extension;
    bool accepted;
};

// Rates audio equipment uses are played; header rates far outside them are refused with a
// message instead of ending in an allocation failure, an overflow or minutes of work.
TEST (CliHostileInput, SampleRatesOutsideEightToSevenHundredSixtyEightKilohertzAreRefused)
{
    const RateCase cases[] = {
        { "8 kHz", wavAtRate (8000), "wav", true },
        { "768 kHz", wavAtRate (768000), "wav", true },
        { "7999 Hz", wavAtRate (7999), "wav", false },
        { "768001 Hz", wavAtRate (768001), "wav", false },
        { "10 MHz", wavAtRate (10000000), "wav", false },
        { "1e8 Hz", wavAtRate (100000000), "wav", false },
        { "1e9 Hz", wavAtRate (1000000000), "wav", false },
        { "2147483647 Hz", wavAtRate (2147483647u), "wav", false },
        { "AIFF at 44.1 kHz", aiffAtRate (44100.0), "aiff", true },
        { "AIFF near 1e9 Hz", aiffAtRate (999999999.0), "aiff", false },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = scratch.file (juce::String ("in.") + c.extension);
        ASSERT_TRUE (input.replaceWithData (c.file.getData(), c.file.getSize()));
        scratch.file ("out.wav").deleteFile();

        const auto run = runRenderWithinLimits ({ "process", input.getFullPathName(), scratch.path ("out.wav"), "--quiet" });
        if (c.accepted)
        {
            EXPECT_EQ (run.result.exitCode, 0) << run.result.output;
            const auto output = readAudioFile (scratch.file ("out.wav"));
            EXPECT_EQ (output.audio.getNumSamples(), 4800);
            EXPECT_GT (output.audio.getMagnitude (0, output.audio.getNumSamples()), 0.0f);
        }
        else
        {
            EXPECT_EQ (run.result.exitCode, 1);
            EXPECT_LT (run.seconds, refusalSeconds);
            EXPECT_TRUE (run.result.output.contains ("Brewlinger takes 8000 to 768000 Hz")) << run.result.output;
            EXPECT_FALSE (scratch.file ("out.wav").exists());
        }
    }
}

// Layouts JUCE's readers cannot read are refused before a sample is read: frames wider than the
// readers' buffer (1921 channels of 24 bits, or one 32767-bit sample) kept them looping for
// ever, 12 and 20-bit samples played as silence longer than the file, and integer sizes under a
// float tag as full-scale noise. The sizes the formats define still play.
TEST (CliHostileInput, SampleLayoutsJuceCannotReadAreRefused)
{
    struct LayoutCase
    {
        const char* name;
        SampleLayout layout;
        const char* problem; // nullptr: the file plays
    };
    const LayoutCase cases[] = {
        { "WAV of 1921 channels", { false, 1, 1921, 24 }, "has 1921 channels; Brewlinger reads at most 64" },
        { "AIFF of 32767-bit samples", { true, 0, 1, 32767 }, "has 32767-bit integer samples" },
        { "12-bit WAV", { false, 1, 2, 12 }, "has 12-bit integer samples" },
        { "20-bit WAV", { false, 1, 2, 20 }, "has 20-bit integer samples" },
        { "12-bit AIFF", { true, 0, 2, 12 }, "has 12-bit integer samples" },
        { "20-bit AIFF", { true, 0, 2, 20 }, "has 20-bit integer samples" },
        { "16-bit samples under a float tag", { false, 3, 2, 16 }, "has 16-bit float samples" },
        { "24-bit samples under a float tag", { false, 3, 2, 24 }, "has 24-bit float samples" },
        { "WAV of 64 channels", { false, 1, 64, 16 }, nullptr },
        { "24-bit AIFF", { true, 0, 2, 24 }, nullptr },
        { "32-bit float WAV", { false, 3, 2, 32 }, nullptr },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fileWithLayout (c.layout, c.layout.channels > 64 ? 16 : 4800);
        const auto input = scratch.file (c.layout.aiff ? "in.aiff" : "in.wav");
        ASSERT_TRUE (input.replaceWithData (file.getData(), file.getSize()));
        scratch.file ("out.wav").deleteFile();

        const auto run = runRenderWithinLimits ({ "process", input.getFullPathName(), scratch.path ("out.wav"), "--quiet" });
        if (c.problem == nullptr)
        {
            EXPECT_EQ (run.result.exitCode, 0) << run.result.output;
            EXPECT_EQ (readAudioFile (scratch.file ("out.wav")).audio.getNumSamples(), 4800);
            continue;
        }
        EXPECT_EQ (run.result.exitCode, 1) << run.result.output;
        EXPECT_LT (run.seconds, refusalSeconds);
        EXPECT_TRUE (run.result.output.contains (input.getFullPathName() + " " + c.problem)) << run.result.output;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

// How many frames a WAV holds is read from its size, not by mapping it whole: under a limit on
// address space an intact long file was taken for one with no frame at all ("cut short: 0 of ...").
TEST (CliHostileInput, ALongIntactFileIsReadUnderAnAddressSpaceLimit)
{
#if defined(BREWLINGER_TESTS_ADDRESS_SANITIZED)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit; the plain build runs this";
#else
    constexpr juce::int64 dataBytes = 1536ll * 1024 * 1024; // 16-bit stereo: 402 653 184 frames, past the limit of 1 GB
    ScratchFolder scratch;
    const auto input = scratch.file ("long.wav");
    ASSERT_TRUE (writeWav (input, toBuffer (makeDrumBars (48000.0, 120.0, 1)), 48000.0, 16));

    // The data chunk is JUCE's last: its size and the file's grow, and the rest stays unwritten
    // (a sparse file reads as silence and takes no disk).
    juce::MemoryBlock header;
    ASSERT_TRUE (input.loadFileAsData (header));
    auto* bytes = static_cast<char*> (header.getData());
    const auto data = std::string_view (bytes, header.getSize()).find ("data");
    ASSERT_NE (data, std::string_view::npos);
    const auto patch = [&] (size_t at, juce::uint32 value) {
        juce::FileOutputStream out (input);
        ASSERT_TRUE (out.setPosition ((juce::int64) at));
        out.writeInt ((int) value);
    };
    patch (4, (juce::uint32) (data + 8 + dataBytes - 8));
    patch (data + 4, (juce::uint32) dataBytes);
    std::filesystem::resize_file (input.getFullPathName().toStdString(), (std::uintmax_t) (data + 8 + dataBytes));

    const auto run = runRenderWithinLimits ({ "recycle", input.getFullPathName(), scratch.path ("bar.wav"), "--quiet" });
    EXPECT_EQ (run.result.exitCode, 0) << run.result.output;
    EXPECT_FALSE (run.result.output.contains ("cut short")) << run.result.output;
    EXPECT_TRUE (scratch.file ("bar.wav").existsAsFile());
#endif
}
