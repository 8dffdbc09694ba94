/*
 * Exercises the bar rebuilder as a whole and stage by stage: slice analysis, candidate ranking,
 * step planning and assembly of the output. Synthetic captures (silence, constants, noise, a ramp,
 * a drum pattern) go through rebuild(), which returns the plan, both channels and the advanced
 * seed together so they can be compared. The planning tests hold picks and gains against the style
 * table; the assembly tests recompute expected samples by hand. The noise is seeded, so every run
 * sees the same input. The bounds tests call rebuildBar directly because they need their own
 * buffers around the bar.
 */
#include "Brewing/BeatRebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace brewlinger::testing
{
namespace
{

constexpr double pi = 3.14159265358979323846;

struct Capture
{
    std::vector<float> left, right;
    int size() const noexcept { return static_cast<int> (left.size()); }
};

// The member order matters: rebuild() and the silence test fill this by aggregate initialisation,
// with the seed last.
struct Rebuilt
{
    RebuildPlan plan;
    std::vector<float> left, right;
    std::uint32_t seedAfter;
};

// The seed goes in as seedAfter and rebuildBar advances it in place, so the caller's value is
// untouched and the new one comes back with the bar. Both channels must have the same length, as
// size() looks at the left one only.
Rebuilt rebuild (const Capture& capture, double sampleRate, int style, std::uint32_t seed)
{
    Rebuilt bar { {}, std::vector<float> (capture.left.size()), std::vector<float> (capture.left.size()), seed };
    bar.plan = rebuildBar (capture.left.data(), capture.right.data(), capture.size(), sampleRate, style,
                           bar.seedAfter, bar.left.data(), bar.right.data());
    return bar;
}

// One step of the 32-bit xorshift generator that also advances the planner's seed, so a test can
// compute where a seed must end up. Zero maps to zero, so seeds have to be nonzero.
std::uint32_t xorshift (std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed) {}
    // Scales the 32-bit state by 2^-31 and shifts it down, which gives values from -1 to 1: a
    // state of 0x80000000 gives 0 and 0xC0000000 gives 0.5.
    float next() { return static_cast<float> ((state = xorshift (state)) * 0x1p-31 - 1.0); }

private:
    std::uint32_t state;
};

Capture noiseBar (int n, std::uint32_t seed = 7)
{
    Noise noise (seed);
    Capture c { std::vector<float> (static_cast<std::size_t> (n)), std::vector<float> (static_cast<std::size_t> (n)) };
    // The integer division i * 16 / n gives the slice number, and multiplying it by 7 modulo 16
    // visits sixteen levels in scattered order: slices 0, 1, 2 and 3 get 0.1, 0.45, 0.8 and 0.35.
    for (int i = 0; i < n; ++i)
    {
        // Slices of different loudness, so level matching and the ghost ranking have work to do.
        const float slope = 0.1f + 0.05f * static_cast<float> ((i * 16 / n * 7) % 16);
        c.left[i] = noise.next() * slope;
        c.right[i] = noise.next() * slope;
    }
    return c;
}

Capture constantBar (int n, float value)
{
    return { std::vector<float> (static_cast<std::size_t> (n), value), std::vector<float> (static_cast<std::size_t> (n), value) };
}

enum class Hit { None, Kick, Snare, Hat, Ghost };

// Kicks fall on slices 0, 8 and 14, snares on 4 and 12. Slices 1, 7 and 9 have no hit of their own
// and hold only what rings over from earlier hits, which is what the ghost ranking is expected to
// prefer.
constexpr std::array<Hit, numSlices> drumPattern { Hit::Kick, Hit::None, Hit::Hat, Hit::Hat, Hit::Snare, Hit::Ghost,
                                                   Hit::Hat, Hit::None, Hit::Kick, Hit::None, Hit::Hat, Hit::Hat,
                                                   Hit::Snare, Hit::Hat, Hit::Kick, Hit::Hat };

// Hits land at different depths into their slices, so source regions differ in length from
// the slots they fill and the held-tail fade gets exercised.
int hitPosition (int slice, int n)
{
    // (slice * 5) % 4 cycles through 0, 1, 2, 3, so hits sit up to three sixteenths into their
    // slice: in slice 2 of 6000 samples the hit is 6000 * 2 / 16 = 750 samples in. The length is
    // taken per slice because slices differ when the bar does not divide by 16.
    const int length = sliceStart (slice + 1, n) - sliceStart (slice, n);
    return sliceStart (slice, n) + length * ((slice * 5) % 4) / 16;
}

float drumSample (Hit hit, double t, Noise& noise)
{
    const auto decay = [t] (double seconds) { return static_cast<float> (std::exp (-t / seconds)); };
    // Computed before the switch for every kind of hit, so each sample draws one noise value
    // whatever is played, and a hat draws two more. Moving this into the snare case would change
    // the noise that later hits receive.
    const float snare = 0.4f * noise.next() * decay (0.08) + 0.5f * static_cast<float> (std::sin (2.0 * pi * 330.0 * t)) * decay (0.1);
    switch (hit)
    {
        case Hit::Kick:  return 0.8f * static_cast<float> (std::cos (2.0 * pi * 55.0 * t)) * decay (0.04);
        case Hit::Snare: return snare;
        case Hit::Ghost: return 0.12f * snare;
        case Hit::Hat:
        {
            // Separate declarations fix the order of the two draws; with both calls in one
            // expression the compiler could choose either.
            const float a = noise.next(), b = noise.next();
            return 0.8f * (a - b) * decay (0.03);
        }
        case Hit::None: break;
    }
    return 0.0f;
}

Capture drumBar (int n, double sampleRate)
{
    Capture c = constantBar (n, 0.0f);
    // One noise stream runs through the whole bar, so two snares or two hats still differ in their
    // samples.
    Noise noise (0x2468ACEu);
    for (int slice = 0; slice < numSlices; ++slice)
    {
        if (drumPattern[slice] == Hit::None)
            continue;
        const int from = hitPosition (slice, n);
        // A hit rings for 0.4 s or until the bar ends. In a one-second bar at 48 kHz that is 19200
        // samples against slices of 3000, so hits overlap and have to be added, not assigned.
        const int to = std::min (n, from + static_cast<int> (0.4 * sampleRate));
        for (int i = from; i < to; ++i)
        {
            const float x = drumSample (drumPattern[slice], (i - from) / sampleRate, noise);
            c.left[i] += x;
            c.right[i] += 0.8f * x;
        }
    }
    return c;
}

std::vector<int> slicesWith (Hit hit)
{
    std::vector<int> slices;
    for (int i = 0; i < numSlices; ++i)
        if (drumPattern[i] == hit)
            slices.push_back (i);
    return slices;
}

bool contains (const std::vector<int>& v, int x) { return std::find (v.begin(), v.end(), x) != v.end(); }

// The gain a step gets from its role alone. Dividing a planned step gain by it leaves the
// level-matching part.
float roleGainOf (int style, int step) { return roleGains[reseqStyles()[style].roles[step]]; }

constexpr double rate = 48000.0;
constexpr int oneSecond = 48000;

//==============================================================================
TEST (BeatRebuildAnalysis, SilenceHasSliceStartOnsetsAndRebuildsToSilenceInEveryStyle)
{
    // Not a multiple of 16, so the slices cannot all have the same length.
    const int n = 12345;
    const auto silence = constantBar (n, 0.0f);
    const auto analysis = analyseSlices (silence.left.data(), silence.right.data(), n, rate);
    for (int i = 0; i < numSlices; ++i)
        EXPECT_EQ (analysis[i].onset, sliceStart (i, n)) << "slice " << i;

    for (int style = 0; style < numReseqStyles; ++style)
    {
        // Starting the outputs at 0.5 shows that the zeros checked below were written by the
        // rebuild and not left over from allocation.
        Rebuilt bar { {}, std::vector<float> (n, 0.5f), std::vector<float> (n, 0.5f), 99u };
        bar.plan = rebuildBar (silence.left.data(), silence.right.data(), n, rate, style, bar.seedAfter, bar.left.data(), bar.right.data());
        EXPECT_TRUE (std::all_of (bar.left.begin(), bar.left.end(), [] (float x) { return x == 0.0f; })) << "style " << style;
        EXPECT_TRUE (std::all_of (bar.right.begin(), bar.right.end(), [] (float x) { return x == 0.0f; })) << "style " << style;
        // Silence offers no level to match, so each step gain has to be exactly the role gain.
        for (int s = 0; s < numSteps; ++s)
            EXPECT_EQ (bar.plan.stepGain[s], roleGainOf (style, s)) << "style " << style << " step " << s;
    }
}

TEST (BeatRebuildAnalysis, DrumSlicesRankFirstForTheirOwnRole)
{
    const int n = 2 * oneSecond;
    const auto drums = drumBar (n, rate);
    const auto analysis = analyseSlices (drums.left.data(), drums.right.data(), n, rate);
    const auto lists = rankCandidates (analysis);

    // Which of several matching slices wins is left open; only the kind of hit in the winner is
    // checked.
    EXPECT_TRUE (contains (slicesWith (Hit::Kick), lists[(int) SliceRole::Kick][0])) << lists[0][0];
    EXPECT_TRUE (contains (slicesWith (Hit::Snare), lists[(int) SliceRole::Snare][0])) << lists[1][0];
    EXPECT_TRUE (contains (slicesWith (Hit::Hat), lists[(int) SliceRole::Hat][0])) << lists[2][0];
    EXPECT_TRUE (contains (slicesWith (Hit::None), lists[(int) SliceRole::Ghost][0])) << lists[3][0];

    // The onset sits just ahead of the hit: the pre-attack is kept, the silence before it is not.
    const int lead = 72;
    for (int slice : { 0, 2, 4, 8, 12, 13 })
    {
        // With 6000-sample slices the hit in slice 2 is 750 samples in, so its onset may lie 678
        // to 774 samples in. Slices 0, 4, 8 and 12 have their hit right at the start, where the
        // lower bound stops at the slice's own beginning.
        const int hit = hitPosition (slice, n);
        EXPECT_GE (analysis[slice].onset, std::max (sliceStart (slice, n), hit - lead)) << "slice " << slice;
        EXPECT_LE (analysis[slice].onset, hit - lead + 96) << "slice " << slice;
    }
}

TEST (BeatRebuildAnalysis, EqualScoresKeepAscendingSliceOrder)
{
    // A value-initialised analysis gives all slices the same scores, so only the tie rule is left
    // to decide. The picks are drawn from these lists, so an unstable order could turn the same
    // capture and seed into different bars.
    const auto lists = rankCandidates (BarAnalysis {});
    for (const auto& list : lists)
        for (int i = 0; i < numSlices; ++i)
            EXPECT_EQ (list[i], i);
}

//==============================================================================
TEST (BeatRebuildPlan, FixedStylesPlayTheirMapWhateverTheSeed)
{
    const int n = oneSecond;
    const auto drums = drumBar (n, rate);
    for (int style = firstFixedReseqStyle; style < numReseqStyles; ++style)
    {
        // Two unrelated seeds must give the same bar and come back unchanged, since a fixed style
        // draws no random numbers.
        const auto a = rebuild (drums, rate, style, 1u);
        const auto b = rebuild (drums, rate, style, 0xDEADBEEFu);
        EXPECT_EQ (a.plan.sourceSlice, reseqStyles()[style].sourceSlices) << "style " << style;
        EXPECT_EQ (a.plan.sourceSlice, b.plan.sourceSlice);
        EXPECT_EQ (a.left, b.left) << "style " << style;
        EXPECT_EQ (a.right, b.right) << "style " << style;
        EXPECT_EQ (a.seedAfter, 1u);
        EXPECT_EQ (b.seedAfter, 0xDEADBEEFu);
    }
}

// Holds 300 seeds per capture and brew style to the picking rules: no step plays the slice with
// its own number, no slice directly follows itself and none is used more than twice. Noise and
// silence are included so that the rules do not lean on clear drum hits.
TEST (BeatRebuildPlan, BrewStylesAvoidHomeSlicesRepeatsAndThirdUses)
{
    const int n = oneSecond;
    const std::vector<Capture> captures { drumBar (n, rate), noiseBar (n), constantBar (n, 0.0f) };
    // Squared, these limits are 0.55 and 1.65, so the gain on top of the role gain lies between
    // about 0.74 and 1.28, or is exactly 1. The small factors in the check below absorb rounding.
    const float minGain = std::sqrt (0.55f), maxGain = std::sqrt (1.65f);

    for (const auto& capture : captures)
    {
        const auto analysis = analyseSlices (capture.left.data(), capture.right.data(), n, rate);
        const auto lists = rankCandidates (analysis);
        for (int style = 0; style < firstFixedReseqStyle; ++style)
        {
            for (std::uint32_t seed = 1; seed <= 300; ++seed)
            {
                // Multiplying by an odd constant spreads the small seeds over all 32 bits and
                // cannot turn any of them into zero, the one state xorshift never leaves.
                std::uint32_t state = seed * 0x9E3779B9u;
                const auto plan = planRebuild (analysis, style, state);
                std::array<int, numSlices> uses {};
                for (int s = 0; s < numSteps; ++s)
                {
                    const int slice = plan.sourceSlice[s];
                    ASSERT_NE (slice, s) << "style " << style << " seed " << seed;
                    if (s > 0)
                    {
                        ASSERT_NE (slice, plan.sourceSlice[s - 1]);
                    }
                    ASSERT_LE (++uses[slice], 2);

                    const float g = plan.stepGain[s] / roleGainOf (style, s);
                    EXPECT_TRUE (g == 1.0f || (g >= minGain * 0.9999f && g <= maxGain * 1.0001f)) << g;
                }
                // Nothing is excluded yet on the first step, so it comes from the kick's best six.
                const auto& kicks = lists[reseqStyles()[style].roles[0]];
                EXPECT_TRUE (std::find (kicks.begin(), kicks.begin() + 6, plan.sourceSlice[0]) != kicks.begin() + 6);
            }
        }
    }
}

TEST (BeatRebuildPlan, BrewStylesDrawTwicePerStepAndRepeatForTheSameSeed)
{
    const auto drums = drumBar (oneSecond, rate);
    for (int style = 0; style < firstFixedReseqStyle; ++style)
    {
        const std::uint32_t seed = 0x4252574Cu + static_cast<std::uint32_t> (style);
        // Two draws for each of 16 steps make 32 generator steps, however the picks turn out. One
        // draw more or less per step would end on another seed and fail here.
        std::uint32_t expected = seed;
        for (int draw = 0; draw < 2 * numSteps; ++draw)
            expected = xorshift (expected);

        const auto a = rebuild (drums, rate, style, seed);
        const auto b = rebuild (drums, rate, style, seed);
        EXPECT_EQ (a.seedAfter, expected) << "style " << style;
        EXPECT_EQ (a.plan.sourceSlice, b.plan.sourceSlice);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);

        // A following rebuild continues from the advanced seed, so RECYCLE gives a new bar.
        bool changed = false;
        // A single following bar could repeat the plan by chance, so up to four are tried and one
        // difference is enough. Each round starts from the seed the last one left.
        for (std::uint32_t state = a.seedAfter, round = 0; round < 4 && ! changed; ++round)
        {
            const auto next = rebuild (drums, rate, style, state);
            changed = next.plan.sourceSlice != a.plan.sourceSlice;
            state = next.seedAfter;
        }
        EXPECT_TRUE (changed) << "style " << style;
    }
}

TEST (BeatRebuildPlan, OnlyTheMarkedStylesReverseTheirLastStep)
{
    const std::vector<int> reversedStyles { 2, 6, 7, 11, 14, 17, 19, 21, 24 };
    const auto drums = drumBar (oneSecond, rate);
    for (int style = 0; style < numReseqStyles; ++style)
    {
        // The whole flag array is compared, so a reversal on any of steps 0 to 14 fails too, in
        // marked and unmarked styles alike.
        std::array<int, numSteps> expected {};
        expected[numSteps - 1] = contains (reversedStyles, style) ? 1 : 0;
        EXPECT_EQ (rebuild (drums, rate, style, 5u).plan.reverseStep, expected) << "style " << style;
    }
}

TEST (BeatRebuildPlan, BrokenBarlineRotatesTheBarAndReversesItsEnd)
{
    // Style 11 starts five slices in: step s plays slice (s + 5) % 16, so step 11 returns to slice
    // 0 and the reversed step 15 plays slice 4.
    const auto plan = rebuild (drumBar (oneSecond, rate), rate, 11, 5u).plan;
    EXPECT_EQ (plan.sourceSlice, (std::array<int, numSteps> { 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4 }));
    EXPECT_EQ (plan.reverseStep[15], 1);
}

TEST (BeatRebuildPlan, StylesOutsideTheTableAreClamped)
{
    // Style 0 picks by seed, so both sides need the same seed to be comparable.
    const auto drums = drumBar (oneSecond, rate);
    EXPECT_EQ (rebuild (drums, rate, -4, 3u).left, rebuild (drums, rate, 0, 3u).left);
    EXPECT_EQ (rebuild (drums, rate, 40, 3u).left, rebuild (drums, rate, numReseqStyles - 1, 3u).left);
}

//==============================================================================
// A ramp makes every sample name its own position in the capture.
Capture rampBar (int n)
{
    Capture c = constantBar (n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        // Counting from 1 keeps the first sample apart from silence, and the negated right channel
        // would give away swapped channels.
        c.left[i] = static_cast<float> (i + 1) / static_cast<float> (n);
        c.right[i] = -c.left[i];
    }
    return c;
}

// Feeds assembleBar a hand-made analysis and plan, so the region lengths are known and do not
// depend on onset detection. With 3000-sample slots, slice 4 covers samples 12000 to 12009 and the
// last region runs from 46500 to 47999, which is 1500 samples.
TEST (BeatRebuildAssembly, RegionsRunFromOnsetToNextOnsetAndHoldTheirEndFadingOut)
{
    const int n = oneSecond, len = n / numSlices;
    const auto ramp = rampBar (n);

    BarAnalysis analysis {};
    for (int i = 0; i < numSlices; ++i)
        analysis[i].onset = sliceStart (i, n);
    analysis[5].onset = analysis[4].onset + 10; // slice 4 is only ten samples long
    analysis[15].onset += len / 2;              // the last region is shorter than its slot

    RebuildPlan plan {};
    for (int s = 0; s < numSteps; ++s)
        plan.sourceSlice[s] = s;
    // Step 3 gets the very short region. Slice 15 is played backwards at step 7 and forwards at
    // step 15, so both directions are checked against the same region.
    plan.sourceSlice[3] = 4;
    plan.sourceSlice[7] = 15;
    plan.reverseStep[7] = 1;
    plan.stepGain.fill (1.0f);

    std::vector<float> left (n), right (n);
    assembleBar (ramp.left.data(), ramp.right.data(), n, rate, 0, analysis, plan, left.data(), right.data());

    const int crossfade = 288, tail = 576; // 6 ms and 12 ms at 48 kHz
    const auto at = [&] (int step, int j) { return left[sliceStart (step, n) + j]; };
    // Here beyond counts from the first sample after the region: at 0 the held value is still
    // full, at 100 it is scaled by 1 - 100 / 576 = 0.826, and from 576 on it is silent.
    const auto fade = [&] (int beyond) { return std::clamp (1.0f - static_cast<float> (beyond) / tail, 0.0f, 1.0f); };

    // Step 1's head replays the last positions of step 0's slot, fading out, under its own start.
    for (int j : { 0, crossfade / 2, crossfade - 1 })
    {
        // The angle stays just inside 0 and a quarter turn, so both sides always contribute. At j
        // = 0, ramp sample 2712 from step 0 has almost all the weight and step 1's own sample 3000
        // nearly none.
        const double theta = (j + 1.0) / (crossfade + 1.0) * pi / 2.0;
        const double expected = ramp.left[len - crossfade + j] * std::cos (theta) * std::cos (theta)
                                + ramp.left[len + j] * std::sin (theta) * std::sin (theta);
        EXPECT_NEAR (at (1, j), expected, 1.0e-6) << "j " << j;
    }

    // Step 15 plays the last slice forward: its region ends at the capture's end.
    const int last = analysis[15].onset, lastLength = n - last;
    // The blend covers indices 0 to 287, so 288 is the first that must match the ramp exactly. The
    // region ends at index 1499 with the ramp's top value of 1, and index 1600 holds that value
    // faded to 0.826.
    EXPECT_EQ (at (15, crossfade), ramp.left[last + crossfade]);
    EXPECT_EQ (at (15, lastLength - 1), ramp.left[n - 1]);
    EXPECT_FLOAT_EQ (at (15, lastLength + 100), ramp.left[n - 1] * fade (100));

    // Step 7 plays it backwards, from the capture's last sample.
    EXPECT_EQ (at (7, crossfade), ramp.left[n - 1 - crossfade]);
    EXPECT_EQ (right[sliceStart (7, n) + crossfade], ramp.right[n - 1 - crossfade]);

    // Step 3 holds the ten-sample region's end and fades it over 12 ms, smoothly.
    for (int j : { crossfade, 300, 400, 10 + tail - 1, 10 + tail, len - 1 })
        EXPECT_FLOAT_EQ (at (3, j), ramp.left[analysis[4].onset + 9] * fade (j - 10)) << "j " << j;
    EXPECT_GT (at (3, 300), 0.0f);
    EXPECT_LT (at (3, 300), ramp.left[analysis[4].onset + 9]);
}

struct CrossfadeCase
{
    int style;
    int crossfade; // samples at 48 kHz for a 1 s bar
};

class BeatRebuildCrossfade : public ::testing::TestWithParam<CrossfadeCase> {};

// Over a constant capture every slot holds its step's gain, so a join is the hand-computed
// blend of two constants, and two equal gains stay flat through it.
TEST_P (BeatRebuildCrossfade, JoinsBlendWithSinCosSquaredWeightsThatSumToOne)
{
    const auto [style, crossfade] = GetParam();
    const int n = oneSecond;
    const float value = 0.25f;
    const auto bar = rebuild (constantBar (n, value), rate, style, 11u);

    for (int s = 0; s < numSteps; ++s)
    {
        // Step 0 blends with step 15, so the bar's end joins its start when it loops.
        const int previous = (s + numSteps - 1) % numSteps;
        const double from = value * bar.plan.stepGain[previous], to = value * bar.plan.stepGain[s];
        for (int j = 0; j < crossfade; ++j)
        {
            const double theta = (j + 1.0) / (crossfade + 1.0) * pi / 2.0;
            const double expected = from * std::cos (theta) * std::cos (theta) + to * std::sin (theta) * std::sin (theta);
            ASSERT_NEAR (bar.left[sliceStart (s, n) + j], expected, 1.0e-6) << "step " << s << " j " << j;
        }
        // The first sample after the blend belongs to this step alone.
        EXPECT_NEAR (bar.right[sliceStart (s, n) + crossfade], to, 1.0e-7);
    }
}

// Styles 7 and 8 lie on either side of the change from a 6 ms blend (288 samples) to a 10 ms one
// (480 samples).
INSTANTIATE_TEST_SUITE_P (BrewAndFixed, BeatRebuildCrossfade,
                          ::testing::Values (CrossfadeCase { 0, 288 }, CrossfadeCase { 7, 288 },
                                             CrossfadeCase { 8, 480 }, CrossfadeCase { 20, 480 }));

// With one sample per slice there is no room for a later onset, a blend or an audible reversal, so
// each output sample is one input sample times its gain and can be compared exactly.
TEST (BeatRebuildAssembly, SixteenSampleBarIsThePlainMappingWithoutCrossfade)
{
    const auto noise = noiseBar (numSlices, 3);
    for (int style = 0; style < numReseqStyles; ++style)
    {
        const auto bar = rebuild (noise, rate, style, 77u);
        for (int s = 0; s < numSteps; ++s)
        {
            const int slice = bar.plan.sourceSlice[s];
            EXPECT_EQ (bar.left[s], noise.left[slice] * bar.plan.stepGain[s]) << "style " << style << " step " << s;
            EXPECT_EQ (bar.right[s], noise.right[slice] * bar.plan.stepGain[s]);
        }
    }
}

//==============================================================================
// Guards around both buffers: NaN before and after the capture shows up in the output if it is
// ever read, and the output's own guards must keep their marker.
TEST (BeatRebuildBounds, NeverReadsOrWritesOutsideTheBar)
{
    constexpr int guard = 4096;
    constexpr float marker = 1.0e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (double sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        // 16 is the shortest bar that gets sliced; 17, 31 and 44101 do not divide evenly. The
        // longest lasts ten seconds, 960000 samples at 96 kHz.
        for (int n : { 16, 17, 31, 1000, 44101, static_cast<int> (10 * sampleRate) })
        {
            const auto noise = noiseBar (n, static_cast<std::uint32_t> (n));
            std::vector<float> inL (n + 2 * guard, nan), inR (n + 2 * guard, nan);
            std::copy (noise.left.begin(), noise.left.end(), inL.begin() + guard);
            std::copy (noise.right.begin(), noise.right.end(), inR.begin() + guard);

            // Styles 2 and 11 read their last step backwards; 20 plays it forwards and uses the
            // longer blend.
            for (int style : { 2, 11, 20 })
            {
                std::vector<float> outL (n + 2 * guard, marker), outR (n + 2 * guard, marker);
                std::uint32_t seed = 12345u;
                rebuildBar (inL.data() + guard, inR.data() + guard, n, sampleRate, style, seed,
                            outL.data() + guard, outR.data() + guard);

                const auto untouched = [] (auto first, auto last) { return std::all_of (first, last, [] (float x) { return x == marker; }); };
                // NaN fails this comparison, so a stray read is caught here, and so is a marker
                // left in a bar sample that was not written.
                const auto written = [] (auto first, auto last) { return std::all_of (first, last, [] (float x) { return std::abs (x) < 4.0f; }); };
                SCOPED_TRACE (::testing::Message() << "rate " << sampleRate << " n " << n << " style " << style);
                EXPECT_TRUE (untouched (outL.begin(), outL.begin() + guard) && untouched (outL.end() - guard, outL.end()));
                EXPECT_TRUE (untouched (outR.begin(), outR.begin() + guard) && untouched (outR.end() - guard, outR.end()));
                EXPECT_TRUE (written (outL.begin() + guard, outL.end() - guard));
                EXPECT_TRUE (written (outR.begin() + guard, outR.end() - guard));
            }
        }
    }
}

TEST (BeatRebuildBounds, BarsTooShortToSliceAreLeftAlone)
{
    for (int n : { 0, 1, 15 })
    {
        // A zero-length bar still gets a one-sample capture, so the pointers passed in are valid
        // and only n says that the bar is empty.
        const auto noise = noiseBar (std::max (n, 1));
        std::vector<float> outL (16, 0.5f), outR (16, 0.5f);
        std::uint32_t seed = 42u;
        // Fewer than 16 samples cannot give every slice one. The call then returns a zeroed plan
        // and leaves the seed as it was.
        const auto plan = rebuildBar (noise.left.data(), noise.right.data(), n, rate, 0, seed, outL.data(), outR.data());
        EXPECT_EQ (seed, 42u);
        EXPECT_EQ (plan.sourceSlice, (std::array<int, numSteps> {}));
        EXPECT_TRUE (std::all_of (outL.begin(), outL.end(), [] (float x) { return x == 0.5f; }));
    }
}

} // namespace
} // namespace brewlinger::testing
