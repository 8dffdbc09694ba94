// The engine with its own maths against the engine with the C library's, on a recorded drum
// loop. Apart from the other engine tests because reading the recorded kit takes JUCE, which a
// build of the engine alone (make clang) does not have.

#include "EngineTestSupport.h"
#include "RecordedDrumLoop.h"
#include "ReferenceEffectEngine.h"

#include "Brewing/FactoryRecipes.h"
#include "Engine/EffectEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brewlinger::testing
{
namespace
{

// Against the C library's functions, on real drum loops and every recipe, the engine stays
// within 1e-6 of how it sounded with them.
TEST (OwnFunctions, EngineSoundsAsWithTheCLibraryOnEveryRecipe)
{
    ASSERT_TRUE (recordedKitIsInstalled()) << "run scripts/install-deps.sh";
    constexpr double rate = 48000.0;
    const auto loop = makeRecordedDrumLoop (rate, 120.0, 2);

    float largest = 0.0f;
    for (int index = 0; index < numFactoryRecipes; ++index)
    {
        const auto& recipe = factoryRecipes()[(std::size_t) index];
        auto p = parametersWithSteps (recipe.steps, recipe.macros);
        p.output = index % 2 == 0 ? 0.0f : -3.0f;
        const auto sound = [&p] (std::size_t) { return p; };

        EffectEngine engine;
        CLibraryEffectEngine before;
        engine.prepare (rate);
        before.prepare (rate);
        const auto own = processInBlocks (engine, loop, 512, sound);
        const auto library = processInBlocks (before, loop, 512, sound);

        for (std::size_t i = 0; i < loop.size(); ++i)
            largest = std::max ({ largest, std::abs (own.left[i] - library.left[i]), std::abs (own.right[i] - library.right[i]) });
    }

    std::printf ("largest difference from the C library's functions over %d recipes: %g\n", numFactoryRecipes, (double) largest);
    EXPECT_LT (largest, 1.0e-6f);
}

} // namespace
} // namespace brewlinger::testing
