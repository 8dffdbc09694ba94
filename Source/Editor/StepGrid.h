#pragma once

#include "Editor/EditorSection.h"
#include "Engine/StepLights.h"
#include "Editor/StepAmountControl.h"
#include "Editor/StepButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace brewlinger
{

// The sixteen step discs and their amount bars: what each step plays (followed from the
// parameters, whoever changed them), which step is playing, which steps just fired their effect,
// and the shake after a shuffle.
//
// Message thread only. It reads what the audio thread publishes (the playing step, the fire
// counts), both atomics, and never asks the audio thread for anything.
class StepGrid : public EditorSection
{
public:
    StepGrid (juce::AudioProcessorValueTreeState& tree, std::function<int()> playingStep, const StepLights& lights);
    ~StepGrid() override;

    void resized() override;

    // The window's tick, `ticks` timer periods after the last one shown. Repaints only what changed.
    void showTicks (int ticks);
    // Shakes the discs, as a shuffle does.
    void startShake() noexcept { shakeFrame = 0; }

    StepButton& getStepButton (int step) const { return *stepButtons[(std::size_t) step]; }
    StepAmountControl& getAmountControl (int step) const { return *amountControls[(std::size_t) step]; }
    // The shake's frame, or -1 while the discs stand still.
    int getShakeFrame() const noexcept { return shakeFrame; }

    static constexpr int shakeLength = 20;
    // Ticks a fired step stays lit, fading: about a fifth of a second.
    static constexpr int lightTicks = 6;

private:
    void stepShake (int ticks);
    void markPlayingStep();
    void followStepParameters();
    void followStepLights (int ticks);

    std::function<int()> playingStep;
    const StepLights& lights;

    std::array<std::unique_ptr<StepButton>, numSteps> stepButtons;
    std::array<std::unique_ptr<StepAmountControl>, numSteps> amountControls;

    int shakeFrame = -1;
    // The fire counts last seen, and the ticks each step's light has left.
    std::array<std::uint32_t, numSteps> seenFireCounts {};
    std::array<int, numSteps> lightTicksLeft {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepGrid)
};

} // namespace brewlinger
