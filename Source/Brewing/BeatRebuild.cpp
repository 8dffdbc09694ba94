#include "Brewing/BeatRebuild.h"

#include "Engine/EngineTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace brewlinger
{

namespace
{
constexpr std::array<int, numSteps> drawn { drawnSlice, drawnSlice, drawnSlice, drawnSlice,
                                            drawnSlice, drawnSlice, drawnSlice, drawnSlice,
                                            drawnSlice, drawnSlice, drawnSlice, drawnSlice,
                                            drawnSlice, drawnSlice, drawnSlice, drawnSlice };

// Roles: 0 kick, 1 snare, 2 hat, 3 ghost.
const std::array<ReseqStyle, numReseqStyles> styleTable { {
    { { 0, 2, 3, 2, 1, 2, 0, 2, 0, 2, 3, 2, 1, 2, 0, 2 }, drawn, false },
    { { 0, 3, 2, 0, 1, 2, 3, 2, 0, 2, 0, 3, 1, 2, 3, 0 }, drawn, false },
    { { 0, 2, 0, 3, 1, 3, 2, 0, 3, 0, 2, 3, 1, 0, 2, 3 }, drawn, true },
    { { 0, 2, 3, 2, 2, 3, 0, 2, 1, 2, 3, 2, 0, 3, 2, 0 }, drawn, false },
    { { 0, 2, 2, 3, 1, 2, 2, 0, 3, 2, 2, 0, 1, 2, 2, 3 }, drawn, false },
    { { 0, 3, 0, 2, 1, 3, 2, 0, 0, 2, 3, 0, 1, 3, 0, 2 }, drawn, false },
    { { 0, 2, 3, 0, 1, 0, 2, 3, 0, 3, 0, 2, 1, 2, 0, 3 }, drawn, true },
    { { 0, 3, 2, 0, 1, 2, 0, 3, 0, 2, 3, 0, 1, 0, 2, 3 }, drawn, true },
    { { 0, 2, 0, 3, 1, 2, 3, 0, 2, 0, 3, 2, 1, 3, 0, 2 }, { 8, 3, 10, 1, 12, 7, 14, 5, 0, 11, 2, 9, 4, 15, 6, 13 }, false },  // Kick Exchange
    { { 0, 3, 2, 1, 2, 0, 3, 2, 0, 2, 1, 3, 0, 2, 3, 0 }, { 4, 9, 2, 11, 0, 13, 6, 15, 8, 1, 10, 3, 12, 5, 14, 7 }, false },  // Backbeat Switch
    { { 0, 2, 2, 3, 1, 2, 2, 0, 3, 2, 0, 2, 1, 2, 3, 2 }, { 6, 1, 12, 3, 14, 9, 4, 11, 2, 13, 8, 15, 10, 5, 0, 7 }, false },  // Hat Migration
    { { 3, 0, 2, 3, 1, 0, 2, 3, 0, 3, 2, 1, 2, 0, 3, 2 }, { 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4 }, true },   // Broken Barline
    { { 0, 3, 3, 2, 1, 3, 0, 2, 3, 0, 2, 3, 1, 2, 0, 3 }, { 0, 11, 6, 3, 12, 1, 14, 7, 8, 5, 2, 15, 4, 9, 10, 13 }, false },  // Ghost Relay
    { { 0, 2, 3, 2, 0, 3, 1, 2, 0, 2, 3, 0, 1, 3, 2, 0 }, { 10, 1, 4, 13, 8, 3, 14, 5, 0, 11, 6, 15, 12, 7, 2, 9 }, false },  // Two-Step Turn
    { { 2, 0, 3, 2, 1, 2, 0, 3, 2, 0, 2, 3, 1, 0, 3, 2 }, { 3, 8, 13, 2, 7, 12, 1, 6, 11, 0, 5, 10, 15, 4, 9, 14 }, true },   // Offbeat Foundry
    { { 0, 3, 2, 0, 2, 1, 3, 2, 0, 3, 0, 2, 1, 2, 0, 3 }, { 12, 3, 6, 9, 0, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13 }, false },  // Second-Line Shift
    { { 0, 2, 1, 3, 2, 0, 3, 2, 0, 3, 2, 1, 0, 2, 3, 0 }, { 7, 2, 13, 4, 15, 6, 9, 0, 11, 8, 3, 14, 5, 12, 1, 10 }, false },  // Crossbeat Press
    { { 0, 3, 2, 0, 1, 2, 3, 0, 2, 3, 1, 2, 0, 2, 3, 0 }, { 9, 4, 15, 2, 13, 6, 1, 12, 5, 0, 11, 14, 3, 8, 7, 10 }, true },   // New Batch
    { { 3, 2, 0, 3, 1, 2, 0, 2, 3, 0, 2, 3, 1, 2, 0, 2 }, { 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, false },  // Downbeat Decoy
    { { 0, 3, 2, 3, 1, 3, 2, 0, 3, 2, 0, 3, 1, 3, 2, 3 }, { 0, 9, 2, 15, 4, 11, 6, 13, 8, 1, 10, 7, 12, 5, 14, 3 }, true },   // Half-Time Scaffold
    { { 0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 3 }, { 8, 9, 14, 11, 12, 5, 2, 7, 0, 1, 6, 3, 4, 13, 10, 15 }, false },  // Hat Cascade
    { { 0, 3, 1, 2, 3, 0, 2, 1, 0, 2, 3, 0, 1, 3, 2, 0 }, { 4, 1, 10, 7, 12, 9, 2, 15, 8, 5, 14, 3, 0, 13, 6, 11 }, true },   // Broken Funk
    { { 0, 2, 3, 1, 2, 3, 0, 2, 3, 1, 2, 3, 0, 2, 3, 1 }, { 6, 13, 2, 9, 14, 5, 10, 1, 12, 3, 8, 15, 4, 11, 0, 7 }, false },  // Triplet Mirage
    { { 0, 3, 2, 3, 1, 3, 0, 3, 2, 3, 1, 3, 0, 2, 3, 3 }, { 0, 7, 10, 1, 12, 3, 14, 5, 8, 15, 2, 9, 4, 11, 6, 13 }, false },  // Ghost Current
    { { 3, 1, 2, 0, 2, 3, 0, 1, 2, 0, 3, 2, 1, 3, 0, 2 }, { 13, 6, 15, 4, 9, 2, 11, 0, 5, 14, 3, 8, 1, 12, 7, 10 }, true },   // Alternate Universe
} };

// Analysis
constexpr float lowBandHz = 220.0f;
constexpr float highBandHz = 2600.0f;
constexpr float fastFollow = 0.22f;
constexpr float slowFollow = 0.012f;
constexpr double onsetLeadSeconds = 0.0015; // keeps the pre-attack, so a trimmed hit does not click

// Plan
constexpr int drawWindow = 5;      // draws stay among the best-ranked few of a role
constexpr int maxUsesPerSlice = 2; // keeps the new bar from looping one sound
constexpr float silentLevel = 0.00001f;
constexpr float levelMatchRatio = 0.62f;
constexpr float minLevelMatch = 0.55f;
constexpr float maxLevelMatch = 1.65f;

// Assembly
constexpr double tailFadeSeconds = 0.012;
constexpr double brewCrossfadeSeconds = 0.006;
constexpr double fixedCrossfadeSeconds = 0.01;
constexpr int crossfadeSlotFraction = 5; // a crossfade never takes more than a fifth of a slot
constexpr float halfPi = 0.25f * twoPi;

// Nearest, ties to even, independent of the floating-point environment a host leaves behind.
int roundHalfEven (double x) noexcept
{
    double whole = std::floor (x);
    const double fraction = x - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (whole, 2.0) != 0.0))
        whole += 1.0;
    return static_cast<int> (whole);
}

int sliceLength (int slice, int n) noexcept
{
    return std::max (1, sliceStart (slice + 1, n) - sliceStart (slice, n));
}

float onePoleCoefficient (float hz, float sampleRate) noexcept
{
    return 1.0f - std::exp (-(twoPi * hz) / sampleRate);
}

// The band filters run on across slice borders: a slice's low band still carries the
// previous slice's tail, as the ear hears it.
struct BandSplit
{
    float lowCoefficient;
    float highCoefficient;
    float lowState = 0.0f;
    float highState = 0.0f;
};

SliceAnalysis analyseSlice (const float* left, const float* right, int begin, int end, int onsetLead, BandSplit& bands) noexcept
{
    const int length = std::max (1, end - begin);
    const int attackEnd = begin + length / 4;
    const int onsetSearchEnd = begin + (3 * length) / 4;

    SliceAnalysis slice;
    float fast = 0.0f, slow = 0.0f, best = -1.0f;
    int peak = begin;

    for (int j = begin; j < end; ++j)
    {
        const float x = (left[j] + right[j]) * 0.5f;
        const float magnitude = std::abs (x);
        slice.level += magnitude;
        bands.lowState += (x - bands.lowState) * bands.lowCoefficient;
        slice.low += std::abs (bands.lowState);
        bands.highState += (x - bands.highState) * bands.highCoefficient;
        slice.high += std::abs (x - bands.highState);

        if (j < attackEnd)
            slice.attack += magnitude;

        fast += (magnitude - fast) * fastFollow;
        slow += (magnitude - slow) * slowFollow;

        if (j < onsetSearchEnd && fast - slow > best)
        {
            best = fast - slow;
            peak = j;
        }
    }

    slice.onset = std::max (begin, peak - onsetLead);
    slice.level /= static_cast<float> (length);
    slice.low /= static_cast<float> (length);
    slice.high /= static_cast<float> (length);
    slice.attack /= static_cast<float> (std::max (1, length / 4));
    return slice;
}

float roleScore (SliceRole role, const SliceAnalysis& s, float loudest) noexcept
{
    switch (role)
    {
        case SliceRole::Kick:  return s.low * 2.4f + s.attack * 0.75f - s.high * 0.3f;
        case SliceRole::Snare: return s.high * 0.75f + s.level + s.attack * 0.7f - s.low * 0.12f;
        case SliceRole::Hat:   return s.attack * 0.22f + s.high * 2.8f - s.low * 0.35f;
        case SliceRole::Ghost: return (loudest - s.level) + s.high * 0.12f;
    }
    return 0.0f;
}

std::uint32_t nextDraw (std::uint32_t& seed) noexcept
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

// Never the step's own slice, never the slice just played, never a slice a third time,
// so the new bar cannot fall back into the captured one. At most 9 of the 16 candidates
// can be excluded, so the fallback is a safety net that a full bar never reaches.
int drawSlice (const CandidateList& candidates, int step, int previousSlice,
               const std::array<int, numSlices>& useCount, std::uint32_t& seed) noexcept
{
    const int fallback = candidates[nextDraw (seed) % drawWindow];
    const int offset = static_cast<int> (nextDraw (seed) % drawWindow);

    for (int k = 0; k < numSlices; ++k)
    {
        const int candidate = candidates[(offset + k) % numSlices];
        if (candidate != previousSlice && useCount[candidate] < maxUsesPerSlice && candidate != step)
            return candidate;
    }
    return fallback;
}

// Brings quiet slices up and loud ones down towards the loudest, within limits, so a ghost
// note stays a ghost note.
float levelMatchGain (float loudest, float level) noexcept
{
    if (level <= silentLevel)
        return 1.0f;
    return std::sqrt (std::clamp (loudest * levelMatchRatio / level, minLevelMatch, maxLevelMatch));
}

struct SourceRegion
{
    int start;
    int length;
    bool reversed;
    float gain;
};

// From the slice's onset to the next slice's onset; the last slice has no next onset and runs
// to the end of the capture. Clamped so a foreign analysis cannot point outside the capture.
SourceRegion sourceRegionOf (const BarAnalysis& analysis, const RebuildPlan& plan, int step, int n) noexcept
{
    const int slice = std::clamp (plan.sourceSlice[step], 0, numSlices - 1);
    const int start = std::clamp (analysis[slice].onset, 0, n - 1);
    const int nextOnset = slice == numSlices - 1 ? n : analysis[slice + 1].onset;
    const int end = std::clamp (nextOnset, start + 1, n);
    return { start, end - start, plan.reverseStep[step] == 1, plan.stepGain[step] };
}

// A slot longer than its region holds the region's last sample, fading out, instead of
// cutting to silence.
float regionSample (const SourceRegion& region, const float* channel, int j, int tailFadeLength) noexcept
{
    const int offset = region.reversed ? std::max (0, region.length - j - 1) : std::min (j, region.length - 1);
    const float fade = j < region.length
                           ? 1.0f
                           : std::clamp (1.0f - static_cast<float> (j - region.length) / static_cast<float> (tailFadeLength),
                                         0.0f, 1.0f);
    return channel[region.start + offset] * region.gain * fade;
}

// Positions begin..end of a slot that the region still fills: regionSample's fade is 1 there and
// multiplying by 1 is exact, so these are the region's samples scaled, in a loop that vectorises.
void writeRegion (const SourceRegion& region, const float* channel, int begin, int end, float* out) noexcept
{
    const float* source = channel + region.start;
    if (region.reversed)
        for (int j = begin; j < end; ++j)
            out[j] = source[region.length - 1 - j] * region.gain;
    else
        for (int j = begin; j < end; ++j)
            out[j] = source[j] * region.gain;
}

struct Slot
{
    int start;
    int length;
    int crossfade;
};

// The head of the slot fades in under a replay of the last `crossfade` positions of the
// previous slot; sin^2 + cos^2 = 1 keeps the level steady across the join.
void writeSlot (const Slot& slot, const SourceRegion& region, const SourceRegion& previousRegion, int previousLength,
                int tailFadeLength, const float* captureL, const float* captureR, float* outL, float* outR) noexcept
{
    for (int j = 0; j < slot.crossfade; ++j)
    {
        const int w = std::max (0, previousLength - slot.crossfade + j);
        const float theta = static_cast<float> (j + 1) / static_cast<float> (slot.crossfade + 1) * halfPi;
        const float cosine = std::cos (theta);
        const float sine = std::sin (theta);
        const float fadeOut = cosine * cosine;
        const float fadeIn = sine * sine;
        outL[slot.start + j] = regionSample (previousRegion, captureL, w, tailFadeLength) * fadeOut
                               + regionSample (region, captureL, j, tailFadeLength) * fadeIn;
        outR[slot.start + j] = regionSample (previousRegion, captureR, w, tailFadeLength) * fadeOut
                               + regionSample (region, captureR, j, tailFadeLength) * fadeIn;
    }

    const int afterCrossfade = std::max (0, slot.crossfade);
    const int regionEnd = std::clamp (region.length, afterCrossfade, slot.length);
    writeRegion (region, captureL, afterCrossfade, regionEnd, outL + slot.start);
    writeRegion (region, captureR, afterCrossfade, regionEnd, outR + slot.start);

    for (int j = regionEnd; j < slot.length; ++j)
    {
        outL[slot.start + j] = regionSample (region, captureL, j, tailFadeLength);
        outR[slot.start + j] = regionSample (region, captureR, j, tailFadeLength);
    }
}
} // namespace

const std::array<ReseqStyle, numReseqStyles>& reseqStyles() noexcept
{
    return styleTable;
}

int clampedReseqStyle (int style) noexcept
{
    return std::clamp (style, 0, numReseqStyles - 1);
}

bool isFixedReseqStyle (int style) noexcept
{
    return clampedReseqStyle (style) >= firstFixedReseqStyle;
}

int sliceStart (int slice, int n) noexcept
{
    return static_cast<int> ((static_cast<std::int64_t> (slice) * n) / numSlices);
}

BarAnalysis analyseSlices (const float* left, const float* right, int n, double sampleRate)
{
    const auto sr = static_cast<float> (sampleRate);
    BandSplit bands { onePoleCoefficient (lowBandHz, sr), onePoleCoefficient (highBandHz, sr) };
    const int onsetLead = roundHalfEven (onsetLeadSeconds * sampleRate);

    BarAnalysis analysis;
    for (int i = 0; i < numSlices; ++i)
        analysis[i] = analyseSlice (left, right, sliceStart (i, n), sliceStart (i + 1, n), onsetLead, bands);
    return analysis;
}

float loudestLevel (const BarAnalysis& analysis) noexcept
{
    float loudest = analysis[0].level;
    for (const auto& slice : analysis)
        loudest = std::max (loudest, slice.level);
    return loudest;
}

CandidateLists rankCandidates (const BarAnalysis& analysis)
{
    const float loudest = loudestLevel (analysis);
    CandidateLists lists;

    for (int role = 0; role < numSliceRoles; ++role)
    {
        std::array<float, numSlices> score;
        for (int i = 0; i < numSlices; ++i)
            score[i] = roleScore (static_cast<SliceRole> (role), analysis[i], loudest);

        auto& list = lists[role];
        std::iota (list.begin(), list.end(), 0);
        std::stable_sort (list.begin(), list.end(), [&score] (int a, int b) { return score[a] > score[b]; });
    }
    return lists;
}

RebuildPlan planRebuild (const BarAnalysis& analysis, int style, std::uint32_t& seed)
{
    const auto& row = styleTable[clampedReseqStyle (style)];
    const bool fixed = isFixedReseqStyle (style);
    const auto lists = rankCandidates (analysis);
    const float loudest = loudestLevel (analysis);

    RebuildPlan plan;
    std::array<int, numSlices> useCount {};

    for (int s = 0; s < numSteps; ++s)
    {
        const int role = row.roles[s];
        const int previousSlice = s > 0 ? plan.sourceSlice[s - 1] : drawnSlice;
        const int source = fixed ? row.sourceSlices[s] : drawSlice (lists[role], s, previousSlice, useCount, seed);

        plan.sourceSlice[s] = source;
        ++useCount[source];
        plan.reverseStep[s] = 0;
        plan.stepGain[s] = roleGains[role] * levelMatchGain (loudest, analysis[source].level);
    }

    if (row.lastStepReversed)
        plan.reverseStep[numSteps - 1] = 1;

    return plan;
}

void assembleBar (const float* captureL, const float* captureR, int n, double sampleRate, int style,
                  const BarAnalysis& analysis, const RebuildPlan& plan, float* outL, float* outR) noexcept
{
    if (n < numSlices)
        return;

    // The fixed maps move slices further from home, so their joins get a longer crossfade.
    const double crossfadeSeconds = isFixedReseqStyle (style) ? fixedCrossfadeSeconds : brewCrossfadeSeconds;
    const int maxCrossfade = roundHalfEven (crossfadeSeconds * sampleRate);
    const int tailFadeLength = std::max (1, roundHalfEven (tailFadeSeconds * sampleRate));

    std::array<SourceRegion, numSteps> regions;
    for (int s = 0; s < numSteps; ++s)
        regions[s] = sourceRegionOf (analysis, plan, s, n);

    for (int s = 0; s < numSteps; ++s)
    {
        // Step 0 fades in from step 15, so the bar loops without a seam.
        const int previous = (s + numSteps - 1) % numSteps;
        const int length = sliceLength (s, n);
        const Slot slot { sliceStart (s, n), length, std::min (length / crossfadeSlotFraction, maxCrossfade) };
        writeSlot (slot, regions[s], regions[previous],
                   sliceLength (previous, n), tailFadeLength, captureL, captureR, outL, outR);
    }
}

RebuildPlan rebuildBar (const float* captureL, const float* captureR, int n, double sampleRate, int style,
                        std::uint32_t& seed, float* outL, float* outR)
{
    if (n < numSlices)
        return {};

    const auto analysis = analyseSlices (captureL, captureR, n, sampleRate);
    const auto plan = planRebuild (analysis, style, seed);
    assembleBar (captureL, captureR, n, sampleRate, style, analysis, plan, outL, outR);
    return plan;
}

} // namespace brewlinger
