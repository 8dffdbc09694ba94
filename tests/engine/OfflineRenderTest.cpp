#include "Engine/DenormalGuard.h"
#include "Engine/EffectEngine.h"
#include "Engine/OfflineRender.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
void expectOfflineMatchesLive (const StereoBuffer& bar, const EngineParameters& parameters, double rate)
{
    StereoBuffer live = bar;
    {
        ScopedFlushDenormals flushDenormals; // as the audio callback runs
        EffectEngine engine;
        engine.prepare (rate);
        engine.setParameters (parameters);
        for (std::size_t i = 0; i < live.size(); ++i)
            engine.processSample (live.left[i], live.right[i]);
    }

    StereoBuffer offline = bar;
    renderBarFromStepOne (parameters, rate, offline.left.data(), offline.right.data(), (int) offline.size());

    for (std::size_t i = 0; i < live.size(); ++i)
    {
        ASSERT_TRUE (sameBits (live.left[i], offline.left[i])) << "left " << i;
        ASSERT_TRUE (sameBits (live.right[i], offline.right[i])) << "right " << i;
    }
}
} // namespace

// The offline render must give exactly what the live engine plays from the top of the bar,
// including a faded-out stretch down in the denormal range, which the audio callback's
// floating-point mode reads as zero.
TEST (OfflineRender, MatchesTheLiveEngineBitForBit)
{
    const double rate = 44100.0;
    auto bar = makeDrumBars (rate, 100.0, 1);
    const auto hits = bar.size();
    bar.left.resize (hits * 2, 1.0e-39f);
    bar.right.resize (hits * 2, -1.0e-39f);

    const auto allDry = parametersWithSteps ({}, { 0.5f, 0.3f, 0.2f, 0.2f, 0.3f, 0.1f, 0.2f, 0.5f, 0.5f });
    for (auto parameters : { dubChamber(), allDry })
    {
        parameters.tempo = 100.0f;
        expectOfflineMatchesLive (bar, parameters, rate);
    }
}
