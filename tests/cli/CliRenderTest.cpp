/*
 * Checks the built renderer from outside: each test writes WAV input to a scratch folder, runs the
 * program on it and reads back what it wrote. The two process tests compare decoded samples, the
 * first against a processor driven block by block in this process, the second against another run
 * of the renderer. The recycle test compares whole files with the preview the plug-in's own
 * processor renders. Comparisons have no tolerance, so both sides must get the same settings,
 * tempo and input.
 */
#include "cli/CliTestSupport.h"
#include "processor/PreviewFixture.h"

#include "Brewing/FactoryRecipes.h"

#include <functional>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;

// What a host bouncing the song from its start does: play head at the tempo, blocks in order,
// the tail as silence after the input.
juce::AudioBuffer<float> processDirectly (BrewlingerAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          double bpm, int blockSize, int tailSamples)
{
    ScriptedPlayHead playHead;
    playHead.startTransport (bpm, rate);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate, blockSize);

    const int total = input.getNumSamples() + tailSamples;
    juce::AudioBuffer<float> output (2, total);
    // A new JUCE buffer holds undefined samples, and the copy below fills only the input's length,
    // so without this the tail would not be silence.
    output.clear();
    for (int channel = 0; channel < 2; ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be short: a total of 1000 frames in blocks of 256 gives 256, 256, 256
        // and 232.
        const int n = juce::jmin (blockSize, total - start);
        // This buffer refers to the output's own memory at `start`, so the processor replaces the
        // input in place and nothing needs copying back.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (block, midi);
        // Moved only after the block, so that during processBlock the play head still stands at
        // the block's first frame.
        playHead.advance (n);
    }
    // The play head is local to this function while the processor lives on in the caller, so the
    // pointer must not outlast it.
    processor.setPlayHead (nullptr);
    return output;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

TEST (CliProcess, GivesTheSamplesOfTheProcessorDrivenLikeAHost)
{
    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, 100.0, 2));
    ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), drums, rate));

    const auto result = runRender ({ "process", scratch.path ("drums.wav"), scratch.path ("out.wav"), "--tempo", "100",
                                     "--block", "256", "--recipe", "Dub Chamber", "--set", "mix=0.9", "--set", "step3=6",
                                     "--tail", "0.25", "--bits", "32f", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("frames")) << result.output;

    BrewlingerAudioProcessor processor;
    // The recipe comes before the two single values, because it sets the mix and the steps too and
    // would overwrite them.
    processor.setCurrentProgram (10); // Dub Chamber
    processor.setParameterValue ("mix", 0.9f);
    processor.setParameterValue ("step3", 6.0f);
    // The tail matches `--tail 0.25`: 0.25 s at 48000 Hz is 12000 frames.
    const auto expected = processDirectly (processor, drums, 100.0, 256, juce::roundToInt (0.25 * rate));

    const auto written = readAudioFile (scratch.file ("out.wav"));
    EXPECT_EQ (written.sampleRate, rate);
    // Checked first because firstDifference returns 0 for unequal sizes, which would look like a
    // difference at the first frame.
    ASSERT_EQ (written.audio.getNumSamples(), expected.getNumSamples());
    EXPECT_EQ (firstDifference (written.audio, expected), -1);
}

TEST (CliProcess, PlaysMonoOnBothChannelsAtTheInputsOwnRate)
{
    ScratchFolder scratch;
    const double monoRate = 44100.0;
    const auto drums = makeDrumBars (monoRate, 120.0, 1);
    juce::AudioBuffer<float> mono (1, (int) drums.size());
    mono.copyFrom (0, 0, drums.left.data(), (int) drums.size());
    // The reference input: the same samples written out on both channels of a stereo file.
    juce::AudioBuffer<float> doubled (2, mono.getNumSamples());
    doubled.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    doubled.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    ASSERT_TRUE (writeWav (scratch.file ("mono.wav"), mono, monoRate));
    ASSERT_TRUE (writeWav (scratch.file ("stereo.wav"), doubled, monoRate));

    for (const auto* name : { "mono", "stereo" })
    {
        // No options here, so the checks below also pin the defaults: 24 bits, and no tail beyond
        // the input's length.
        const auto result = runRender ({ "process", scratch.path (juce::String (name) + ".wav"), scratch.path (juce::String (name) + "-out.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    const auto fromMono = readAudioFile (scratch.file ("mono-out.wav"));
    const auto fromStereo = readAudioFile (scratch.file ("stereo-out.wav"));
    EXPECT_EQ (fromMono.sampleRate, monoRate);
    EXPECT_EQ (fromMono.bitsPerSample, 24u);
    EXPECT_EQ (fromMono.audio.getNumChannels(), 2);
    EXPECT_EQ (fromMono.audio.getNumSamples(), mono.getNumSamples());
    EXPECT_EQ (firstDifference (fromMono.audio, fromStereo.audio), -1);
}

// The written file is byte for byte the plug-in's own ReCycle WAV of the same capture.
TEST (CliRecycle, WritesThePlugInsReCycleFileOfTheFirstBar)
{
    // Each case states one choice twice, as renderer arguments and as the matching call on the
    // processor.
    struct RecycleCase
    {
        const char* name;
        juce::StringArray arguments;
        std::function<void (BrewlingerAudioProcessor&)> chooseRender;
    };

    const RecycleCase cases[] = {
        { "plain copy", { "--no-reseq" }, [] (auto& p) { p.setReseqRequest ({ false, 0, 0 }); } },
        { "drawn style with seed", { "--reseq", "3", "--seed", "7" }, [] (auto& p) { p.setReseqRequest ({ true, 3, 7 }); } },
        { "ReSeq recipe", { "--recipe", "30" },
          [] (auto& p) { p.setReseqRequest ({ true, p.getReseqRequest().style, 0 }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        CapturedDrumBar fixture;
        auto& processor = fixture.processor;
        // Must precede chooseRender: the recipe case keeps the style that selecting the program
        // left in the request and resets only the seed to 0.
        if (c.arguments.contains ("--recipe"))
            processor.setCurrentProgram (30);
        processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples());
        c.chooseRender (processor);
        ASSERT_TRUE (fixture.renderPreview());

        // Two bars in: only the first is the capture.
        juce::AudioBuffer<float> input (2, fixture.bar.getNumSamples() * 2);
        for (int channel = 0; channel < 2; ++channel)
            for (int half = 0; half < 2; ++half)
                input.copyFrom (channel, half * fixture.bar.getNumSamples(), fixture.bar, channel, 0, fixture.bar.getNumSamples());
        ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), input, 48000.0));

        juce::StringArray arguments { "recycle", scratch.path ("drums.wav"), scratch.path ("bar.wav") };
        arguments.addArray (c.arguments);
        const auto result = runRender (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        EXPECT_EQ (contentsOf (scratch.file ("bar.wav")), contentsOf (processor.getPreviewFile()));
        // The input and the result, and no leftover file beside them; the count holds because each
        // case has its own folder.
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    }
}
