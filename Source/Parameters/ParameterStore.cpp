/*
 * Connects the parameter tree to the engine and to the pattern operations. The constructor
 * resolves the ids to pointers to atomic values, and reads go through those pointers alone. Writes
 * take the other way, looking the parameter up by id and telling the host. Both directions use
 * plain units, so a sound that was read can be written back.
 */
#include "Parameters/ParameterStore.h"

#include <cmath>

namespace brewlinger
{

ParameterStore::ParameterStore (juce::AudioProcessorValueTreeState& t) : tree (t)
{
    // The tree must already hold its parameters here, since readSnapshot follows these pointers
    // without a null test.
    for (size_t i = 0; i < macroValues.size(); ++i)
        macroValues[i] = tree.getRawParameterValue (macroParameterIds[i]);

    for (int step = 0; step < numSteps; ++step)
    {
        stepValues[(size_t) step] = tree.getRawParameterValue (stepParameterId (step));
        amountValues[(size_t) step] = tree.getRawParameterValue (amountParameterId (step));
    }

    for (auto* group : { macroValues.data(), stepValues.data(), amountValues.data() })
        jassertquiet (group[0] != nullptr);
}

namespace
{
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

// Each value is loaded on its own with relaxed order, so a snapshot taken during a series of
// writes can mix old and new values.
EngineParameters ParameterStore::readSnapshot (const EngineParameters& lastGood) const noexcept
{
    EngineParameters snapshot;

    for (size_t i = 0; i < macroValues.size(); ++i)
        snapshot.*engineMacroFields[i] = finiteOr (macroValues[i]->load (std::memory_order_relaxed), lastGood.*engineMacroFields[i]);

    for (size_t step = 0; step < (size_t) numSteps; ++step)
    {
        snapshot.steps[step] = stepEffectIndex (stepValues[step]->load (std::memory_order_relaxed), lastGood.steps[step]);
        snapshot.amounts[step] = finiteOr (amountValues[step]->load (std::memory_order_relaxed), lastGood.amounts[step]);
    }

    snapshot.tempo = defaultTempo;
    snapshot.playing = true;
    return snapshot;
}

// An unknown id returns before the gesture opens, so begin and end stay paired. The value is
// snapped before it is normalised, because the host call takes 0 to 1: a macro given 1.2 becomes
// 1.0, and 0.1234 becomes 0.123.
void ParameterStore::setValue (const juce::String& parameterId, float plainValue)
{
    auto* parameter = tree.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter->endChangeGesture();
}

// The sound as the pattern operations keep it: plain macro values, truncated steps, amounts.
PatternSound ParameterStore::readSound() const
{
    // No last good settings are passed, so a non-finite value falls back to the EngineParameters
    // defaults.
    const auto snapshot = readSnapshot();
    PatternSound sound;
    for (size_t i = 0; i < macroValues.size(); ++i)
        sound.macros[i] = snapshot.*engineMacroFields[i];
    sound.steps = snapshot.steps;
    sound.amounts = snapshot.amounts;
    return sound;
}

// The index is used unchecked and must lie within macroParameterIds.
void ParameterStore::writeMacro (int macroIndex, float plainValue)
{
    setValue (macroParameterIds[(size_t) macroIndex], plainValue);
}

void ParameterStore::writeStep (int stepIndex, int effect)
{
    setValue (stepParameterId (stepIndex), (float) effect);
}

void ParameterStore::writeAmount (int stepIndex, float amount)
{
    setValue (amountParameterId (stepIndex), amount);
}

} // namespace brewlinger
