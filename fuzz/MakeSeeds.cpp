// Writes the fuzzers' seed corpora: short audio files in each format and layout JUCE writes, host
// state texts as the plug-in saves them and as a person may edit them, and LV2 state strings. Run by hand after a
// change to the formats; the files are committed under fuzz/corpus/.
//
//   brewlinger-fuzz-seeds fuzz/corpus
#include "JuceCompat.h"
#include "cli/DamagedAudio.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
constexpr int seedFrames = 64;
constexpr double seedRate = 44100.0;

// A short decaying tone: real sample values in every bit width, a few hundred bytes a file.
juce::AudioBuffer<float> seedAudio (int numChannels)
{
    juce::AudioBuffer<float> audio (numChannels, seedFrames);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < seedFrames; ++i)
            audio.setSample (channel, i, (float) (std::exp (-i / 16.0) * std::sin (0.3 * i + channel)));
    return audio;
}

struct AudioSeed
{
    const char* name;
    int numChannels;
    int bitsPerSample;
    bool withMetadata;
};

constexpr AudioSeed audioSeeds[] = {
    { "wav16-stereo.wav", 2, 16, false },   { "wav24-mono.wav", 1, 24, false },
    { "wav32-float-stereo.wav", 2, 32, false }, { "wav16-metadata.wav", 2, 16, true },
    { "aiff16-stereo.aiff", 2, 16, false }, { "aiff24-mono.aiff", 1, 24, false },
    { "flac16-stereo.flac", 2, 16, false }, { "flac24-mono.flac", 1, 24, false },
};

// Broadcast-wave, cue and sampler chunks, so the readers' metadata paths are seeded too.
juce::StringPairArray seedMetadata()
{
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("seed", "Brewlinger", "brew", juce::Time (2026, 0, 1, 0, 0), 0, "");
    metadata.set ("NumCuePoints", "1");
    metadata.set ("Cue0Identifier", "1");
    metadata.set ("Cue0Offset", "16");
    metadata.set ("MidiUnityNote", "60");
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("Loop0Start", "0");
    metadata.set ("Loop0End", "63");
    return metadata;
}

bool writeAudioSeed (const juce::File& folder, const AudioSeed& seed, juce::AudioFormatManager& formats)
{
    const auto file = folder.getChildFile (seed.name);
    file.deleteFile();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    const auto metadata = seed.withMetadata ? seedMetadata() : juce::StringPairArray();
    auto writer = format != nullptr ? brewlinger::compat::createWriter (*format, std::make_unique<juce::FileOutputStream> (file), seedRate,
                                                                        seed.numChannels, seed.bitsPerSample, metadata)
                                    : nullptr;
    const auto audio = seedAudio (seed.numChannels);
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// The same file as RF64, the form a WAV writer switches to past 4 GB: a ds64 chunk carries the
// sizes, and the outer and data sizes hold their placeholder.
bool writeRf64Seed (const juce::File& wavSeed, const juce::File& target)
{
    constexpr juce::uint32 placeholder = 0xFFFFFFFF;
    constexpr int ds64Bytes = 28;
    juce::MemoryBlock wav;
    if (! wavSeed.loadFileAsData (wav) || wav.getSize() < 44)
        return false;

    const auto* bytes = static_cast<const char*> (wav.getData());
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt ((int) placeholder);
    out.write ("WAVEds64", 8);
    out.writeInt (ds64Bytes);
    const auto chunks = wav.getSize() - 12;
    out.writeInt64 ((juce::int64) (4 + 8 + ds64Bytes + chunks));
    for (size_t at = 12; at + 8 <= wav.getSize();)
    {
        const auto length = juce::ByteOrder::littleEndianInt (bytes + at + 4);
        if (std::memcmp (bytes + at, "data", 4) == 0)
        {
            out.writeInt64 ((juce::int64) length);
            out.writeInt64 ((juce::int64) (length / 4)); // 16-bit stereo frames
            out.writeInt (0);                               // no table of other sizes
            break;
        }
        at += 8 + length + (length & 1);
    }
    for (size_t at = 12; at + 8 <= wav.getSize();)
    {
        const auto length = juce::ByteOrder::littleEndianInt (bytes + at + 4);
        const bool data = std::memcmp (bytes + at, "data", 4) == 0;
        out.write (bytes + at, 4);
        out.writeInt ((int) (data ? placeholder : length));
        out.write (bytes + at + 8, juce::jmin ((size_t) length, wav.getSize() - at - 8));
        at += 8 + length + (length & 1);
    }
    return target.replaceWithData (out.getData(), out.getDataSize());
}

// Damaged files the renderer once crashed on or misread, kept as regression inputs: an Ogg Vorbis
// file whose setup header the system's decoder divides by zero on, and a FLAC file with a
// damaged frame in the middle of several.
bool writeDamagedSeeds (const juce::File& folder)
{
    constexpr int damagedFrames = 16384;
    juce::AudioBuffer<float> audio (2, damagedFrames);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < damagedFrames; ++i)
            audio.setSample (channel, i, (float) (0.5 * std::sin (0.01 * i * (channel + 1))));
    const auto ogg = brewlinger::testing::oggWithADamagedSetupHeader (audio, seedRate);
    const auto flac = brewlinger::testing::flacWithADamagedFrame (audio, seedRate);
    return folder.getChildFile ("regression-ogg-damaged-setup-header.ogg").replaceWithData (ogg.getData(), ogg.getSize())
           && folder.getChildFile ("regression-flac-damaged-frame.flac").replaceWithData (flac.getData(), flac.getSize());
}

// The plug-in's own layout: the root, the recipe it was brewed from, one PARAM per parameter.
std::unique_ptr<juce::XmlElement> savedState()
{
    auto root = std::make_unique<juce::XmlElement> ("BREWLINGER_STATE");
    root->setAttribute ("program", 3);
    const char* const ids[] = { "percolate", "groove", "space", "echo", "motion", "chaos", "swing", "sensitivity", "mix",
                                "output", "step1", "amount1", "step16", "amount16" };
    double value = 0.25;
    for (const auto* id : ids)
    {
        auto* parameter = root->createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
        value += 0.5;
    }
    return root;
}

struct TextSeed
{
    const char* name;
    juce::String text;
};

bool writeStateSeeds (const juce::File& folder)
{
    const TextSeed seeds[] = {
        { "saved-state.xml", savedState()->toString() },
        { "hand-edited.xml", "<?xml version=\"1.0\"?>\n<!-- my favourite -->\n<BREWLINGER_STATE>\n"
                             "  <PARAM id=\"mix\" value=\" 0.75 \"/>\n  <PARAM id=\"echo\" value=\"1e-3\"><![CDATA[x < y]]></PARAM>\n"
                             "  <PARAM id=\"output\" value=\"-6\" note=\"&lt;&#x20;&#65;&amp;&quot;&apos;&gt;\"/>\n</BREWLINGER_STATE>\n" },
        { "no-declaration.xml", "<BREWLINGER_STATE program=\"12\"><PARAM id=\"step2\" value=\"4\"/><OTHER/></BREWLINGER_STATE>" },
    };
    bool written = true;
    for (const auto& seed : seeds)
        written = folder.getChildFile (seed.name).replaceWithText (seed.text, false, false, "\n") && written;
    return written;
}
// An LV2 session's state strings: the saved state in JUCE's binary wrapper, in the wrapper's
// base-64 form, and that form with sizes that once ended the host.
bool writeEncodedStateSeeds (const juce::File& folder)
{
    constexpr juce::uint32 blobMagic = 0x21324356;
    const auto text = savedState()->toString();
    juce::MemoryOutputStream blob;
    blob.writeInt ((int) blobMagic);
    blob.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    blob.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    const auto encoded = blob.getMemoryBlock().toBase64Encoding();
    const auto data = encoded.fromFirstOccurrenceOf (".", true, false);

    const TextSeed seeds[] = {
        { "saved-state.txt", encoded },
        { "size-minus-one.txt", "-1" + data },
        { "size-4294967295.txt", "4294967295" + data },
        { "size-2147483647.txt", "2147483647" + data },
    };
    bool written = true;
    for (const auto& seed : seeds)
        written = folder.getChildFile (seed.name).replaceWithText (seed.text, false, false, "\n") && written;
    return written;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: brewlinger-fuzz-seeds CORPUS_FOLDER\n";
        return 2;
    }
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto audioFolder = root.getChildFile ("audio-reader");
    const auto stateFolder = root.getChildFile ("state-text");
    const auto encodedStateFolder = root.getChildFile ("encoded-state");
    if (! audioFolder.createDirectory() || ! stateFolder.createDirectory() || ! encodedStateFolder.createDirectory())
        return 1;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    bool written = writeStateSeeds (stateFolder) && writeEncodedStateSeeds (encodedStateFolder);
    for (const auto& seed : audioSeeds)
        written = writeAudioSeed (audioFolder, seed, formats) && written;
    written = writeDamagedSeeds (audioFolder) && written;
    written = writeRf64Seed (audioFolder.getChildFile ("wav16-stereo.wav"), audioFolder.getChildFile ("rf64-16-stereo.wav")) && written;
    return written ? 0 : 1;
}
