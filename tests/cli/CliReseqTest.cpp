#include "cli/CliTestSupport.h"
#include "engine/RecordedDrumLoop.h"

#include "Brewing/FactoryRecipes.h"

#include <cmath>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr double tempo = 120.0;
constexpr int barLength = 96000; // four beats at 120 BPM
constexpr int bars = 4;

// Leaves only what the preview plays: no wet signal, no accent, no swing delay, unity gain.
const juce::StringArray dryOutput { "--set", "mix=0", "--set", "groove=0", "--set", "swing=0", "--set", "output=0" };

// How far `a` is from `b` scaled by the gain that fits best, in dB below `a`: 0 dB for unrelated
// signals, far below for the same signal at another level.
double residualDb (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart, int length)
{
    double ab = 0.0, bb = 0.0, aa = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double x = a.getSample (channel, aStart + i), y = b.getSample (channel, bStart + i);
            ab += x * y;
            bb += y * y;
            aa += x * x;
        }
    const double gain = bb > 0.0 ? ab / bb : 0.0;
    double residual = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double d = a.getSample (channel, aStart + i) - gain * b.getSample (channel, bStart + i);
            residual += d * d;
        }
    return 10.0 * std::log10 ((residual + 1.0e-30) / (aa + 1.0e-30));
}
} // namespace

// A recipe that rebuilds, given to the renderer, captures the song's first bar, renders it the
// moment the capture ends, and plays the rebuilt bar from the third bar on; every run gives the
// same bytes.
TEST (CliReseq, EveryRebuildingRecipeCapturesTheFirstBarAndPlaysItsRebuildFromTheThird)
{
    if (! recordedKitIsInstalled())
        GTEST_SKIP() << "the recorded drum kit (hydrogen-data) is not installed";

    ScratchFolder scratch;
    const auto loop = toBuffer (makeRecordedDrumLoop (rate, tempo, bars));
    ASSERT_TRUE (writeWav (scratch.file ("loop.wav"), loop, rate));

    double worstRebuildResidual = -1000.0, worstInputResidual = -1000.0;
    for (int recipe = firstReseqRecipe; recipe < numFactoryRecipes; ++recipe)
    {
        SCOPED_TRACE (factoryRecipes()[(size_t) recipe].name);
        const juce::String index (recipe);
        juce::StringArray process { "process", scratch.path ("loop.wav"), "", "--recipe", index, "--bits", "32f", "--quiet" };
        process.addArray (dryOutput);

        for (const auto* name : { "first.wav", "second.wav" })
        {
            process.set (2, scratch.path (name));
            const auto result = runRender (process);
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }
        juce::MemoryBlock first, second;
        scratch.file ("first.wav").loadFileAsData (first);
        scratch.file ("second.wav").loadFileAsData (second);
        EXPECT_TRUE (first == second) << "two runs differ";

        juce::StringArray recycle { "recycle", scratch.path ("loop.wav"), scratch.path ("bar.wav"), "--recipe", index, "--quiet" };
        recycle.addArray (dryOutput);
        const auto result = runRender (recycle);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto processed = readAudioFile (scratch.file ("first.wav")).audio;
        const auto rebuilt = readAudioFile (scratch.file ("bar.wav")).audio;
        ASSERT_EQ (processed.getNumSamples(), bars * barLength);
        ASSERT_EQ (rebuilt.getNumSamples(), barLength);

        // The first two bars are the song as it came in; from the third bar the rebuilt bar plays.
        const double inputResidual = residualDb (processed, barLength, loop, barLength, barLength);
        const double rebuildResidual = residualDb (processed, 2 * barLength, rebuilt, 0, barLength);
        const double rebuildAgain = residualDb (processed, 3 * barLength, rebuilt, 0, barLength);
        EXPECT_LT (inputResidual, -20.0);
        EXPECT_LT (rebuildResidual, -20.0);
        EXPECT_LT (rebuildAgain, -20.0);
        // The rebuilt bar is a new beat: the song's own third bar is not what plays.
        EXPECT_GT (residualDb (processed, 2 * barLength, loop, 2 * barLength, barLength), -6.0);

        worstRebuildResidual = juce::jmax (worstRebuildResidual, rebuildResidual, rebuildAgain);
        worstInputResidual = juce::jmax (worstInputResidual, inputResidual);
    }
    std::printf ("rebuilt bars against the renderer's recycle: worst residual %.1f dB; second bar against the input: worst %.1f dB\n",
                 worstRebuildResidual, worstInputResidual);
}
