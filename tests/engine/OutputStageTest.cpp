/*
 * Checks the last part of the signal path: crush and gate timing, the step accent, the soft clip
 * and the bound on the output. The first tests watch internal counters and phases frame by frame,
 * the others compare output samples. Several set mix, groove or swing to zero to take stages out
 * of the path, so that what remains can be predicted exactly.
 */
#include "EngineProbes.h"
#include "EngineTestSupport.h"

#include "Engine/EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brewlinger::testing
{
namespace
{

TEST (OutputStage, CrushRunsOnlyWhileItsLevelIsAboveTheFloor)
{
    EffectEngine engine;
    prepareStanding (engine, standingOn (7, StepEffect::Crush), 7);
    ASSERT_TRUE (driveUntilOnset (engine));
    ASSERT_GT (engine.getEnvelopes().crush, 0.9f);

    bool sawActive = false, sawIdle = false;
    for (int frame = 0; frame < 96000; ++frame)
    {
        // Read before the frame runs, because the frame decides on this value and lets it decay
        // afterwards.
        const float level = engine.getEnvelopes().crush;
        const int counter = engine.getCrushHoldCounter();
        feedConstant (engine, 0.3f, 1);
        // An active crush either counts down or reloads from 0 to at least 1, so the counter
        // changes on every active frame.
        const bool moved = engine.getCrushHoldCounter() != counter;
        ASSERT_EQ (moved, level > 0.002f) << "level " << level;
        // The narrow bands prove the loop saw both sides of the floor. With a decay time of 0.1 s
        // the level takes about 234 frames to fall from 0.0021 to 0.002, so it cannot jump over
        // them.
        sawActive |= level > 0.002f && level < 0.0021f;
        sawIdle |= level <= 0.002f && level > 0.0019f;
    }
    EXPECT_TRUE (sawActive); // passed through (0.002, 0.0021): still crushing
    EXPECT_TRUE (sawIdle);   // then at or below 0.002: standing still
}

TEST (OutputStage, GateRunsTwelveCyclesPerSecondOpenFor28Percent)
{
    EffectEngine engine;
    auto p = standingOn (0, StepEffect::Dry);
    p.groove = 0.0f;
    p.motion = 0.0f;
    prepareStanding (engine, p, 0);

    int wraps = 0, open = 0;
    float previous = engine.getGatePhase();
    for (int frame = 0; frame < 48000 + 10; ++frame) // the twelfth wrap lands on the last frame of the second
    {
        feedConstant (engine, 0.0f, 1);
        // The phase only falls when it wraps. Groove 0 gives 6 cycles per beat, which is 12 per
        // second at 120 beats per minute, or 4000 frames a cycle.
        wraps += engine.getGatePhase() < previous ? 1 : 0;
        open += engine.getGatePhase() < 0.28f ? 1 : 0;
        previous = engine.getGatePhase();
    }
    EXPECT_EQ (wraps, 12);
    EXPECT_NEAR (open, 0.28 * 48000, 24);
}

struct AccentCase
{
    int step;
    float groove;
    // (table value - 1) * groove * 0.82 + 1, so 1.1476 comes from a table value of 1.18 and 0.6884
    // from 0.62.
    float factor;
};

class Accent : public ::testing::TestWithParam<AccentCase> {};

TEST_P (Accent, ShapesTheDrySignalBeforeTheSoftClip)
{
    const auto c = GetParam();
    EffectEngine engine;
    auto p = standingOn (c.step, StepEffect::Dry);
    p.groove = c.groove;
    p.mix = 0.0f;
    p.swing = 0.0f;
    prepareStanding (engine, p, c.step);

    float l = 0.1f, r = 0.1f;
    engine.processSample (l, r);
    // With mix and swing at 0 only gain, accent and tanh act on the input, so atanh recovers the
    // accent factor.
    EXPECT_NEAR (std::atanh (l) / 0.1f, c.factor, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (OutputStage, Accent,
                          ::testing::Values (AccentCase { 0, 1.0f, 1.1476f }, AccentCase { 11, 1.0f, 0.6884f },
                                             AccentCase { 11, 0.0f, 1.0f }));

TEST (OutputStage, WithoutMixGrooveOrSwingTheOutputIsTheClippedInput)
{
    EffectEngine engine;
    auto p = finalPour();
    p.mix = 0.0f;
    p.groove = 0.0f;
    p.swing = 0.0f;
    engine.prepare (48000.0);
    const auto input = makeDrumBars (48000.0, 120.0, 1);
    const auto output = processInBlocks (engine, input, 512, [&p] (std::size_t) { return p; });

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        // Zero mix cancels the wet signal, zero groove makes the accent 1 and zero swing keeps the
        // delay blend at 0, which leaves the bare tanh.
        ASSERT_TRUE (sameBits (output.left[i], math::tanh (input.left[i]))) << i;
        ASSERT_TRUE (sameBits (output.right[i], math::tanh (input.right[i]))) << i;
    }
}

TEST (OutputStage, LoudBusyMaterialStaysWithinUnity)
{
    EffectEngine engine;
    auto p = finalPour();
    p.output = 6.0f;
    engine.prepare (48000.0);
    auto input = makeDrumBars (48000.0, 120.0, 2);
    for (auto* channel : { &input.left, &input.right })
        for (auto& v : *channel)
            v *= 8.0f;
    // Eight times the input and 6 dB of gain, about 16 times in all, drive the clip hard. The
    // swing blend after it is a weighted average of clipped samples, so it cannot leave the range
    // either.
    const auto output = processInBlocks (engine, input, 512, [&p] (std::size_t) { return p; });

    for (std::size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_LE (std::abs (output.left[i]), 1.0f) << i;
        ASSERT_LE (std::abs (output.right[i]), 1.0f) << i;
    }
}

} // namespace
} // namespace brewlinger::testing
