// The engine caches per-block coefficients, skips the filter exponential while the filter
// opening stands still, caches the crush shaping and the echo delay, wraps indices without
// division, runs a block's frames in passes, and takes wider instructions where the processor
// has them.
// None of that may change a single output bit: compare against the plain formulas.

#include "EngineTestSupport.h"
#include "ReferenceEffectEngine.h"

#include "Engine/EffectEngine.h"

#include <gtest/gtest.h>

namespace brewlinger::testing
{
namespace
{

// A fresh, sometimes out-of-range, parameter set for every block.
EngineParameters wanderingParameters (TestNoise& noise)
{
    auto unit = [&noise] { return noise.next() * 0.6f + 0.5f; }; // -0.1 .. 1.1
    EngineParameters p;
    for (float* macro : { &p.percolate, &p.groove, &p.space, &p.echo, &p.motion,
                          &p.chaos, &p.swing, &p.sensitivity, &p.mix })
        *macro = unit();
    p.output = noise.next() * 12.0f - 3.0f;
    p.tempo = 20.0f + 300.0f * unit();
    p.playing = noise.next() > -0.8f;
    for (std::size_t i = 0; i < p.steps.size(); ++i)
    {
        p.steps[i] = static_cast<int> (unit() * 11.0f) - 1;
        p.amounts[i] = unit();
    }
    return p;
}

struct IdentityCase
{
    const char* name;
    double sampleRate;
    std::size_t blockSize;
    bool wander; // fresh random parameters every block instead of the three recipes in turn
    bool wholeBlocks = true; // as the processor hands them over, or sample by sample
    EffectEngine::Instructions instructions = EffectEngine::Instructions::fastest;
};

class OptimisationIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P (OptimisationIdentity, EveryOutputBitMatchesThePlainFormulas)
{
    const auto& c = GetParam();
    const auto input = makeDrumBars (c.sampleRate, 124.0, 6);
    const EngineParameters recipes[] = { finalPour(), dubChamber(), EngineParameters {} };

    EffectEngine engine (c.instructions);
    ReferenceEffectEngine reference;
    engine.prepare (c.sampleRate);
    reference.prepare (c.sampleRate);

    TestNoise noise;
    auto outEngine = input, outReference = input;
    double ppq = 0.0;
    const double ppqPerSample = 124.0 / 60.0 / c.sampleRate;

    for (std::size_t start = 0, block = 0; start < input.size(); start += c.blockSize, ++block)
    {
        const auto p = c.wander ? wanderingParameters (noise) : recipes[(block / 7) % 3];
        engine.setParameters (p);
        reference.setParameters (p);

        if (block % 5 == 0)
        {
            engine.syncToPpq (ppq);
            reference.syncToPpq (ppq);
        }
        if (block == 40)
        {
            engine.reset();
            reference.reset();
        }

        const std::size_t end = std::min (start + c.blockSize, input.size());
        if (c.wholeBlocks)
            engine.process (outEngine.left.data() + start, outEngine.right.data() + start, (int) (end - start));
        for (std::size_t i = start; i < end; ++i)
        {
            if (! c.wholeBlocks)
                engine.processSample (outEngine.left[i], outEngine.right[i]);
            reference.processSample (outReference.left[i], outReference.right[i]);
            ASSERT_TRUE (sameBits (outEngine.left[i], outReference.left[i]) && sameBits (outEngine.right[i], outReference.right[i]))
                << c.name << ": sample " << i << " engine " << outEngine.left[i] << "/" << outEngine.right[i]
                << " reference " << outReference.left[i] << "/" << outReference.right[i];
        }
        ppq += ppqPerSample * static_cast<double> (end - start);

        ASSERT_EQ (engine.getStep(), reference.currentStep()) << c.name << ": block " << block;
        ASSERT_EQ (engine.getPhase(), reference.currentPhase()) << c.name << ": block " << block;
        ASSERT_EQ (engine.getReportedStep(), reference.reportedStep()) << c.name << ": block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (
    BusyRuns, OptimisationIdentity,
    ::testing::Values (IdentityCase { "recipes48k", 48000.0, 512, false },
                       IdentityCase { "recipes48kSampleBySample", 48000.0, 512, false, false },
                       IdentityCase { "recipes44k1", 44100.0, 333, false },
                       IdentityCase { "wandering48k", 48000.0, 512, true },
                       IdentityCase { "wandering48kAnyProcessor", 48000.0, 512, true, true, EffectEngine::Instructions::portable },
                       IdentityCase { "wandering96k", 96000.0, 1024, true },
                       IdentityCase { "wanderingBelowMinimumRate", 4000.0, 64, true }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace brewlinger::testing
