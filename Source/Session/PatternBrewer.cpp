/*
 * Turns each command into writes to the parameter store: a recipe, a roll or the stored variation
 * replaces macros, steps and amounts, while flip and shuffle first read the sound back and rework
 * its steps. The members hold what lies outside the store, such as the program index, the last
 * flip and the request for the next rebuild. A remembered flip is usable only while the pattern
 * still equals its result, so every other operation here that writes steps drops it. The two
 * request methods write no parameter.
 */
#include "Session/PatternBrewer.h"

#include "Brewing/BeatRebuild.h"
#include "Brewing/FactoryRecipes.h"

#include <algorithm>

namespace brewlinger
{

namespace
{
// Being odd, it gives a different 32-bit product for each different multiplier, so no two recipes
// share this part of their seed.
constexpr std::uint32_t goldenRatioStride = 0x9E3779B9u;

// ROLL draws each macro from a range narrower than its full span, so every roll stays musical.
// In host order from percolate to mix; output is left alone.
struct MacroRange
{
    float lo, hi;
};

constexpr std::array<MacroRange, 9> rollMacroRanges { {
    { 0.58f, 0.92f }, // percolate
    { 0.22f, 0.92f }, // groove
    { 0.28f, 0.82f }, // space
    { 0.35f, 0.88f }, // echo
    { 0.18f, 0.86f }, // motion
    { 0.04f, 0.48f }, // chaos
    { 0.02f, 0.42f }, // swing
    { 0.48f, 0.82f }, // sensitivity
    { 0.52f, 0.78f }, // mix
} };

// Effect weights out of 100, in StepEffect order; DRY is the most likely.
constexpr std::array<int, numStepEffects> rollEffectWeights { 23, 8, 7, 5, 10, 11, 12, 10, 8, 6 };

constexpr float rollAmountFloor = 0.58f;
constexpr float rollAmountSpan = 0.42f;
constexpr int minimumHeavySteps = 4;

// A tame roll gets these characteristic effects on the second sixteenth of each beat.
struct ForcedStep
{
    int stepIndex;
    StepEffect effect;
};

constexpr std::array<ForcedStep, 4> forcedHeavySteps { {
    { 1, StepEffect::Stutter },
    { 5, StepEffect::Crush },
    { 9, StepEffect::Filter },
    { 13, StepEffect::Gate },
} };

// FLIP's musical opposites, in StepEffect order; the mapping is its own inverse.
constexpr std::array<int, numStepEffects> flipOpposite { 3, 9, 7, 0, 8, 6, 5, 2, 4, 1 };

constexpr int numBrewStyles = firstFixedReseqStyle;
constexpr int numReseqRecipes = numFactoryRecipes - firstReseqRecipe;

// Subtracts the weights from r in turn until it goes negative. For r = 35 the remainders are 12, 4
// and -3, so effect 2 is chosen, as it is for every r from 31 to 37. The weights add up to 100, so
// any r from 0 to 99 ends inside the loop.
StepEffect effectForRoll (int r) noexcept
{
    for (int effect = 0; effect < numStepEffects; ++effect)
    {
        r -= rollEffectWeights[(size_t) effect];
        if (r < 0)
            return (StepEffect) effect;
    }
    return StepEffect::Gate;
}

bool isHeavyEffect (StepEffect effect) noexcept
{
    // Rests on the order of StepEffect: moving an entry across Reverse changes what a roll counts
    // as heavy.
    return (int) effect >= (int) StepEffect::Reverse;
}
} // namespace

//==============================================================================
void PatternBrewer::applyRecipe (int index)
{
    if (! isValidRecipeIndex (index))
        return;

    currentProgram.store (index, std::memory_order_release);
    const auto& recipe = factoryRecipes()[(size_t) index];

    for (size_t i = 0; i < recipe.macros.size(); ++i)
        parameters.writeMacro ((int) i, recipe.macros[i]);

    for (int step = 0; step < numSteps; ++step)
    {
        parameters.writeStep (step, recipe.steps[(size_t) step]);
        // Without this, amounts left by an earlier roll or shuffle would stay under the recipe's
        // steps.
        parameters.writeAmount (step, 1.0f);
    }

    flipMemory.valid = false;
}

void PatternBrewer::restoreProgram (int index) noexcept
{
    if (isValidRecipeIndex (index))
        currentProgram.store (index, std::memory_order_release);
}

void PatternBrewer::requestRebuildForRecipe (int reseqRecipe)
{
    // The clamp keeps the style among the fixed ones and r non-negative before it turns unsigned.
    // Adding 1 in the seed keeps recipe 0 from reducing the product to zero.
    const auto r = (std::uint32_t) juce::jlimit (0, numReseqRecipes - 1, reseqRecipe);
    reseqRequest.mode = true;
    reseqRequest.style = firstFixedReseqStyle + (int) r;
    reseqRequest.seed = ((r + 1u) * goldenRatioStride) ^ juce::Time::getMillisecondCounter() ^ reseqSeedTag;
}

//==============================================================================
void PatternBrewer::rememberSound (int audioLength)
{
    previousVariation.PatternSound::operator= (parameters.readSound());
    previousVariation.exists = true;
    previousVariation.hasAudio = audioLength > 0;
    previousVariation.audioLength = juce::jmax (0, audioLength);
}

// Reads the current sound before overwriting it. The stored variation itself stays as it was, so
// the caller completes the swap by handing the result to keepAsPrevious. Nothing here checks that
// a variation exists; that is for the caller, through hasPrevious.
PreviousVariation PatternBrewer::exchangeWithPrevious()
{
    PreviousVariation current;
    current.PatternSound::operator= (parameters.readSound());
    current.exists = true;

    writeSound (previousVariation);
    flipMemory.valid = false;
    return current;
}

void PatternBrewer::forgetMemory() noexcept
{
    flipMemory.valid = false;
    previousVariation.exists = false;
}

//==============================================================================
juce::Random& PatternBrewer::random() noexcept
{
    if (randomOverride != nullptr)
        return *randomOverride;

    thread_local juce::Random messageThreadRandom;
    return messageThreadRandom;
}

void PatternBrewer::roll()
{
    auto& generator = random();

    for (size_t i = 0; i < rollMacroRanges.size(); ++i)
    {
        const auto& range = rollMacroRanges[i];
        parameters.writeMacro ((int) i, range.lo + (range.hi - range.lo) * generator.nextFloat());
    }

    int heavyCount = 0;
    for (int step = 0; step < numSteps; ++step)
    {
        const auto effect = effectForRoll (generator.nextInt (100));
        parameters.writeStep (step, (int) effect);
        parameters.writeAmount (step, rollAmountFloor + rollAmountSpan * generator.nextFloat());
        heavyCount += isHeavyEffect (effect) ? 1 : 0;
    }

    // With three or fewer heavy steps all four forced ones are written, whatever the roll put
    // there; only the effect changes, the drawn amount stays.
    if (heavyCount < minimumHeavySteps)
        for (const auto& forced : forcedHeavySteps)
            parameters.writeStep (forced.stepIndex, (int) forced.effect);

    flipMemory.valid = false;
}

void PatternBrewer::flip()
{
    const auto current = parameters.readSound().steps;
    std::array<int, numSteps> flipped {};

    // A second FLIP in a row returns the remembered steps. If an edit in between left a different
    // pattern, the comparison fails and that pattern is mapped afresh, so the edit is not lost.
    if (flipMemory.valid && current == flipMemory.flipped)
    {
        flipped = flipMemory.unflipped;
        flipMemory.valid = false;
    }
    else
    {
        for (size_t step = 0; step < flipped.size(); ++step)
            flipped[step] = flipOpposite[(size_t) juce::jlimit (0, numStepEffects - 1, current[step])];
        flipMemory = { current, flipped, true };
    }

    writeSteps (flipped);
}

void PatternBrewer::shuffle()
{
    const auto sound = parameters.readSound();
    auto steps = sound.steps;
    auto amounts = sound.amounts;
    auto& generator = random();

    // A Fisher-Yates shuffle: j lies in 0 to k, k included, so an entry may stay put. One j serves
    // both arrays, which keeps each amount with its effect.
    for (int k = numSteps - 1; k >= 1; --k)
    {
        const auto j = (size_t) generator.nextInt (k + 1);
        std::swap (steps[(size_t) k], steps[j]);
        std::swap (amounts[(size_t) k], amounts[j]);
    }

    // An unchanged order (certain when every step has the same effect) still moves something.
    if (steps == sound.steps)
    {
        std::rotate (steps.begin(), steps.begin() + 1, steps.end());
        std::rotate (amounts.begin(), amounts.begin() + 1, amounts.end());
    }

    writeSteps (steps);
    writeAmounts (amounts);
    flipMemory.valid = false;
}

//==============================================================================
void PatternBrewer::requestRecycle (bool previewing)
{
    reseqRequest.mode = true;
    // Drawn before the style; swapping the two would change what a given generator sequence
    // produces.
    reseqRequest.seed = (std::uint32_t) random().nextInt() ^ goldenRatioStride;
    reseqRequest.style = chooseRecycleStyle (previewing);
}

int PatternBrewer::chooseRecycleStyle (bool previewing)
{
    const int program = getCurrentProgram();
    // A ReSeq program keeps its own fixed style, whether or not a preview plays.
    if (program >= firstReseqRecipe)
        return juce::jmin (program - firstReseqRecipe, numReseqRecipes - 1) + firstFixedReseqStyle;

    // Programs before the ReSeq ones cycle through the brew styles. While previewing, the shift is
    // 1 to numBrewStyles - 1, never a full turn: with four styles and an own style of 3, draws of
    // 0, 1 and 2 would give styles 0, 1 and 2.
    int style = program % numBrewStyles;
    // While a preview plays, a new recycle should sound different from the program's own style.
    if (previewing)
        style = (style + random().nextInt (numBrewStyles - 1) + 1) % numBrewStyles;
    return style;
}

//==============================================================================
void PatternBrewer::writeSound (const PatternSound& sound)
{
    // Leaves flipMemory alone; the caller drops it.
    for (size_t i = 0; i < sound.macros.size(); ++i)
        parameters.writeMacro ((int) i, sound.macros[i]);
    for (int step = 0; step < numSteps; ++step)
    {
        parameters.writeStep (step, sound.steps[(size_t) step]);
        parameters.writeAmount (step, sound.amounts[(size_t) step]);
    }
}

void PatternBrewer::writeSteps (const std::array<int, numSteps>& steps)
{
    for (int step = 0; step < numSteps; ++step)
        parameters.writeStep (step, steps[(size_t) step]);
}

void PatternBrewer::writeAmounts (const std::array<float, numSteps>& amounts)
{
    for (int step = 0; step < numSteps; ++step)
        parameters.writeAmount (step, amounts[(size_t) step]);
}

} // namespace brewlinger
