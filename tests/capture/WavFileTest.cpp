/*
 * Checks the WAV writer and the files made with it by taking the written bytes apart again. Audio
 * goes through writtenHere or writtenByJuce into a memory block, layoutOf splits that block into
 * header and chunks, and the tests compare chunk bodies or read single fields from them. The
 * parser is separate from the writer under test, so an error in the writer is not mirrored here.
 * Malformed data gives an empty layout or chunk list, which the tests notice as a missing chunk.
 */
#include "processor/PreviewFixture.h"

#include "Capture/WavFile.h"
#include "JuceCompat.h"

#include <gtest/gtest.h>

#include <map>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
// One chunk with its own copy of the bytes, so it may outlive the block it was read from. The body
// leaves out the 8-byte header and the pad byte.
struct RiffChunk
{
    juce::String id;
    juce::MemoryBlock body;
};

// Reads exactly four bytes and needs no terminating zero, so the caller must have checked that
// four are there. Blanks stay: the format chunk's id is "fmt " with its trailing space.
juce::String fourCharacters (const char* data)
{
    return juce::String (data, 4);
}

// The chunks of a RIFF body in order, each with its pad byte skipped; an empty list when a
// chunk runs past the end.
std::vector<RiffChunk> chunksIn (const juce::MemoryBlock& data, size_t offset)
{
    std::vector<RiffChunk> chunks;
    const auto* bytes = static_cast<const char*> (data.getData());
    // A chunk header takes 8 bytes, id and size, so a tail shorter than that ends the walk and is
    // ignored.
    while (offset + 8 <= data.getSize())
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + offset + 4);
        if (offset + 8 + size > data.getSize())
            return {};
        chunks.push_back ({ fourCharacters (bytes + offset), juce::MemoryBlock (bytes + offset + 8, size) });
        // Chunks start at even offsets, but the stored size does not count the pad byte: a body of
        // 5 bytes advances by 8 + 5 + 1 = 14, one of 6 bytes also by 14.
        offset += 8 + size + (size & 1);
    }
    return chunks;
}

struct WavLayout
{
    juce::String riff, form;
    juce::uint32 riffSize = 0;
    std::vector<RiffChunk> chunks;

    // The first chunk with this id, or null. The pointer goes into this layout's own vector, so
    // the layout must be kept in a variable while the result is used.
    const RiffChunk* find (const juce::String& id) const
    {
        for (const auto& chunk : chunks)
            if (chunk.id == id)
                return &chunk;
        return nullptr;
    }

    juce::StringArray ids() const
    {
        juce::StringArray result;
        for (const auto& chunk : chunks)
            result.add (chunk.id);
        return result;
    }
};

// The RIFF header is 12 bytes: "RIFF", a little-endian size, and the form. Shorter data leaves the
// layout empty; otherwise the chunks start at offset 12.
WavLayout layoutOf (const juce::MemoryBlock& file)
{
    WavLayout layout;
    if (file.getSize() < 12)
        return layout;
    const auto* bytes = static_cast<const char*> (file.getData());
    layout.riff = fourCharacters (bytes);
    layout.riffSize = juce::ByteOrder::littleEndianInt (bytes + 4);
    layout.form = fourCharacters (bytes + 8);
    layout.chunks = chunksIn (file, 12);
    return layout;
}

// The INFO entries of a LIST chunk, their texts without the terminating zero.
std::map<juce::String, juce::String> infoEntriesOf (const RiffChunk& list)
{
    std::map<juce::String, juce::String> entries;
    // The first 4 bytes of the list's body are its type, so the entries start at offset 4. Each is
    // laid out like a chunk, which lets chunksIn read them too.
    for (const auto& entry : chunksIn (list.body, 4))
        entries[entry.id] = juce::String::fromUTF8 (static_cast<const char*> (entry.body.getData()), (int) entry.body.getSize() - 1);
    return entries;
}

juce::MemoryBlock writtenByJuce (const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::MemoryBlock data;
    auto writer = compat::createWavWriter (std::make_unique<juce::MemoryOutputStream> (data, false), rate, audio.getNumChannels(), bits, {});
    EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    // Destroying the writer completes the header and its stream, which brings the block to its
    // final size. The block must not be read before this.
    writer.reset();
    return data;
}

juce::MemoryBlock writtenHere (const juce::AudioBuffer<float>& audio, double rate, int bits, const std::vector<WavInfoEntry>& info)
{
    juce::MemoryOutputStream stream;
    EXPECT_TRUE (writePcmWav (stream, audio.getArrayOfReadPointers(), audio.getNumChannels(), audio.getNumSamples(), rate, bits, info));
    return stream.getMemoryBlock();
}

// Every way a float can meet the integer range: both clip points, values past them, the
// smallest steps either side of zero, and many ordinary values.
juce::AudioBuffer<float> conversionEdges()
{
    const float edges[] = { -1.5f, -1.0f, -0.99999994f, -0.5f, -1.0e-9f, 0.0f, 1.0e-9f, 0.5f, 0.92f, 0.99999994f, 1.0f, 1.5f };
    const int numEdges = (int) std::size (edges);
    juce::AudioBuffer<float> audio (2, numEdges + 10001);
    // A fixed seed gives the same samples on each run, so a mismatch can be reproduced.
    juce::Random random (13);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        audio.setSample (0, i, i < numEdges ? edges[i] : random.nextFloat() * 2.0f - 1.0f);
        // The second channel takes the edges with their signs turned, so 0.92 is also tried as
        // -0.92, and a writer that swapped the channels would be noticed.
        audio.setSample (1, i, i < numEdges ? -edges[i] : random.nextFloat() * 1.9f - 0.95f);
    }
    return audio;
}
} // namespace

TEST (WavFile, SamplesAreThoseOfJucesWriterBitForBit)
{
    const auto audio = conversionEdges();
    for (int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        // The software entry goes to one writer only. Just the format and sample chunks are
        // compared, so this difference does not matter.
        const auto ours = layoutOf (writtenHere (audio, 44100.0, bits, { { "ISFT", "test" } }));
        const auto juces = layoutOf (writtenByJuce (audio, 44100.0, bits));
        ASSERT_NE (ours.find ("data"), nullptr);
        ASSERT_NE (juces.find ("data"), nullptr);
        EXPECT_EQ (ours.find ("data")->body, juces.find ("data")->body);
        EXPECT_EQ (ours.find ("fmt ")->body, juces.find ("fmt ")->body);
    }
}

// The test above writes the same audio at 16 and 24 bits, so only the width can be the reason for
// a refusal here.
TEST (WavFile, RefusesWidthsItCannotWrite)
{
    const auto audio = conversionEdges();
    for (int bits : { 8, 32 })
    {
        juce::MemoryOutputStream stream;
        EXPECT_FALSE (writePcmWav (stream, audio.getArrayOfReadPointers(), 2, audio.getNumSamples(), 44100.0, bits, {})) << bits;
    }
}

// A sampler chunk would tell samplers the bar is a pitched note at middle C, and padding is
// only needed by a writer that may later turn the file into RF64: the files hold the format,
// the one software entry and the samples.
TEST (RecycleRender, ExportedWavHoldsOnlyFormatSoftwareEntryAndSamples)
{
    CapturedDrumBar fixture;
    ASSERT_TRUE (fixture.renderPreview());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brewlinger-export", ".wav");
    // Listed before the export, so the fixture knows the file even if a failed assertion ends the
    // test early.
    fixture.writtenFiles.add (file);
    ASSERT_TRUE (fixture.processor.exportRecycledWav (file));

    for (const auto& written : { file, fixture.processor.getPreviewFile() })
    {
        SCOPED_TRACE (written.getFileName());
        juce::MemoryBlock contents;
        ASSERT_TRUE (written.loadFileAsData (contents));
        const auto layout = layoutOf (contents);
        EXPECT_EQ (layout.riff, "RIFF");
        EXPECT_EQ (layout.form, "WAVE");
        // The RIFF size counts what follows it, so the 8 bytes of "RIFF" and the size itself are
        // left out.
        EXPECT_EQ ((size_t) layout.riffSize, contents.getSize() - 8);
        // The joined ids check order, duplicates and extra chunks at once. This has to be an
        // ASSERT, because the lookups below are dereferenced without a null check.
        ASSERT_EQ (layout.ids().joinIntoString (" | "), "fmt  | LIST | data");

        const auto* list = layout.find ("LIST");
        EXPECT_EQ (fourCharacters (static_cast<const char*> (list->body.getData())), "INFO");
        const std::map<juce::String, juce::String> expected { { "ISFT", "Thornvale Audio Brewlinger ReCycle" } };
        EXPECT_EQ (infoEntriesOf (*list), expected);

        const auto* format = static_cast<const char*> (layout.find ("fmt ")->body.getData());
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (format), 1);      // integer PCM
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (format + 2), 2);  // channels
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (format + 4), 48000u);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (format + 14), 24); // bits
        // 24-bit stereo takes 6 bytes a frame, so 576000 bytes are 96000 frames, or 2 s at 48 kHz.
        EXPECT_EQ (layout.find ("data")->body.getSize(), 576000u);
    }
}
