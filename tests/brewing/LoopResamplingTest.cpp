#include "Brewing/LoopResampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brewlinger;

namespace
{
// A loop of whole sine cycles: at any length it is the same sine, so the error is measurable.
std::vector<float> sineLoop (int length, int cycles)
{
    std::vector<float> loop ((size_t) length);
    for (int i = 0; i < length; ++i)
        loop[(size_t) i] = (float) std::sin (2.0 * M_PI * cycles * i / length);
    return loop;
}
} // namespace

TEST (LoopResampling, KeepsTheBarsTimeAndShapeAtEveryCommonRate)
{
    struct Case
    {
        int from, to;
    };
    // One bar at 120 BPM between the common rates; an equal length leaves every sample as it was.
    for (const auto& c : { Case { 96000, 96000 }, Case { 96000, 88200 }, Case { 88200, 96000 }, Case { 96000, 192000 }, Case { 192000, 96000 } })
    {
        SCOPED_TRACE (std::to_string (c.from) + " to " + std::to_string (c.to));
        constexpr int cycles = 200; // 100 Hz over a two-second bar: well below both rates' limits
        const auto in = sineLoop (c.from, cycles), expected = sineLoop (c.to, cycles);
        std::vector<float> out ((size_t) c.to, 99.0f);
        resampleLoop (in.data(), c.from, out.data(), c.to);

        float worst = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - expected[i]));
        if (c.from == c.to)
            EXPECT_EQ (out, in);
        else
            EXPECT_LT (worst, 1.0e-5f);
    }
}

TEST (LoopResampling, WrapsAroundTheBarsEndAndSurvivesDegenerateLengths)
{
    // A click at the bar's first sample reaches back over the end: the loop has no seam there.
    std::vector<float> click (100, 0.0f);
    click[0] = 1.0f;
    std::vector<float> out (150);
    resampleLoop (click.data(), 100, out.data(), 150);
    EXPECT_FLOAT_EQ (out[0], 1.0f);
    EXPECT_GT (out[149], 0.25f) << "the last sample leads into the click at the start, across the end";

    std::vector<float> silent (8, 1.0f);
    resampleLoop (nullptr, 0, silent.data(), 8);
    EXPECT_EQ (silent, std::vector<float> (8, 0.0f));
    const float one = 0.5f;
    resampleLoop (&one, 1, silent.data(), 8);
    EXPECT_EQ (silent, std::vector<float> (8, 0.5f));
}
