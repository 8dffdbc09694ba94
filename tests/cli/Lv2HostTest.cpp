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
