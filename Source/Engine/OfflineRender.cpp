#include "Engine/OfflineRender.h"

#include "Engine/DenormalGuard.h"
#include "Engine/EffectEngine.h"

#include <memory>

namespace brewlinger
{

void renderBarFromStepOne (const EngineParameters& parameters, double sampleRate, float* left, float* right, int numSamples)
{
    ScopedFlushDenormals flushDenormals;

    // The engine holds seconds of delay lines: it lives on the heap, and only for this render.
    auto engine = std::make_unique<EffectEngine>();
    engine->prepare (sampleRate);
    engine->setParameters (parameters);
    engine->setClock (0, 0.0);

    engine->process (left, right, numSamples);
}

} // namespace brewlinger
