/*
 * Brings raw settings into the ranges the DSP relies on: finite values move to the nearest bound,
 * non-finite floats are replaced by a fallback.
 */
#include "Engine/EngineParameters.h"

#include <algorithm>
#include <cmath>

namespace brewlinger
{

namespace
{
float limited (float value, float lowest, float highest, float fallback) noexcept
{
    // The finite check comes first because NaN fails both of std::clamp's comparisons and would
    // pass through. Infinity takes the fallback too, not a bound.
    return std::isfinite (value) ? std::clamp (value, lowest, highest) : fallback;
}
} // namespace

EngineParameters clampedParameters (const EngineParameters& raw) noexcept
{
    static constexpr EngineParameters defaults;
    EngineParameters p = raw;

    for (auto field : { &EngineParameters::percolate, &EngineParameters::groove, &EngineParameters::space,
                        &EngineParameters::echo, &EngineParameters::motion, &EngineParameters::chaos,
                        &EngineParameters::swing, &EngineParameters::sensitivity, &EngineParameters::mix })
        p.*field = limited (p.*field, 0.0f, 1.0f, defaults.*field);

    for (std::size_t step = 0; step < p.amounts.size(); ++step)
        p.amounts[step] = limited (p.amounts[step], 0.0f, 1.0f, defaults.amounts[step]);

    // Integers have no NaN, so a bad step goes to the nearest end: 12 becomes 9, -3 becomes 0.
    for (auto& step : p.steps)
        step = std::clamp (step, 0, numStepEffects - 1);

    p.output = limited (p.output, minOutputDb, maxOutputDb, defaults.output);
    p.tempo = limited (p.tempo, minTempo, maxTempo, defaults.tempo);
    return p;
}

int stepEffectIndex (float plainValue, int fallback) noexcept
{
    if (! std::isfinite (plainValue))
        return fallback;
    // The cast drops the fraction: 7.9 gives 7, 12.0 gives 9.
    return (int) std::clamp (plainValue, 0.0f, (float) (numStepEffects - 1));
}

} // namespace brewlinger
