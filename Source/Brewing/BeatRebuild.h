#pragma once

// The ReSeq rebuild: cuts one captured bar into 16 slices, classes them as kick, snare, hat
// or ghost, and reassembles them along a role pattern. Plain C++ over plain buffers, so the
// render, the tests and the command-line tool can all run it without a processor.

#include "Engine/EngineParameters.h"

#include <array>
#include <cstdint>

namespace brewlinger
{

constexpr int numSlices = numSteps; // one slice of the captured bar per step
constexpr int numReseqStyles = 25;
constexpr int firstFixedReseqStyle = 8; // styles before this draw their slices at random
constexpr int numSliceRoles = 4;

// The order is the role ordinal in the style table and the index into roleGains.
enum class SliceRole : int { Kick, Snare, Hat, Ghost };

// Placed at the step's level before matching, so a kick sits slightly forward of a ghost note.
constexpr std::array<float, numSliceRoles> roleGains { 1.08f, 1.04f, 0.90f, 0.78f };

// Source-slice entry of a brew style: the slice is drawn on every rebuild.
constexpr int drawnSlice = -1;

struct ReseqStyle
{
    std::array<int, numSteps> roles;        // SliceRole ordinal wanted on each output step
    std::array<int, numSteps> sourceSlices; // slice played on each step, or drawnSlice
    bool lastStepReversed;
};

// Rows 0..7 are RECYCLE's brew styles, rows 8..24 the maps of the ReSeq recipes in program order.
const std::array<ReseqStyle, numReseqStyles>& reseqStyles() noexcept;

int clampedReseqStyle (int style) noexcept;
bool isFixedReseqStyle (int style) noexcept;

struct SliceAnalysis
{
    float level = 0.0f;  // mean |mono|
    float low = 0.0f;    // mean |low band|
    float high = 0.0f;   // mean |high band|
    float attack = 0.0f; // mean |mono| over the first quarter
    int onset = 0;       // sample index where the slice's sound starts
};

using BarAnalysis = std::array<SliceAnalysis, numSlices>;

// Slice indices, best match of one role first.
using CandidateList = std::array<int, numSlices>;
using CandidateLists = std::array<CandidateList, numSliceRoles>;

struct RebuildPlan
{
    std::array<int, numSteps> sourceSlice {};
    std::array<int, numSteps> reverseStep {}; // 1 = play the step backwards
    std::array<float, numSteps> stepGain {};
};

// First sample of a slice of an n-sample bar; sliceStart (numSlices, n) is n.
int sliceStart (int slice, int n) noexcept;

BarAnalysis analyseSlices (const float* left, const float* right, int n, double sampleRate);

// The loudest slice level, the reference every slice is gain-matched to.
float loudestLevel (const BarAnalysis& analysis) noexcept;

// Equal scores keep ascending slice order, so a rebuild repeats exactly.
CandidateLists rankCandidates (const BarAnalysis& analysis);

// Draws twice per step for brew styles and writes every draw back to `seed`;
// fixed styles leave `seed` alone.
RebuildPlan planRebuild (const BarAnalysis& analysis, int style, std::uint32_t& seed);

// Writes samples 0..n-1 of outL/outR from the capture along `plan`; n >= numSlices.
// The output must not overlap the capture.
void assembleBar (const float* captureL, const float* captureR, int n, double sampleRate, int style,
                  const BarAnalysis& analysis, const RebuildPlan& plan, float* outL, float* outR) noexcept;

// The whole rebuild of an n-sample capture. A capture shorter than numSlices cannot be sliced:
// then nothing is written, the seed is kept and an all-zero plan comes back.
RebuildPlan rebuildBar (const float* captureL, const float* captureR, int n, double sampleRate, int style,
                        std::uint32_t& seed, float* outL, float* outR);

} // namespace brewlinger
