#include "Plugin/PluginProcessor.h"
#include "cli/CliTestSupport.h"

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// One step of a 24-bit sample: the renderer's default output format.
constexpr float int24Step = 1.0f / 8388607.0f;
} // namespace

// A real LV2 host without transport gives the plug-in no position, which is what
// --no-playhead reproduces.
TEST (Lv2Host, BundleOutputEqualsTheRendererWithoutPlayHead)
{
    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, 120.0, 2));
    ASSERT_TRUE (writeInterleaved (scratch.file ("drums.f32"), drums));
    ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), drums, rate));

    const auto hosted = runProgram (BREWLINGER_LV2HOST_PATH, { BREWLINGER_LV2_BUNDLE, juce::String (rate), juce::String (blockSize),
                                                              scratch.path ("drums.f32"), scratch.path ("lv2.f32") });
    ASSERT_EQ (hosted.exitCode, 0) << hosted.output;

    const auto rendered = runRender ({ "process", scratch.path ("drums.wav"), scratch.path ("cli.wav"), "--no-playhead",
                                       "--block", juce::String (blockSize), "--quiet" });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.output;

    const auto fromLv2 = readInterleaved (scratch.file ("lv2.f32"));
    const auto fromCli = readAudioFile (scratch.file ("cli.wav")).audio;
    ASSERT_EQ (fromLv2.getNumSamples(), drums.getNumSamples());
    ASSERT_EQ (fromCli.getNumSamples(), drums.getNumSamples());
    EXPECT_EQ (firstDifference (fromLv2, fromCli, int24Step), -1);

    // The plug-in did process: the effects changed the drums.
    EXPECT_NE (firstDifference (fromLv2, drums, 0.01f), -1);
    EXPECT_GT (fromLv2.getMagnitude (0, fromLv2.getNumSamples()), 0.05f);
}

// A recipe sounds the same through the LV2 as through the renderer, whatever the host does
// first: the LV2 host loads the preset after activating, the renderer before preparing. With a
// rolling transport the LV2 host reports the position once, as Ardour and jalv do; the renderer's
// host reports it in every block.
TEST (Lv2Host, ARecipeSoundsAsTheRendererRendersIt)
{
    struct Case
    {
        const char* name;
        juce::StringArray hostSettings, renderSettings;
    };
    const Case cases[] {
        { "no transport", { "--preset", "Final Pour" }, { "--recipe", "Final Pour", "--no-playhead" } },
        { "transport rolling at 96", { "--preset", "Final Pour", "--transport", "96" }, { "--recipe", "Final Pour", "--tempo", "96" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto drums = toBuffer (makeDrumBars (rate, 96.0, 3));
        ASSERT_TRUE (writeInterleaved (scratch.file ("drums.f32"), drums));
        ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), drums, rate));

        juce::StringArray hostArguments { "process", BREWLINGER_LV2_BUNDLE, juce::String (rate), juce::String (blockSize),
                                          scratch.path ("drums.f32"), scratch.path ("lv2.f32") };
        hostArguments.addArray (c.hostSettings);
        const auto hosted = runProgram (BREWLINGER_LV2HOST_PATH, hostArguments);
        ASSERT_EQ (hosted.exitCode, 0) << hosted.output;

        juce::StringArray renderArguments { "process", scratch.path ("drums.wav"), scratch.path ("cli.wav"), "--block",
                                            juce::String (blockSize), "--bits", "32f", "--quiet" };
        renderArguments.addArray (c.renderSettings);
        const auto rendered = runRender (renderArguments);
        ASSERT_EQ (rendered.exitCode, 0) << rendered.output;

        const auto fromLv2 = readInterleaved (scratch.file ("lv2.f32"));
        const auto fromCli = readAudioFile (scratch.file ("cli.wav")).audio;
        ASSERT_EQ (fromLv2.getNumSamples(), drums.getNumSamples());
        EXPECT_EQ (firstDifference (fromLv2, fromCli), -1);
        EXPECT_NE (firstDifference (fromLv2, drums, 0.01f), -1);
    }
}

// No window and no message loop in the host's way: a recipe that rebuilds, chosen through its
// preset, captures the first bar and plays its rebuild from the third. In a non-realtime run (a
// host's export) the output repeats exactly and equals the renderer's; played in real time the
// rebuilt bar starts on the same bar line.
TEST (Lv2Host, AReseqPresetRendersWithoutAWindowAsTheRendererDoes)
{
    constexpr double tempo = 180.0;
    constexpr int bars = 4;
    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, tempo, bars));
    ASSERT_TRUE (writeInterleaved (scratch.file ("drums.f32"), drums));
    ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), drums, rate));

    const auto host = [&] (const char* output, const juce::StringArray& extra) {
        juce::StringArray arguments { "process", BREWLINGER_LV2_BUNDLE, juce::String (rate), juce::String (blockSize),
                                      scratch.path ("drums.f32"), scratch.path (output), "--preset", "ReSeq: Ghost Relay",
                                      "--transport", juce::String (tempo) };
        arguments.addArray (extra);
        const auto hosted = runProgram (BREWLINGER_LV2HOST_PATH, arguments);
        EXPECT_EQ (hosted.exitCode, 0) << hosted.output;
        return readInterleaved (scratch.file (output));
    };
    const auto first = host ("first.f32", { "--freewheel" });
    const auto second = host ("second.f32", { "--freewheel" });
    const auto live = host ("live.f32", { "--real-time", juce::String (rate) });

    const auto rendered = runRender ({ "process", scratch.path ("drums.wav"), scratch.path ("cli.wav"), "--recipe", "ReSeq: Ghost Relay",
                                       "--tempo", juce::String (tempo), "--block", juce::String (blockSize), "--bits", "32f", "--quiet" });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
    const auto fromCli = readAudioFile (scratch.file ("cli.wav")).audio;

    ASSERT_EQ (first.getNumSamples(), drums.getNumSamples());
    EXPECT_EQ (firstDifference (first, second), -1) << "two exports differ";
    EXPECT_EQ (firstDifference (first, fromCli), -1) << "the export differs from the renderer";
    EXPECT_EQ (firstDifference (live, first), -1) << "played live, the rebuilt bar starts elsewhere";
}

// A host's session file is outside input. JUCE's wrapper reserves the size written before the
// state string's dot before anything checks it: "-1" and "4294967295" ended the host in
// std::bad_alloc, "2147483647" reserved 2 GB. Opened through lilv as a host opens a session, each
// leaves the host running in bounded memory and the plug-in as it was; a state the plug-in wrote
// still loads.
TEST (Lv2Host, HostileStateStringsInASessionLeaveTheHostRunning)
{
    BrewlingerAudioProcessor source;
    source.setParameterValue ("mix", 0.25f);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto encoded = state.toBase64Encoding();
    const auto data = encoded.fromFirstOccurrenceOf (".", false, false);
    constexpr long peakMemoryLimitKb = 200 * 1024;

    struct Case
    {
        const char* name;
        juce::String text;
        bool loads;
    };
    const Case cases[] = {
        { "the plug-in's own state", encoded, true },
        { "size -1", "-1." + data, false },
        { "size 4294967295", "4294967295." + data, false },
        { "size 2147483647", "2147483647." + data, false },
        { "a character outside the encoding", encoded.replaceSection (encoded.length() - 3, 1, "!"), false },
        { "a character short", encoded.dropLastCharacters (1), false },
        { "no size", data, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto hosted = runProgram (BREWLINGER_LV2HOST_PATH, { "state-string", BREWLINGER_LV2_BUNDLE, c.text });
        ASSERT_EQ (hosted.exitCode, 0) << hosted.output;
        EXPECT_EQ (hosted.output.contains ("parameter\tmix\t0.25\n"), c.loads) << hosted.output;
        const auto peak = hosted.output.fromFirstOccurrenceOf ("peak-memory-kb\t", false, false).getLargeIntValue();
        EXPECT_GT (peak, 0);
        EXPECT_LT (peak, peakMemoryLimitKb);
    }
}
