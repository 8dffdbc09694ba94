#include "EditorTestSupport.h"
#include "Parameters/Parameters.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using brewlinger::numSteps;

namespace
{
struct LightCase
{
    const char* name;
    int effect; // 0 DRY .. 9 GATE
    float amount;
    bool lights;
};

constexpr LightCase lightCases[] {
    { "echo at amount 1", 1, 1.0f, true },
    { "gate at amount 1", 9, 1.0f, true },
    { "dry at amount 1", 0, 1.0f, false },
    { "echo at amount 0", 1, 0.0f, false },
};

void setEveryStep (BrewlingerAudioProcessor& processor, int effect, float amount)
{
    auto& tree = processor.getParameterTree();
    for (int i = 0; i < numSteps; ++i)
    {
        auto* step = tree.getParameter (brewlinger::stepParameterId (i));
        step->setValueNotifyingHost (step->convertTo0to1 ((float) effect));
        auto* depth = tree.getParameter (brewlinger::amountParameterId (i));
        depth->setValueNotifyingHost (depth->convertTo0to1 (amount));
    }
}

std::vector<int> litSteps (BrewlingerAudioProcessorEditor& e)
{
    std::vector<int> lit;
    for (int i = 0; i < numSteps; ++i)
        if (Access::stepButton (e, i).getLightLevel() > 0.0f)
            lit.push_back (i);
    return lit;
}
} // namespace

// A hit that fires its step's effect lights that step's disc at the editor's next tick, and only
// briefly; a hit on a step that can change nothing (dry, or at amount 0) lights nothing.
TEST (EditorStepLights, AHitLightsTheStepItFiredOnly)
{
    for (const auto& c : lightCases)
    {
        PreparedEditor open (PreparedEditor::Start::idle);
        auto& e = open.editor;
        setEveryStep (open.processor, c.effect, c.amount);
        open.tick();
        ASSERT_TRUE (litSteps (e).empty()) << c.name << ": lit before any hit";

        brewlinger::testing::playBlocks (open.processor, nullptr, 1, 512);
        const int hitStep = open.processor.getCurrentStep();
        open.tick();

        EXPECT_EQ (litSteps (e), c.lights ? std::vector<int> { hitStep } : std::vector<int> {}) << c.name;

        // A silent stretch lets the light fade out.
        juce::AudioBuffer<float> silence (2, 512);
        juce::MidiBuffer midi;
        for (int t = 0; t < brewlinger::StepGrid::lightTicks; ++t)
        {
            silence.clear();
            open.processor.processBlock (silence, midi);
            open.tick();
        }
        EXPECT_TRUE (litSteps (e).empty()) << c.name << ": still lit";
    }
}
