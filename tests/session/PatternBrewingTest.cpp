/*
 * Drives the pattern operations through a whole BrewlingerAudioProcessor and checks its
 * parameters, capture state and source bar together. Tests of roll, flip and shuffle set
 * parameters, run the operation, then read the values back through the helpers below. Those that
 * need audio start from CapturedDrumBar and render until the bar is previewing, because recycling
 * and restoring depend on the capture state as well as on the pattern. Where draws matter, a
 * seeded random is lent to the processor by pointer and taken back with nullptr once the test is
 * done with it.
 */
#include "processor/PreviewFixture.h"

#include "Brewing/BeatRebuild.h"
#include "Brewing/FactoryRecipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
// Gives the value in the parameter's own units, such as 7 for an effect. The id must exist, since
// an unknown one yields a null pointer that is dereferenced here.
float valueOf (BrewlingerAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

std::array<int, numSteps> stepsOf (BrewlingerAudioProcessor& processor)
{
    std::array<int, numSteps> steps {};
    for (int i = 0; i < numSteps; ++i)
        steps[(size_t) i] = (int) valueOf (processor, stepParameterId (i));
    return steps;
}

std::array<float, numSteps> amountsOf (BrewlingerAudioProcessor& processor)
{
    std::array<float, numSteps> amounts {};
    for (int i = 0; i < numSteps; ++i)
        amounts[(size_t) i] = valueOf (processor, amountParameterId (i));
    return amounts;
}

// These are normalised values from 0 to 1, unlike those of valueOf, so compare them only with
// another result of this function.
std::vector<float> allValuesOf (BrewlingerAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void setAllSteps (BrewlingerAudioProcessor& processor, int effect)
{
    for (int i = 0; i < numSteps; ++i)
        processor.setParameterValue (stepParameterId (i), (float) effect);
}

// Depends on the order of the StepEffect values: Reverse and everything after it counts as heavy.
// Inserting or moving an effect there changes what the roll test counts.
bool isHeavy (int effect) { return effect >= (int) StepEffect::Reverse; }

// Zero-based step positions, each with the effect a roll puts there when it has drawn too few
// heavy steps.
constexpr std::array<std::pair<int, StepEffect>, 4> forcedSteps { {
    { 1, StepEffect::Stutter }, { 5, StepEffect::Crush }, { 9, StepEffect::Filter }, { 13, StepEffect::Gate } } };

bool holdsForcedSteps (const std::array<int, numSteps>& steps)
{
    return std::all_of (forcedSteps.begin(), forcedSteps.end(), [&] (auto& f) { return steps[(size_t) f.first] == (int) f.second; });
}
} // namespace

TEST (Roll, StaysWithinItsRangesAndAlwaysHasFourHeavySteps)
{
    const std::array<std::pair<const char*, std::pair<float, float>>, 9> ranges { {
        { "percolate", { 0.58f, 0.92f } }, { "groove", { 0.22f, 0.92f } }, { "space", { 0.28f, 0.82f } },
        { "echo", { 0.35f, 0.88f } }, { "motion", { 0.18f, 0.86f } }, { "chaos", { 0.04f, 0.48f } },
        { "swing", { 0.02f, 0.42f } }, { "sensitivity", { 0.48f, 0.82f } }, { "mix", { 0.52f, 0.78f } } } };

    BrewlingerAudioProcessor processor;
    processor.setParameterValue ("output", 3.5f);
    bool sawForced = false, sawExactlyFourKeptAsDrawn = false;

    for (juce::int64 seed = 1; seed <= 400; ++seed)
    {
        // Each seed gets its own generator, so a failing seed can be rerun alone.
        juce::Random random (seed);
        processor.setPatternRandom (&random);
        processor.rollMusicalPattern();

        // Exactly 41 draws per roll.
        juce::Random replay (seed);
        for (int i = 0; i < 41; ++i)
            replay.nextInt();
        // Both generators began at the same seed, so their next values agree only if they have
        // advanced equally far. One draw more or less inside the roll shows up here, even when the
        // pattern still looks valid.
        ASSERT_EQ (random.nextInt(), replay.nextInt()) << "seed " << seed;

        for (const auto& [id, range] : ranges)
        {
            // Values are snapped to the parameter's 0.001 grid, which may round onto hi.
            EXPECT_GE (valueOf (processor, id), range.first - 0.0005f) << id;
            EXPECT_LE (valueOf (processor, id), range.second + 0.0005f) << id;
        }
        EXPECT_FLOAT_EQ (valueOf (processor, "output"), 3.5f);
        for (float amount : amountsOf (processor))
        {
            EXPECT_GE (amount, 0.58f);
            EXPECT_LE (amount, 1.0f);
        }

        const auto steps = stepsOf (processor);
        const auto heavy = std::count_if (steps.begin(), steps.end(), isHeavy);
        EXPECT_GE (heavy, 4) << "seed " << seed;

        // Four heavy steps with none at positions 1, 5, 9 or 13 cannot come from forcing. Such a
        // roll shows that exactly four drawn heavy steps are enough to be left alone.
        const bool forcedPositionsHeavy = std::any_of (forcedSteps.begin(), forcedSteps.end(), [&] (auto& f) { return isHeavy (steps[(size_t) f.first]); });
        // A natural draw of exactly these four effects there is very unlikely.
        sawForced = sawForced || holdsForcedSteps (steps);
        sawExactlyFourKeptAsDrawn = sawExactlyFourKeptAsDrawn || (heavy == 4 && ! forcedPositionsHeavy);
    }
    // The last generator went out of scope with the loop, so the pointer to it must not be used
    // again.
    processor.setPatternRandom (nullptr);

    // Both flags have to be set somewhere in the 400 seeds, or one of the two branches was never
    // exercised.
    EXPECT_TRUE (sawForced);
    EXPECT_TRUE (sawExactlyFourKeptAsDrawn);
}

TEST (Roll, LeavesCaptureAndRecipeAloneAndPreviousReturnsTheFirstRoll)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setCurrentProgram (25);
    const auto state = processor.getCaptureState();
    juce::Random random (7);
    processor.setPatternRandom (&random);

    processor.rollMusicalPattern();
    const auto firstRoll = allValuesOf (processor);
    processor.rollMusicalPattern();
    ASSERT_NE (allValuesOf (processor), firstRoll);

    EXPECT_EQ (processor.getCurrentProgram(), 25);
    EXPECT_EQ (processor.getCaptureState(), state);
    // Program 23 gives style 8 in the recycle test below, and the styles count up from there, so
    // 25 gives 10.
    EXPECT_EQ (processor.getReseqRequest().style, 10);

    // Capture is armed, so PREVIOUS refuses until a bar is previewed or the state is idle.
    EXPECT_FALSE (processor.restorePreviousVariation());
    processor.setPatternRandom (nullptr);

    // No program is selected on this processor and a roll does not arm a capture, so it stays idle
    // and PREVIOUS is allowed.
    BrewlingerAudioProcessor idle;
    idle.prepareToPlay (48000.0, 512);
    idle.setPatternRandom (&random);
    idle.rollMusicalPattern();
    // The generator carries on from the two rolls above, so this is the third roll of seed 7. The
    // next roll remembers it as the previous variation.
    const auto thirdRoll = allValuesOf (idle);
    idle.rollMusicalPattern();
    ASSERT_TRUE (idle.restorePreviousVariation());
    EXPECT_EQ (allValuesOf (idle), thirdRoll);
    idle.setPatternRandom (nullptr);
}

TEST (Flip, SecondFlipRestoresAndAHandEditStartsANewFlip)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto original = stepsOf (processor);

    ASSERT_TRUE (processor.flipPattern());
    EXPECT_TRUE (processor.getFlipMemory().valid);
    const auto flipped = stepsOf (processor);
    // Indexed by effect number. The table is its own inverse, for example 7 gives 2 and 2 gives 7,
    // and no effect maps to itself, so every step changes.
    const std::array<int, 10> opposite { 3, 9, 7, 0, 8, 6, 5, 2, 4, 1 };
    for (size_t i = 0; i < flipped.size(); ++i)
        EXPECT_EQ (flipped[i], opposite[(size_t) original[i]]);

    ASSERT_TRUE (processor.flipPattern());
    // Because the table undoes itself, the steps alone cannot tell a restore from a second new
    // flip. The cleared memory can.
    EXPECT_FALSE (processor.getFlipMemory().valid); // a restore
    EXPECT_EQ (stepsOf (processor), original);

    processor.flipPattern();
    processor.setParameterValue ("step1", 7.0f);
    // Taken after the edit and before the flip, as this is the pattern the new flip memory has to
    // hold.
    const auto edited = stepsOf (processor);
    processor.flipPattern();
    EXPECT_TRUE (processor.getFlipMemory().valid);
    EXPECT_EQ (stepsOf (processor)[0], 2); // CRUSH flips to SPACE
    EXPECT_EQ (processor.getFlipMemory().unflipped, edited);
}

TEST (Flip, UniformPatternsFlipToTheirOpposite)
{
    struct Case
    {
        StepEffect from, to;
    };
    for (const auto& c : { Case { StepEffect::Dry, StepEffect::Both }, Case { StepEffect::Stutter, StepEffect::Reverse } })
    {
        // A new processor for each case keeps the flip memory of one from turning the next flip
        // into a restore.
        BrewlingerAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        setAllSteps (processor, (int) c.from);
        processor.flipPattern();
        for (int step : stepsOf (processor))
            EXPECT_EQ (step, (int) c.to);
        EXPECT_FALSE (processor.getReseqRequest().mode); // a pattern edit never asks for a rebuild
    }
}

TEST (Shuffle, MovesEachEffectWithItsAmount)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setCurrentProgram (22);
    // Every step gets a different amount, 0.5, 0.53, 0.56 and so on, so an effect separated from
    // its amount cannot go unnoticed.
    for (int i = 0; i < numSteps; ++i)
        processor.setParameterValue (amountParameterId (i), 0.5f + 0.03f * (float) i);
    juce::Random random (99);
    processor.setPatternRandom (&random);

    // Sorting removes the order of the steps, so equal lists mean the same effects still carry the
    // same amounts, wherever they moved.
    auto pairsOf = [&] {
        std::vector<std::pair<int, float>> pairs;
        const auto steps = stepsOf (processor);
        const auto amounts = amountsOf (processor);
        for (size_t i = 0; i < steps.size(); ++i)
            pairs.emplace_back (steps[i], amounts[i]);
        std::sort (pairs.begin(), pairs.end());
        return pairs;
    };

    const auto before = pairsOf();
    const auto stepsBefore = stepsOf (processor);
    ASSERT_TRUE (processor.shufflePattern());
    EXPECT_EQ (pairsOf(), before);
    EXPECT_NE (stepsOf (processor), stepsBefore);
    EXPECT_FALSE (processor.getFlipMemory().valid);
    processor.setPatternRandom (nullptr);
}

TEST (Shuffle, UniformPatternRotatesItsShuffledAmountsLeft)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    setAllSteps (processor, (int) StepEffect::Echo);
    for (int i = 0; i < numSteps; ++i)
        processor.setParameterValue (amountParameterId (i), 0.1f + 0.05f * (float) i);
    // Read back instead of computed, so the expected amounts carry the same rounding as the stored
    // ones and can be compared exactly.
    auto expected = amountsOf (processor);

    // The same draws as the shuffle, then the rotation that guarantees an audible change.
    juce::Random random (2024), replay (2024);
    // Walks from the last step down to 1 and swaps with a random position from 0 to k, one draw
    // each time. The order and range of these draws must match the shuffle's own, or the two
    // generators give different results.
    for (int k = numSteps - 1; k >= 1; --k)
        std::swap (expected[(size_t) k], expected[(size_t) replay.nextInt (k + 1)]);
    // Moves the first amount to the end, so a, b, c becomes b, c, a. With identical effects, only
    // the amounts can make the pattern sound different.
    std::rotate (expected.begin(), expected.begin() + 1, expected.end());

    processor.setPatternRandom (&random);
    ASSERT_TRUE (processor.shufflePattern());
    processor.setPatternRandom (nullptr);
    EXPECT_EQ (amountsOf (processor), expected);
    for (int step : stepsOf (processor))
        EXPECT_EQ (step, (int) StepEffect::Echo);
}

TEST (PatternOperations, RefuseBeforePrepareToPlay)
{
    BrewlingerAudioProcessor processor;
    const auto before = allValuesOf (processor);
    EXPECT_FALSE (processor.flipPattern());
    EXPECT_FALSE (processor.shufflePattern());
    EXPECT_FALSE (processor.recyclePattern());
    EXPECT_FALSE (processor.restorePreviousVariation());
    EXPECT_EQ (allValuesOf (processor), before);
    // A refused operation must not store a variation either, or a later PREVIOUS would have
    // something to bring back.
    EXPECT_FALSE (processor.getPreviousVariation().exists);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Idle);
}

TEST (PatternOperations, EditsOutsideAPreviewArmACapture)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Unlike a roll, a flip from idle starts waiting for a new bar.
    ASSERT_TRUE (processor.flipPattern());
    EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
    EXPECT_FALSE (processor.restorePreviousVariation()); // waiting for step 1
}

TEST (Previous, TwiceWhilePreviewingReturnsPatternAndBar)
{
    CapturedDrumBar fixture;
    auto& processor = fixture.processor;
    ASSERT_TRUE (fixture.renderPreview());
    const auto patternA = allValuesOf (processor);
    // Kept as a separate buffer, because recycling and rendering change the processor's own source
    // bar.
    const juce::AudioBuffer<float> barA (processor.getSourceBar());

    ASSERT_TRUE (processor.recyclePattern());
    // Recycling drops the state back to Captured, so the new bar has to be rendered before it can
    // be compared or exchanged.
    ASSERT_TRUE (fixture.renderPreview());
    processor.setCurrentProgram (14);
    const auto patternB = allValuesOf (processor);
    const juce::AudioBuffer<float> barB (processor.getSourceBar());
    ASSERT_EQ (processor.getCaptureState(), CaptureState::Previewing);

    // The first call goes back and the second forward again, so the result to expect is pattern B
    // with bar B.
    ASSERT_TRUE (processor.restorePreviousVariation());
    ASSERT_TRUE (processor.restorePreviousVariation());
    EXPECT_EQ (allValuesOf (processor), patternB);

    const int n = processor.getCapturedLength();
    // Checking every 97th sample spreads the comparison over the whole bar without testing each
    // one.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < n; i += 97)
            ASSERT_EQ (processor.getSourceBar().getSample (channel, i), barB.getSample (channel, i));
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
    juce::ignoreUnused (patternA, barA);
}

TEST (Previous, BringsBackTheBarThatWasPlayingWithItsPattern)
{
    CapturedDrumBar fixture;
    auto& processor = fixture.processor;
    ASSERT_TRUE (fixture.renderPreview());
    const juce::AudioBuffer<float> plainBar (processor.getSourceBar());
    const auto plainPattern = allValuesOf (processor);

    ASSERT_TRUE (processor.recyclePattern()); // stores the plain bar with the pattern
    ASSERT_TRUE (fixture.renderPreview());
    ASSERT_TRUE (processor.restorePreviousVariation());

    EXPECT_EQ (allValuesOf (processor), plainPattern);
    const int n = processor.getCapturedLength();
    for (int i = 0; i < n; i += 101)
        ASSERT_EQ (processor.getSourceBar().getSample (0, i), plainBar.getSample (0, i));
}

TEST (Recycle, ChoosesTheStyleOfTheProgramAndRendersWithoutANewCapture)
{
    struct Case
    {
        int program;
        bool previewing;
        int expectedStyle; // -1: any brew style other than program % 8
    };
    // Programs from 23 up have a fixed style, previewing or not: 39 gives 8 + (39 - 23) = 24.
    // Lower ones use the remainder by 8, so 13 gives 5, except while previewing, when that style
    // is the one ruled out.
    const Case cases[] = {
        { 39, true, 24 }, { 23, false, 8 }, { 30, true, 15 }, { 5, false, 5 }, { 13, false, 5 }, { 5, true, -1 }, { 0, true, -1 },
    };

    for (const auto& c : cases)
    {
        CapturedDrumBar fixture;
        auto& processor = fixture.processor;
        processor.setCurrentProgram (c.program);
        if (c.program >= firstReseqRecipe)
            fixture.processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples());
        if (c.previewing)
            ASSERT_TRUE (fixture.renderPreview());

        // Repeated because the previewing cases draw at random, while the others must give the
        // same style each time.
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            ASSERT_TRUE (processor.recyclePattern());
            const int style = processor.getReseqRequest().style;
            EXPECT_TRUE (processor.getReseqRequest().mode);
            if (c.expectedStyle >= 0)
                EXPECT_EQ (style, c.expectedStyle) << "program " << c.program;
            else
                EXPECT_TRUE (style >= 0 && style < firstFixedReseqStyle && style != c.program % 8) << "style " << style;

            // The bar already captured is rendered again: no new capture.
            EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);
            // Recycling has just left the preview, so it is rendered again to let the next attempt
            // start from a previewing state too.
            if (c.previewing)
                ASSERT_TRUE (fixture.renderPreview());
        }
    }
}
