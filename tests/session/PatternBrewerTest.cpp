/*
 * Runs a PatternBrewer against an in-memory PatternSound and checks three results of each
 * operation: the sound left behind, the log of writes, and what the brewer remembers. A brewer
 * call writes through FakeParameters, which updates the sound and appends a tag to the log, so a
 * test can clear the log and see just what the next call wrote. Each test gets a fresh fixture
 * whose random starts from the same seed, so draws repeat between runs.
 */
#include "Brewing/BeatRebuild.h"
#include "Brewing/FactoryRecipes.h"
#include "Session/PatternBrewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brewlinger;

// The brewer alone, over a parameter store that only keeps values and counts writes: no
// processor, no host.
namespace
{
// A tag is the kind of value, m, s or a, followed by its index, so writing macro 3 logs "m3". The
// shuffle test relies on that first letter.
struct FakeParameters : PatternParameters
{
    PatternSound readSound() const override { return sound; }
    void writeMacro (int i, float v) override { sound.macros[(size_t) i] = v; writes.push_back ("m" + std::to_string (i)); }
    void writeStep (int i, int e) override { sound.steps[(size_t) i] = e; writes.push_back ("s" + std::to_string (i)); }
    void writeAmount (int i, float a) override { sound.amounts[(size_t) i] = a; writes.push_back ("a" + std::to_string (i)); }

    PatternSound sound;
    std::vector<std::string> writes;
};

struct BrewerFixture : ::testing::Test
{
    FakeParameters parameters;
    // The brewer is built on parameters, so that member has to stay declared above it.
    PatternBrewer brewer { parameters };
    juce::Random random { 42 };

    void SetUp() override { brewer.setRandom (&random); }
};
} // namespace

TEST_F (BrewerFixture, RecipeWritesNineMacrosAndEveryStepAtFullAmount)
{
    const int index = 5;
    brewer.applyRecipe (index);
    const auto& recipe = factoryRecipes()[(size_t) index];

    EXPECT_EQ (brewer.getCurrentProgram(), index);
    // Nine macros, then one effect and one amount for each step. A write to the tenth macro, index
    // 9, would break the count.
    EXPECT_EQ (parameters.writes.size(), 9u + 2u * numSteps); // output is left alone
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (parameters.sound.macros[i], recipe.macros[i]);
    EXPECT_EQ (parameters.sound.steps, recipe.steps);
    for (float amount : parameters.sound.amounts)
        EXPECT_EQ (amount, 1.0f);

    parameters.writes.clear();
    brewer.applyRecipe (numFactoryRecipes); // out of range: nothing
    brewer.applyRecipe (-1);
    EXPECT_TRUE (parameters.writes.empty());
    EXPECT_EQ (brewer.getCurrentProgram(), index);
}

TEST_F (BrewerFixture, PreviousVariationExchangesBothWaysAndIsForgotten)
{
    brewer.applyRecipe (1);
    const auto first = parameters.sound;
    // The sound has to be remembered before the roll overwrites it. A length of 0 means there is
    // no audio to go with it, which is why hasAudio is false below, while 1234 turns it on.
    brewer.rememberSound (0);
    brewer.roll();
    const auto rolled = parameters.sound;
    // If the roll had changed nothing, the exchange checks below would pass without proving a
    // swap.
    ASSERT_NE (rolled.steps, first.steps);

    auto replaced = brewer.exchangeWithPrevious();
    EXPECT_EQ (parameters.sound.steps, first.steps);
    EXPECT_EQ (parameters.sound.macros, first.macros);
    EXPECT_EQ (replaced.steps, rolled.steps);
    EXPECT_FALSE (replaced.hasAudio);

    // With the replaced sound handed back as the previous one, the second exchange goes forward to
    // the roll again.
    brewer.keepAsPrevious (replaced);
    brewer.exchangeWithPrevious();
    EXPECT_EQ (parameters.sound.steps, rolled.steps);
    EXPECT_EQ (parameters.sound.amounts, rolled.amounts);

    brewer.rememberSound (1234);
    EXPECT_TRUE (brewer.getPreviousVariation().hasAudio);
    EXPECT_EQ (brewer.getPreviousVariation().audioLength, 1234);
    brewer.forgetMemory();
    EXPECT_FALSE (brewer.hasPrevious());
}

TEST_F (BrewerFixture, FlipTwiceRestoresUntilTheResultIsEdited)
{
    brewer.applyRecipe (3);
    const auto original = parameters.sound.steps;
    brewer.flip();
    EXPECT_NE (parameters.sound.steps, original);
    brewer.flip();
    EXPECT_EQ (parameters.sound.steps, original);
    EXPECT_FALSE (brewer.getFlipMemory().valid);

    brewer.flip();
    parameters.writeStep (0, (int) StepEffect::Gate); // a hand edit: the next flip is a new one
    const auto edited = parameters.sound.steps;
    brewer.flip();
    EXPECT_TRUE (brewer.getFlipMemory().valid);
    EXPECT_EQ (brewer.getFlipMemory().unflipped, edited);
}

TEST_F (BrewerFixture, ShuffleAndRollTouchOnlyWhatTheyOwn)
{
    brewer.applyRecipe (0);
    parameters.writes.clear();
    brewer.shuffle();
    for (const auto& write : parameters.writes)
        EXPECT_NE (write[0], 'm') << "SHUFFLE wrote a macro";

    parameters.writes.clear();
    // Set directly on the sound, so it leaves no tag in the log.
    parameters.sound.macros[9] = 4.5f; // output
    brewer.roll();
    EXPECT_EQ (parameters.sound.macros[9], 4.5f);
    EXPECT_GE (parameters.writes.size(), 9u + 2u * numSteps);
}

TEST_F (BrewerFixture, RecycleRequestFollowsTheProgram)
{
    struct Case
    {
        int program;
        bool previewing;
        int lowest, highest;
    };
    const Case cases[] = {
        { 3, false, 3, 3 },                                   // a brew plays its own style
        { 11, false, 3, 3 },                                  // 11 mod 8
        { 3, true, 0, firstFixedReseqStyle - 1 },             // while previewing another brew style
        { firstReseqRecipe + 2, false, firstFixedReseqStyle + 2, firstFixedReseqStyle + 2 },
        { firstReseqRecipe + 2, true, firstFixedReseqStyle + 2, firstFixedReseqStyle + 2 },
    };
    // A style picked while previewing is random, so one trial could miss a wrong pick. With
    // program 3 the result must lie in 0 to 7 but never be 3.
    for (const auto& c : cases)
        for (int trial = 0; trial < 20; ++trial)
        {
            brewer.applyRecipe (c.program);
            brewer.requestRecycle (c.previewing);
            const auto request = brewer.getReseqRequest();
            EXPECT_TRUE (request.mode);
            EXPECT_GE (request.style, c.lowest) << "program " << c.program;
            EXPECT_LE (request.style, c.highest) << "program " << c.program;
            if (c.previewing && c.program < firstReseqRecipe)
                EXPECT_NE (request.style, c.program % firstFixedReseqStyle);
        }

    brewer.requestPlainCopy();
    EXPECT_FALSE (brewer.getReseqRequest().mode);
}
