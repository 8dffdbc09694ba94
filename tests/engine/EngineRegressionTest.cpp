// Guards the sound of the engine as a whole. The fixtures were produced once by this
// implementation after it passed the behaviour and identity tests; regenerate them
// (print the hash and samples from this test) only for an intended change of sound. The
// engine calls no C library maths, so they hold on every machine.

#include "EngineTestSupport.h"

#include "Engine/EffectEngine.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace brewlinger::testing
{
namespace
{

EngineParameters rolledFinalPour()
{
    auto p = finalPour();
    p.output = -3.0f;
    p.tempo = 97.0f;
    for (std::size_t i = 0; i < p.amounts.size(); ++i)
        p.amounts[i] = 0.58f + 0.028f * static_cast<float> (i);
    return p;
}

struct Fixture
{
    const char* name;
    EngineParameters (*parameters)();
    std::uint64_t hash;
    std::array<float, 4> samples; // left channel at frames 1000, 25000, 50000, 90000
};

constexpr std::array<std::size_t, 4> probeFrames { 1000, 25000, 50000, 90000 };

class EngineRegression : public ::testing::TestWithParam<Fixture> {};

TEST_P (EngineRegression, TwoDrumBarsSoundAsRecorded)
{
    const auto& f = GetParam();
    const auto p = f.parameters();
    const auto input = makeDrumBars (48000.0, static_cast<double> (p.tempo), 2);

    EffectEngine engine;
    engine.prepare (48000.0);
    const auto output = processInBlocks (engine, input, 512, [&p] (std::size_t) { return p; });

    for (std::size_t i = 0; i < probeFrames.size(); ++i)
        EXPECT_TRUE (sameBits (output.left[probeFrames[i]], f.samples[i])) << "frame " << probeFrames[i];
    EXPECT_EQ (fnv1a (output), f.hash);

    if (HasFailure()) // the line to paste after an intended change
        std::printf ("%s: 0x%016llxull, { %.9gf, %.9gf, %.9gf, %.9gf }\n", f.name, (unsigned long long) fnv1a (output),
                     output.left[probeFrames[0]], output.left[probeFrames[1]], output.left[probeFrames[2]], output.left[probeFrames[3]]);
}

INSTANTIATE_TEST_SUITE_P (
    Recipes, EngineRegression,
    ::testing::Values (Fixture { "defaults", [] { return EngineParameters {}; }, 0xe521ba4857f8c89dull, { -0.526212931f, -0.0767252892f, 0.316568941f, -0.00106545573f } },
                       Fixture { "finalPour", finalPour, 0xd21ef091696036cdull, { -0.554295361f, 0.0140570579f, 0.661453664f, -0.03152382f } },
                       Fixture { "dubChamber", dubChamber, 0xaabddd2283fb40c5ull, { -0.522103131f, -0.0501532145f, 0.702568531f, -0.069627732f } },
                       Fixture { "rolledFinalPour", rolledFinalPour, 0x9acd047abc2ebf0eull, { -0.415429145f, 0.0144544076f, -0.00102352933f, -0.2113484f } }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace brewlinger::testing
