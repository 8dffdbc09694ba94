#pragma once

#include "Engine/EngineParameters.h"

namespace brewlinger
{

// Plays one bar through a freshly built engine from the top of step 1, in place, exactly as the
// live engine would hear it with the transport running from the bar start.
void renderBarFromStepOne (const EngineParameters& parameters, double sampleRate, float* left, float* right, int numSamples);

} // namespace brewlinger
