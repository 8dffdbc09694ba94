#include "EngineParameters.h"

#include <algorithm>

namespace brewlinger
{

namespace
{
float unitRange (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }
} // namespace

EngineParameters clampedParameters (const EngineParameters& raw) noexcept
{
    EngineParameters p = raw;

    for (float* macro : { &p.percolate, &p.groove, &p.space, &p.echo, &p.motion,
                          &p.chaos, &p.swing, &p.sensitivity, &p.mix })
        *macro = unitRange (*macro);

    for (auto& amount : p.amounts)
        amount = unitRange (amount);

    for (auto& step : p.steps)
        step = std::clamp (step, 0, numStepEffects - 1);

    p.tempo = std::clamp (p.tempo, minTempo, maxTempo);
    return p;
}

} // namespace brewlinger
