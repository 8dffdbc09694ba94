/*
 * Pins down the parameter list as a host sees it and the rules for writing to it. A new processor
 * is read by index against ten macros and then sixteen pairs of step and amount, so order counts
 * as much as id, range and default. The last two tests write through setParameterValue and then
 * read back plain values or count listener calls. Each snapping case gets a new processor, so no
 * earlier write can affect it.
 */
#include "Brewing/FactoryRecipes.h"
#include "Parameters/Parameters.h"
#include "Plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace brewlinger;

namespace
{
struct ExpectedMacro
{
    const char* id;
    const char* name;
    float minimum, maximum, interval, defaultValue;
};

// Row i is compared with the parameter at index i, so the rows must stay in host order. Limits and
// defaults are plain values: output's default of 0 would be (0 + 18) / 24 = 0.75 when normalised.
const ExpectedMacro expectedMacros[] = {
    { "percolate", "Percolate", 0.0f, 1.0f, 0.001f, 0.55f },
    { "groove", "Groove", 0.0f, 1.0f, 0.001f, 0.45f },
    { "space", "Space", 0.0f, 1.0f, 0.001f, 0.35f },
    { "echo", "Echo", 0.0f, 1.0f, 0.001f, 0.45f },
    { "motion", "Motion", 0.0f, 1.0f, 0.001f, 0.3f },
    { "chaos", "Chaos", 0.0f, 1.0f, 0.001f, 0.1f },
    { "swing", "Swing", 0.0f, 1.0f, 0.001f, 0.12f },
    { "sensitivity", "Sensitivity", 0.0f, 1.0f, 0.001f, 0.5f },
    { "mix", "Mix", 0.0f, 1.0f, 0.001f, 0.5f },
    { "output", "Output", -18.0f, 6.0f, 0.01f, 0.0f },
};

// The index must name an existing ranged parameter. The size assertion at the start of the test
// covers the range used, 0 to 11 + 2 * 15 = 41.
juce::RangedAudioParameter& parameterAt (BrewlingerAudioProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

float plainValue (BrewlingerAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace

TEST (Parameters, FreshInstanceHasFortyTwoInHostOrderWithDefaults)
{
    BrewlingerAudioProcessor processor;
    // An assertion and not an expectation, because the indexing below needs all 42 entries: 10
    // macros plus 16 steps with two parameters each.
    ASSERT_EQ (processor.getParameters().size(), 42);

    for (int i = 0; i < 10; ++i)
    {
        const auto& expected = expectedMacros[i];
        auto& parameter = parameterAt (processor, i);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (parameter.getParameterID(), expected.id);
        EXPECT_EQ (parameter.getName (100), expected.name);
        EXPECT_TRUE (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, expected.id), expected.defaultValue);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_EQ (parameter.getLabel(), "");
    }

    // Positions in the choice list checked below: 0 is DRY, 5 REVERSE, 8 FILTER and 9 GATE.
    const int defaultPattern[] = { 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 5, 0 };
    for (int step = 0; step < 16; ++step)
    {
        const auto number = juce::String (step + 1);
        SCOPED_TRACE (number);
        // Step and amount alternate after the macros, so step 1 is at 10 with its amount at 11,
        // and step 16 is at 40 and 41.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameterAt (processor, 10 + 2 * step));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->getParameterID(), "step" + number);
        EXPECT_EQ (choice->getName (100), "Step " + number);
        EXPECT_EQ (choice->choices.joinIntoString (","), "DRY,ECHO,SPACE,BOTH,SCATTER,REVERSE,STUTTER,CRUSH,FILTER,GATE");
        EXPECT_EQ (choice->getIndex(), defaultPattern[step]);

        auto& amount = parameterAt (processor, 11 + 2 * step);
        EXPECT_EQ (amount.getParameterID(), "amount" + number);
        EXPECT_EQ (amount.getName (100), "Step " + number + " Depth and Chance");
        EXPECT_FLOAT_EQ (amount.getNormalisableRange().interval, 0.001f);
        EXPECT_FLOAT_EQ (plainValue (processor, "amount" + number), 1.0f);
    }

    EXPECT_EQ (processor.getParameters()[10 + 2 * 14]->getCurrentValueAsText(), "REVERSE");
}

TEST (Parameters, DefaultPatternIsTheFirstRecipeAndTheEngineDefault)
{
    EXPECT_EQ (factoryRecipes().front().steps, EngineParameters {}.steps);
    EXPECT_EQ (allParameterIds().size(), numParameters);
}

TEST (Parameters, SetParameterValueSnapsToLegalValues)
{
    struct Case
    {
        const char* id;
        float written;
        float expected;
    };
    // Snapping counts intervals from the minimum: for output, 1.2345 lies 1923.45 intervals of
    // 0.01 above -18, which rounds to 1923 and gives 1.23.
    const Case cases[] = {
        { "step3", 9.0f, 9.0f },        // GATE
        { "step3", 9.6f, 9.0f },        // beyond the last choice: the last choice
        { "step4", 2.4f, 2.0f },        // between choices: the nearest
        { "step5", -3.0f, 0.0f },
        { "percolate", 0.12345f, 0.123f },
        { "amount7", 0.4567f, 0.457f },
        { "output", -18.0f, -18.0f },
        { "output", 6.0f, 6.0f },
        { "output", 1.2345f, 1.23f },
        { "output", 40.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        BrewlingerAudioProcessor processor;
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.written));
        processor.setParameterValue (c.id, c.written);
        // Floats hold multiples of 0.001 only roughly, hence the tolerance. It is far below the
        // interval, so an unsnapped 0.12345 would still miss 0.123.
        EXPECT_NEAR (plainValue (processor, c.id), c.expected, 1.0e-6f);
    }
}

TEST (Parameters, SetParameterValueIsOneGestureAndIgnoresUnknownIds)
{
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int begins = 0, ends = 0, changes = 0;
    } counter;

    BrewlingerAudioProcessor processor;
    processor.addListener (&counter);
    processor.setParameterValue ("motion", 0.7f);
    // Must add nothing to the counts, which therefore stay at one.
    processor.setParameterValue ("no-such-parameter", 0.7f);
    processor.removeListener (&counter);

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.changes, 1);
}
