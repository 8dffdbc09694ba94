/*
 * Plays hits into an engine parked on one step and reads its internal state to pin down what an
 * onset does. The tests follow one onset through the holdoff that spaces it, the random draws it
 * spends, the envelope levels it sets and the echo time scale it leaves behind. Draws are checked
 * by running a copy of the generator state ahead, so their number and order matter as much as
 * their values.
 */
#include "EngineProbes.h"

#include <gtest/gtest.h>

namespace brewlinger::testing
{
namespace
{

TEST (OnsetTrigger, SilenceNeverFiresEvenAtFullSensitivity)
{
    EffectEngine engine;
    auto p = standingOn (0, StepEffect::Echo);
    p.sensitivity = 1.0f;
    prepareStanding (engine, p, 0);
    const auto state = engine.getRandomState();

    feedConstant (engine, 0.0f, 48000);
    EXPECT_EQ (engine.getHoldoff(), 0);
    // An unchanged generator state shows that no onset got as far as drawing, even one that would
    // have set no level.
    EXPECT_EQ (engine.getRandomState(), state);
    EXPECT_EQ (engine.getEnvelopes().echo, 0.0f);
}

TEST (OnsetTrigger, HoldoffBlocksOnsetsFor25Milliseconds)
{
    EffectEngine engine;
    prepareStanding (engine, standingOn (0, StepEffect::Dry), 0);

    // Hits every 600 frames: only every other one can fire at 48 kHz.
    int onsets = 0, framesSinceOnset = 0, shortestGap = 1 << 30;
    for (int hit = 0; hit < 20; ++hit)
    {
        for (int i = 0; i < 600; ++i)
        {
            // Within a frame the holdoff either counts down or is reloaded by an onset, so a rise
            // marks the exact frame of the onset.
            const int before = engine.getHoldoff();
            float l = (i < 40 ? 0.9f : 0.0f) * (hit % 2 == 0 ? 1.0f : -1.0f), r = l;
            engine.processSample (l, r);
            ++framesSinceOnset;
            if (engine.getHoldoff() > before)
            {
                EXPECT_EQ (engine.getHoldoff(), 1200);
                if (onsets++ > 0)
                    shortestGap = std::min (shortestGap, framesSinceOnset);
                framesSinceOnset = 0;
            }
        }
    }
    // Without a second onset shortestGap would keep its huge start value and the next check would
    // pass on nothing.
    EXPECT_GE (onsets, 5);
    EXPECT_GT (shortestGap, 1200);
}

struct ChanceCase
{
    StepEffect effect;
    float amount;
    bool fires;
    int drawsPerOnset;
    bool counted; // a fire that can be heard, which the step's fire count shows
};

class Chance : public ::testing::TestWithParam<ChanceCase> {};

TEST_P (Chance, AmountIsTheProbabilityAndTheDrawsAreCounted)
{
    const auto c = GetParam();
    EffectEngine engine;
    auto p = standingOn (4, c.effect, c.amount);
    p.chaos = 1.0f;
    prepareStanding (engine, p, 4);

    for (int hit = 0; hit < 12; ++hit)
    {
        // A copy, so predicting the draws leaves the engine's own generator alone.
        std::uint32_t predicted = engine.getRandomState();
        const float scaleBefore = engine.getTimeScale();
        ASSERT_EQ (playHit (engine), 1);

        float lastDraw = 0.0f;
        for (int d = 0; d < c.drawsPerOnset; ++d)
            lastDraw = nextDraw (predicted);
        EXPECT_EQ (engine.getRandomState(), predicted);

        // The last draw sets the time scale: a draw of 0.75 gives 0.5 * 0.32 + 1 = 1.16. The
        // comparison is exact, so the terms must be evaluated as the engine does.
        if (c.fires)
            EXPECT_EQ (engine.getTimeScale(), (2.0f * lastDraw - 1.0f) * 1.0f * 0.32f + 1.0f);
        else
            EXPECT_EQ (engine.getTimeScale(), scaleBefore);
    }
    if (c.effect == StepEffect::Echo)
    {
        EXPECT_EQ (engine.getEnvelopes().echo > 0.0f, c.fires);
    }
    EXPECT_EQ (engine.getFireCounts()[4], c.counted ? 12u : 0u);
    engine.reset();
    EXPECT_EQ (engine.getFireCounts()[4], c.counted ? 12u : 0u) << "a reset keeps the counts";
}

INSTANTIATE_TEST_SUITE_P (OnsetTrigger, Chance,
                          ::testing::Values (ChanceCase { StepEffect::Echo, 1.0f, true, 2, true },
                                             ChanceCase { StepEffect::Echo, 0.0f, false, 1, false }, // a failed draw changes nothing
                                             ChanceCase { StepEffect::Dry, 0.0f, true, 1, false })); // DRY skips the chance draw only

TEST (OnsetTrigger, ChaosZeroKeepsTheEchoTimeExact)
{
    EffectEngine engine;
    auto p = standingOn (0, StepEffect::Echo);
    p.chaos = 0.0f;
    prepareStanding (engine, p, 0);
    for (int hit = 0; hit < 5; ++hit)
    {
        ASSERT_EQ (playHit (engine), 1);
        // Chaos multiplies the random offset, so at 0 the draw is still spent but adds exactly
        // nothing to 1.
        EXPECT_EQ (engine.getTimeScale(), 1.0f);
    }
}

TEST (OnsetTrigger, LevelsAreSetNotAdded)
{
    EffectEngine engine;
    prepareStanding (engine, standingOn (3, StepEffect::Scatter, 1.0f), 3);
    ASSERT_EQ (playHit (engine, 1300), 1);
    const float scatterBefore = engine.getEnvelopes().scatter;
    // SCATTER raises the echo level too. With more than 0.5 left here, adding a full onset would
    // exceed 1.5 and fail the upper bound below.
    ASSERT_GT (engine.getEnvelopes().echo, 0.5f);

    // A second full-depth onset restarts the level at 1 instead of stacking on what still rings.
    engine.setParameters (standingOn (3, StepEffect::Echo, 1.0f));
    ASSERT_EQ (playHit (engine, 100), 1);
    EXPECT_LE (engine.getEnvelopes().echo, 1.0f);
    EXPECT_GT (engine.getEnvelopes().echo, 0.99f);
    EXPECT_LT (engine.getEnvelopes().scatter, scatterBefore); // ECHO leaves the scatter level decaying
}

TEST (OnsetTrigger, ResetKeepsTheGeneratorAndTimeScale)
{
    EffectEngine engine;
    prepareStanding (engine, standingOn (0, StepEffect::Dry), 0);
    ASSERT_EQ (playHit (engine), 1);
    const auto state = engine.getRandomState();
    const float scale = engine.getTimeScale();
    // Proves that a draw took place; otherwise a reset that reseeded the generator would look the
    // same as one that kept it.
    ASSERT_NE (state, randomSeed);

    engine.reset();
    EXPECT_EQ (engine.getRandomState(), state);
    EXPECT_EQ (engine.getTimeScale(), scale);
    EXPECT_EQ (engine.getHoldoff(), 0);
}

} // namespace
} // namespace brewlinger::testing
