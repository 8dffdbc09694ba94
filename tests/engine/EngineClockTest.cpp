/*
 * Checks how the engine's step clock advances, swings, wraps and follows a song position, and how
 * parameters are limited before they reach it. The free-running tests feed silence and watch
 * getStep, since the clock moves with the processed frames. The sync tests set the clock directly
 * with syncToPpq and compare step and phase. getStep and getReportedStep are checked separately
 * because the reported step keeps its value when the transport is stopped or the clock is merely
 * repositioned.
 */
#include "EngineProbes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace brewlinger::testing
{
namespace
{

// Frames each step lasted while the clock ran over `frames` of silence.
std::vector<int> stepDurations (EffectEngine& engine, int frames)
{
    std::vector<int> durations;
    int lastChange = 0, lastStep = engine.getStep();
    // Counting from 1 makes i the number of frames fed so far, so a change seen after frame 6000
    // records 6000. A step still running at the end is not recorded.
    for (int i = 1; i <= frames; ++i)
    {
        feedConstant (engine, 0.0f, 1);
        if (engine.getStep() != lastStep)
        {
            // A skipped or repeated step would make the durations meaningless, so each change must
            // go to the next step, with 15 followed by 0.
            EXPECT_EQ (engine.getStep(), (lastStep + 1) % numSteps);
            durations.push_back (i - lastChange);
            lastChange = i;
            lastStep = engine.getStep();
        }
    }
    return durations;
}

TEST (EngineClock, PrepareBelowMinimumRateSizesAsEightKilohertz)
{
    EffectEngine low, reference;
    low.prepare (4000.0);
    reference.prepare (8000.0);

    EXPECT_EQ (low.getSampleRate(), 8000.0);
    EXPECT_EQ (low.getEchoLineLength(), 20001u);
    EXPECT_EQ (low.getHistoryLength(), 20001u);
    EXPECT_EQ (low.getSwingLineLength(), 2401u);
    for (std::size_t comb = 0; comb < combsPerBank; ++comb)
        for (bool right : { false, true })
            EXPECT_EQ (low.getCombLength (right, comb), reference.getCombLength (right, comb));
    EXPECT_EQ (low.getCombLength (false, 0), 237u);
}

// Lengths are in samples at 48 kHz. A straight step at 120 BPM is 6000; swing 1 stretches the
// first of a pair to 1.45 x 6000 = 8700 and shrinks the second to 0.55 x 6000 = 3300, keeping the
// pair at 12000.
struct StepLengthCase
{
    float swing;
    float tempo;
    int longStep, shortStep;
};

class StepLengths : public ::testing::TestWithParam<StepLengthCase> {};

TEST_P (StepLengths, AlternateLongAndShortAndKeepTheBar)
{
    const auto c = GetParam();
    EffectEngine engine;
    engine.prepare (48000.0);
    EngineParameters p;
    p.swing = c.swing;
    p.tempo = c.tempo;
    engine.setParameters (p);

    // Eight pairs make a bar, so this runs two bars plus 10 spare frames, well beyond the 16
    // finished steps that are compared.
    const auto durations = stepDurations (engine, (c.longStep + c.shortStep) * 8 * 2 + 10);
    ASSERT_GE (durations.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR (durations[i], i % 2 == 0 ? c.longStep : c.shortStep, 1) << "step " << i;
    // Each step may be off by one sample, but a pair may be too, not by two: rounding in the long
    // step has to be made up in the short one, or the bar would drift.
    for (std::size_t i = 0; i + 1 < 16; i += 2)
        EXPECT_NEAR (durations[i] + durations[i + 1], c.longStep + c.shortStep, 1);
}

INSTANTIATE_TEST_SUITE_P (EngineClock, StepLengths,
                          ::testing::Values (StepLengthCase { 0.0f, 120.0f, 6000, 6000 },
                                             StepLengthCase { 1.0f, 120.0f, 8700, 3300 },
                                             StepLengthCase { 0.0f, 10.0f, 24000, 24000 },   // clamped to 30
                                             StepLengthCase { 0.0f, 500.0f, 2400, 2400 })); // clamped to 300

TEST (EngineClock, SixteenStepsWrapToStepOne)
{
    EffectEngine engine;
    engine.prepare (48000.0);
    EngineParameters straight;
    straight.swing = 0.0f;
    engine.setParameters (straight);
    // Stops two frames short of the 96000-frame bar, then runs two frames past it, so rounding at
    // the boundary cannot decide the result.
    feedConstant (engine, 0.0f, 6000 * 16 - 2);
    EXPECT_EQ (engine.getStep(), 15);
    feedConstant (engine, 0.0f, 4);
    EXPECT_EQ (engine.getStep(), 0);
    EXPECT_EQ (engine.getReportedStep(), 0);
}

// Values are pushed past both ends of the effect and amount ranges, and clamping is expected even
// though prepare was never called. The tempo needs a second call because one set of parameters can
// test just one of its limits.
TEST (EngineClock, SetParametersClampsEveryLimitedField)
{
    EngineParameters p;
    p.tempo = 10.0f;
    p.steps[0] = 12;
    p.steps[1] = -3;
    p.amounts[2] = 1.5f;
    p.amounts[3] = -0.5f;
    p.percolate = 2.0f;
    p.mix = -1.0f;
    p.output = 9.0f;

    EffectEngine engine;
    engine.setParameters (p);
    const auto& q = engine.getParameters();
    EXPECT_EQ (q.tempo, 30.0f);
    EXPECT_EQ (q.steps[0], 9);
    EXPECT_EQ (q.steps[1], 0);
    EXPECT_EQ (q.amounts[2], 1.0f);
    EXPECT_EQ (q.amounts[3], 0.0f);
    EXPECT_EQ (q.percolate, 1.0f);
    EXPECT_EQ (q.mix, 0.0f);
    EXPECT_EQ (q.output, 6.0f); // the top of the output range

    p.tempo = 500.0f;
    engine.setParameters (p);
    EXPECT_EQ (engine.getParameters().tempo, 300.0f);
}

// NaN from a host or a damaged file never reaches the DSP: each field takes its default.
TEST (EngineClock, NonFiniteParametersTakeTheirDefaults)
{
    const EngineParameters defaults;
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        EngineParameters p;
        for (float* field : { &p.percolate, &p.groove, &p.space, &p.echo, &p.motion, &p.chaos, &p.swing,
                              &p.sensitivity, &p.mix, &p.output, &p.tempo })
            *field = bad;
        p.amounts.fill (bad);
        // One finite amount among the bad ones shows that the repair works entry by entry and does
        // not reset the whole array.
        p.amounts[0] = 0.25f;

        EffectEngine engine;
        engine.prepare (48000.0);
        engine.setParameters (p);
        const auto& q = engine.getParameters();
        // Infinities must also give the default here, not the nearest limit as large finite values
        // do.
        for (auto field : { &EngineParameters::percolate, &EngineParameters::groove, &EngineParameters::space,
                            &EngineParameters::echo, &EngineParameters::motion, &EngineParameters::chaos,
                            &EngineParameters::swing, &EngineParameters::sensitivity, &EngineParameters::mix,
                            &EngineParameters::output, &EngineParameters::tempo })
            EXPECT_EQ (q.*field, defaults.*field) << bad;
        EXPECT_EQ (q.amounts[0], 0.25f);
        EXPECT_EQ (q.amounts[1], defaults.amounts[1]);

        float l = 0.5f, r = -0.5f;
        // The input decays by 0.999 per sample and jumps back to 0.9 every 4000, giving the
        // detector repeated attacks. The right channel is the left inverted.
        for (int i = 0; i < 48000; ++i, l = (i % 4000 == 0) ? 0.9f : l * 0.999f, r = -l)
        {
            // processSample overwrites its arguments, so it gets copies; otherwise the output
            // would feed the next input sample.
            float outL = l, outR = r;
            engine.processSample (outL, outR);
            ASSERT_TRUE (std::isfinite (outL) && std::isfinite (outR)) << "sample " << i;
        }
    }

    // The second argument is the fallback for NaN. Other values are limited to 0..9 and lose their
    // fraction, so 8.9 gives 8. 1e30 does not fit an int, where a bare cast would be undefined.
    EXPECT_EQ (stepEffectIndex (std::numeric_limits<float>::quiet_NaN(), 7), 7);
    EXPECT_EQ (stepEffectIndex (1.0e30f, 7), 9);
    EXPECT_EQ (stepEffectIndex (-5.0f, 7), 0);
    EXPECT_EQ (stepEffectIndex (8.9f, 7), 8);
}

// The position is in beats, four straight steps each, wrapping after 16 steps: 67.25 x 4 = 269,
// which is step 13. At swing 1, beat 0.4 is 0.8 of its pair; past the 0.725 split that leaves
// 0.075 of the short step's 0.275.
struct SyncCase
{
    float swing;
    double ppq;
    int step;
    double phase;
};

class SyncToPpq : public ::testing::TestWithParam<SyncCase> {};

TEST_P (SyncToPpq, PlacesTheClockOnTheSwungSteps)
{
    const auto c = GetParam();
    EffectEngine engine;
    engine.prepare (48000.0);
    EngineParameters p;
    p.swing = c.swing;
    engine.setParameters (p);
    // Starts from a place no other case expects, so the negative positions can show that the clock
    // was left alone.
    engine.setClock (7, 0.5);
    engine.syncToPpq (c.ppq);
    EXPECT_EQ (engine.getStep(), c.step);
    EXPECT_NEAR (engine.getPhase(), c.phase, 1e-9);
    EXPECT_EQ (engine.getReportedStep(), 0);
}

// Without swing the straight grid; at swing 1 a pair of steps (half a beat) splits 1.45 : 0.55,
// so the long step covers the first 0.725 of it.
INSTANTIATE_TEST_SUITE_P (EngineClock, SyncToPpq,
                          ::testing::Values (SyncCase { 0.0f, 5.3, 5, 0.2 },
                                             SyncCase { 0.0f, 4.0, 0, 0.0 },
                                             SyncCase { 0.0f, 67.25, 13, 0.0 },
                                             SyncCase { 0.0f, -1.0, 7, 0.5 }, // negative: untouched
                                             SyncCase { 1.0f, 0.25, 0, 0.5 / 0.725 },
                                             SyncCase { 1.0f, 0.4, 1, 0.075 / 0.275 },
                                             SyncCase { 1.0f, 4.45, 1, 0.175 / 0.275 },
                                             SyncCase { 1.0f, 5.5, 6, 0.0 },
                                             SyncCase { 1.0f, -1.0, 7, 0.5 }));

// A clock set from the song position is where the free-running swung clock is after playing
// that far: a host-synced run can keep the free count, and swing moves the steps in a host.
TEST (EngineClock, SyncingToTheElapsedSongPositionMatchesTheFreeSwungClock)
{
    for (const float swing : { 0.12f, 0.6f, 1.0f })
    {
        SCOPED_TRACE (swing);
        EngineParameters p;
        p.swing = swing;
        p.tempo = 137.0f;
        EffectEngine running, synced;
        for (auto* engine : { &running, &synced })
        {
            engine->prepare (44100.0);
            engine->setParameters (p);
        }
        const double beatsPerSample = 137.0 / 60.0 / 44100.0;
        // A beat at 137 BPM and 44.1 kHz is about 19313 samples, so this covers two bars and
        // includes the wrap from step 15 to 0.
        for (int frame = 1; frame <= 2 * 4 * 19313; ++frame)
        {
            feedConstant (running, 0.0f, 1);
            if (frame % 97 != 0)
                continue;
            synced.syncToPpq (frame * beatsPerSample);
            // Just past a step change either may sit on its side of it.
            const double apart = std::abs ((running.getStep() + running.getPhase()) - (synced.getStep() + synced.getPhase()));
            // Near the wrap one clock may read almost 16 and the other almost 0. Their distance is
            // then close to numSteps, so the shorter way round is taken.
            ASSERT_LT (std::min (apart, std::abs (apart - numSteps)), 1e-9) << "frame " << frame;
        }
    }
}

TEST (EngineClock, StoppedTransportKeepsTheReportedStepButFiresTheStandingStep)
{
    EffectEngine engine;
    engine.prepare (48000.0);
    engine.setParameters (EngineParameters {});
    // The first two steps total 12000 frames whatever the swing, so 10 more frames land in step 2.
    feedConstant (engine, 0.0f, 6000 * 2 + 10);
    ASSERT_EQ (engine.getReportedStep(), 2);

    auto p = standingOn (5, StepEffect::Echo, 0.75f);
    engine.setParameters (p);
    engine.setClock (5, 0.0);
    // At 120 BPM these 48000 frames would span eight steps if the clock were running, so finding
    // it still on step 5 proves it stood.
    EXPECT_EQ (playHit (engine, 48000), 1);

    EXPECT_EQ (engine.getStep(), 5);
    EXPECT_EQ (engine.getReportedStep(), 2);
    EXPECT_GT (engine.getEnvelopes().echo, 0.0f);
}

} // namespace
} // namespace brewlinger::testing
