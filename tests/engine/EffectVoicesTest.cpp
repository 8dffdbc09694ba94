/*
 * Fires single onsets in an EffectEngine and checks the echo delay, echo feedback, reverse fade
 * and stutter length that result. prepareStanding stops the transport on one step, so the effect
 * placed there is the one an onset triggers. playHit or driveUntilOnset then supplies the onset,
 * and the getters are read after it because the onset sets the expected values. The last test
 * leaves out prepare to cover an engine without it.
 */
#include "EngineProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brewlinger::testing
{
namespace
{

// Delays are in samples at 48 kHz and 120 BPM, where a step is 6000: 12000 is two steps, 9000 one
// and a half, and the 1500 of Scatter a quarter.
struct EchoDelayCase
{
    StepEffect effect;
    float groove;
    std::size_t delay;
};

class EchoDelay : public ::testing::TestWithParam<EchoDelayCase> {};

TEST_P (EchoDelay, FollowsTempoGrooveAndScatter)
{
    const auto c = GetParam();
    EffectEngine engine;
    auto p = standingOn (0, c.effect);
    p.groove = c.groove;
    p.chaos = 0.0f;
    prepareStanding (engine, p, 0);
    ASSERT_EQ (playHit (engine, 200), 1);
    EXPECT_EQ (engine.getEchoDelaySamples(), c.delay);
}

INSTANTIATE_TEST_SUITE_P (EffectVoices, EchoDelay,
                          ::testing::Values (EchoDelayCase { StepEffect::Echo, 0.45f, 6000 },
                                             EchoDelayCase { StepEffect::Scatter, 0.45f, 1500 },
                                             EchoDelayCase { StepEffect::Echo, 0.0f, 12000 },
                                             EchoDelayCase { StepEffect::Echo, 0.8f, 9000 }));

TEST (EffectVoices, EchoDelayFitsTheLineAtTheSlowestTempo)
{
    EffectEngine engine;
    auto p = standingOn (0, StepEffect::Dry);
    // A step at 30 BPM is 24000 samples, and groove 0 gives the longest delay in the table above,
    // two steps, so about 48000 samples must fit.
    p.tempo = 30.0f;
    p.groove = 0.0f;
    p.chaos = 1.0f;
    prepareStanding (engine, p, 0);
    for (int hit = 0; hit < 30; ++hit)
    {
        // By frame 1300 a hit has decayed to about 0.001 (0.8 x e^-6.5), quiet enough for the next
        // attack to count as a new onset.
        ASSERT_EQ (playHit (engine, 1300), 1);
        EXPECT_GE (engine.getEchoDelaySamples(), 1u);
        EXPECT_LE (engine.getEchoDelaySamples(), engine.getEchoLineLength() - 1);
    }
}

TEST (EffectVoices, FeedbackNeverExceedsTheCeiling)
{
    EffectEngine engine;
    auto p = standingOn (0, StepEffect::Scatter);
    p.echo = 1.0f;
    prepareStanding (engine, p, 0);
    EXPECT_FLOAT_EQ (engine.getEchoFeedback(), 0.76f);
    ASSERT_TRUE (driveUntilOnset (engine));
    // Scatter lifts the feedback from 0.76 towards 0.88, so a decayed envelope would pass the
    // ceiling check without coming near the ceiling.
    ASSERT_GT (engine.getEnvelopes().scatter, 0.999f);
    EXPECT_LE (engine.getEchoFeedback(), 0.88f);
    EXPECT_NEAR (engine.getEchoFeedback(), 0.88f, 1e-4f);
}

struct ReverseCase
{
    float groove;
    int length;
};

class ReverseLength : public ::testing::TestWithParam<ReverseCase> {};

// A quiet DC bed, then a jump to 0.5 that fires REVERSE: the voice replays the bed, so
// the output reveals the reverse gain frame by frame.
TEST_P (ReverseLength, PlaysOneOrTwoStepsWithTwelfthFades)
{
    const auto c = GetParam();
    EffectEngine engine;
    auto p = standingOn (2, StepEffect::Dry);
    p.groove = 0.0f; // accent 1
    p.mix = 1.0f;
    p.swing = 0.0f;
    p.percolate = 0.0f; // reverse gain = fade x 0.35
    prepareStanding (engine, p, 2);
    // The bed outlasts the longest reverse, 12000 frames. Hold-off must also be 0 by its end, or
    // driveUntilOnset would return true before the jump.
    feedConstant (engine, 0.1f, 30000);

    auto reversing = p;
    reversing.steps[2] = static_cast<int> (StepEffect::Reverse);
    reversing.groove = c.groove;
    engine.setParameters (reversing);
    ASSERT_TRUE (driveUntilOnset (engine, 0.5f));
    ASSERT_EQ (engine.getReverseVoice().total, c.length);
    engine.setParameters (p); // the length is fixed at the onset; groove 0 keeps the accent at 1

    // The first frames replay the jump itself; from frame 50 on the voice reads the bed.
    const int fadeLength = c.length / 12;
    // Starts at 1 because driveUntilOnset has already played the voice's frame 0.
    for (int k = 1; k < c.length; ++k)
    {
        float l = 0.5f, r = 0.5f;
        engine.processSample (l, r);
        if (k < 50)
            continue;
        // Undoes the output stage: atanh reverses the soft clip, then the dry 0.5, the bed level
        // and the 0.35 are taken out. Full gain gives l = tanh (0.535).
        const float gain = (std::atanh (l) - 0.5f) / 0.1f / 0.35f;
        const float progress = static_cast<float> (k) / static_cast<float> (c.length);
        // For 6000 frames the fade takes 500, so frame 250 expects 12 x 250 / 6000 = 0.5.
        const float expected = std::min ({ 12.0f * progress, 12.0f * (1.0f - progress), 1.0f });
        ASSERT_NEAR (gain, expected, 2e-3f) << "frame " << k;
        if (k >= fadeLength && k <= c.length - fadeLength)
        {
            ASSERT_NEAR (gain, 1.0f, 2e-3f) << "frame " << k;
        }
    }
    EXPECT_EQ (engine.getReverseVoice().remaining, 0);
}

INSTANTIATE_TEST_SUITE_P (EffectVoices, ReverseLength,
                          ::testing::Values (ReverseCase { 0.3f, 6000 }, ReverseCase { 0.7f, 12000 }));

// In beats, the slice is 0.035 at groove 0 and 0.09 at groove 1; the run grows from 0.35 at
// percolate 0 to 0.8 at 1. A beat is 24000 samples at 120 BPM and 9600 at 300.
struct StutterCase
{
    float groove, percolate, tempo;
    int slice, length;
};

class StutterLength : public ::testing::TestWithParam<StutterCase> {};

TEST_P (StutterLength, SliceAndRunFollowTheBeat)
{
    const auto c = GetParam();
    EffectEngine engine;
    auto p = standingOn (6, StepEffect::Stutter);
    p.groove = c.groove;
    p.percolate = c.percolate;
    p.tempo = c.tempo;
    prepareStanding (engine, p, 6);

    ASSERT_TRUE (driveUntilOnset (engine));
    const auto& voice = engine.getStutterVoice();
    EXPECT_EQ (voice.slice, c.slice);
    EXPECT_EQ (voice.remaining, c.length - 1); // the onset's own frame already played
    EXPECT_LE (voice.slice, static_cast<int> (engine.getHistoryLength() / 4));
}

INSTANTIATE_TEST_SUITE_P (EffectVoices, StutterLength,
                          ::testing::Values (StutterCase { 0.0f, 0.0f, 120.0f, 840, 8400 },
                                             StutterCase { 0.0f, 1.0f, 120.0f, 840, 19200 },
                                             StutterCase { 1.0f, 0.5f, 120.0f, 2160, 13799 }, // 0.575 x 24000 lands just below 13800 in double
                                             StutterCase { 0.0f, 0.0f, 300.0f, 336, 3360 }));

// The detector still reports the onset without prepare, but neither voice may start.
TEST (EffectVoices, BeforePrepareReverseAndStutterStartNothing)
{
    for (auto effect : { StepEffect::Reverse, StepEffect::Stutter })
    {
        EffectEngine engine;
        engine.setParameters (standingOn (0, effect));
        EXPECT_EQ (playHit (engine, 2000), 1);
        EXPECT_EQ (engine.getReverseVoice().remaining, 0);
        EXPECT_EQ (engine.getStutterVoice().remaining, 0);
    }
}

} // namespace
} // namespace brewlinger::testing
