#pragma once

#include "Brewing/PatternMemory.h"
#include "Engine/EngineParameters.h"
#include "Parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace brewlinger
{

// The parameter tree seen through raw values looked up once, so the audio callback never
// composes an id or searches the tree.
//
// Thread contract: readSnapshot() and readSound() from any thread (atomic loads); every write is
// a host-visible change gesture and belongs to the message thread.
class ParameterStore : public PatternParameters
{
public:
    explicit ParameterStore (juce::AudioProcessorValueTreeState& tree);

    // The 42 values as the engine takes them, at the standalone tempo with the transport playing.
    // JUCE passes NaN written through a parameter object on to its value; such a value is
    // replaced by `lastGood`'s (the audio thread gives the engine's current settings, so a bad
    // write leaves the sound as it was; others get the defaults).
    EngineParameters readSnapshot (const EngineParameters& lastGood = {}) const noexcept;

    // One parameter in plain units, snapped to its range, as one change gesture.
    void setValue (const juce::String& parameterId, float plainValue);

    PatternSound readSound() const override;
    void writeMacro (int macroIndex, float plainValue) override;
    void writeStep (int stepIndex, int effect) override;
    void writeAmount (int stepIndex, float amount) override;

    static constexpr float defaultTempo = 120.0f;

private:
    juce::AudioProcessorValueTreeState& tree;
    std::array<std::atomic<float>*, numMacros> macroValues {};
    std::array<std::atomic<float>*, numSteps> stepValues {};
    std::array<std::atomic<float>*, numSteps> amountValues {};
};

} // namespace brewlinger
