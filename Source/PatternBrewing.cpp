/*
 * Rewrites the macros and the step pattern: recipes, rolls, flips, shuffles, recycles and the swap
 * with the stored sound. An operation usually saves the current sound with
 * storePreviousVariation(), works out new values and writes them through setParameterValue().
 * After an edit, the capture state decides what happens to the bar: a preview is refreshed, a
 * complete capture is rendered again, or a new capture is armed. The capture state, the lengths
 * and the request flags are atomics, and the order of their stores matters, because the state is
 * what announces that the rest is ready.
 */
#include "PluginProcessor.h"

#include "BeatRebuild.h"
#include "FactoryRecipes.h"

using namespace brewlinger;

namespace
{
// This is 2^32 divided by the golden ratio. Multiples of it, wrapping at 32 bits, lie far apart,
// so neighbouring recipe numbers get very different seeds.
constexpr std::uint32_t goldenRatioStride = 0x9E3779B9u;
constexpr int minimumRebuildLength = 16;

// ROLL draws each macro from a range narrower than its full span, so every roll stays musical.
struct MacroRange
{
    const char* id;
    float lo, hi;
};

// The output macro is not in the table, so a roll leaves the output level as the user set it.
constexpr std::array<MacroRange, 9> rollMacroRanges { {
    { ParameterIds::percolate, 0.58f, 0.92f },
    { ParameterIds::groove, 0.22f, 0.92f },
    { ParameterIds::space, 0.28f, 0.82f },
    { ParameterIds::echo, 0.35f, 0.88f },
    { ParameterIds::motion, 0.18f, 0.86f },
    { ParameterIds::chaos, 0.04f, 0.48f },
    { ParameterIds::swing, 0.02f, 0.42f },
    { ParameterIds::sensitivity, 0.48f, 0.82f },
    { ParameterIds::mix, 0.52f, 0.78f },
} };

// Effect weights out of 100, in StepEffect order; DRY is the most likely.
constexpr std::array<int, numStepEffects> rollEffectWeights { 23, 8, 7, 5, 10, 11, 12, 10, 8, 6 };

// Floor and span add up to 1, so rolled amounts run from 0.58 to just under 1 and no step is
// rolled close to silent.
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

// Styles below firstFixedReseqStyle are shared out by program number; those from it upwards belong
// to the reseq recipes.
constexpr int numBrewStyles = firstFixedReseqStyle;

StepEffect effectForRoll (int r) noexcept
{
    // Each weight is taken off the roll until it turns negative. A roll of 25 leaves 2 after the
    // first weight of 23, then -6 after the 8, so the second effect is chosen. The weights add up
    // to 100, so rolls of 0 to 99 always end inside the loop.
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
    // This depends on the enum's order: an effect placed after Reverse counts as heavy and so
    // affects the minimum in rollMusicalPattern().
    return (int) effect >= (int) StepEffect::Reverse;
}
} // namespace

//==============================================================================
void BrewlingerAudioProcessor::setCurrentProgram (int index)
{
    if (isValidRecipeIndex (index))
        applyFactoryRecipe (index);
}

void BrewlingerAudioProcessor::applyFactoryRecipe (int index)
{
    if (! isValidRecipeIndex (index))
        return;

    // Must come before anything is changed, since it reads the live parameters. Choosing the
    // current recipe again skips it, so the stored variation is not replaced by an edited copy of
    // the same recipe.
    if (index != currentProgram)
        storePreviousVariation();

    currentProgram = index;
    const auto& recipe = factoryRecipes()[(size_t) index];

    // The loop runs over the recipe's own macros, which are fewer than macroParameterIds, so the
    // output macro at the end of that list keeps its value.
    for (size_t i = 0; i < recipe.macros.size(); ++i)
        setParameterValue (macroParameterIds[i], recipe.macros[i]);

    for (int step = 0; step < numSteps; ++step)
    {
        setParameterValue (stepParameterId (step), (float) recipe.steps[(size_t) step]);
        setParameterValue (amountParameterId (step), 1.0f);
    }

    // The remembered flip belongs to the old steps and must not be undone onto the recipe's
    // pattern.
    flipMemory.valid = false;
    announceNewSound();

    // Hosts swallow the parameter notifications made inside their own program change; this
    // tells them to read every value again.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));

    if (isReseqRecipe (index))
        armReseqRecipe (index - firstReseqRecipe);
}

void BrewlingerAudioProcessor::storePreviousVariation()
{
    // This replaces the whole record, so the two audio fields have to be filled in afterwards.
    previousVariation = readCurrentSound();

    // The audio thread only reads sourceBar while previewing, so copying it needs no hand-over.
    const auto& sourceBar = activeSourceBar();
    // The captured length is limited to the buffer's size, so the copy below cannot run past the
    // source.
    const int audioLength = juce::jmin (sourceBar.getNumSamples(), capturedLength.load (std::memory_order_acquire));
    previousVariation.audioLength = audioLength;
    // Only a playing preview has a bar worth keeping. In other states the old samples may stay in
    // previousSourceBar, but this flag says not to use them.
    previousVariation.hasAudio = getCaptureState() == CaptureState::Previewing && audioLength > 0;

    if (previousVariation.hasAudio)
        for (int channel = 0; channel < 2; ++channel)
            previousSourceBar.copyFrom (channel, 0, sourceBar, channel, 0, audioLength);
}

void BrewlingerAudioProcessor::armReseqRecipe (int reseqRecipe)
{
    const auto r = (std::uint32_t) juce::jlimit (0, numFactoryRecipes - firstReseqRecipe - 1, reseqRecipe);
    reseqRequest.mode = true;
    reseqRequest.style = firstFixedReseqStyle + (int) r;
    // Adding one keeps the first recipe from multiplying the stride by zero. The clock makes the
    // same recipe rebuild differently when it is applied at another moment.
    reseqRequest.seed = ((r + 1u) * goldenRatioStride) ^ juce::Time::getMillisecondCounter() ^ reseqSeedTag;

    restartPreviewRequested.store (true, std::memory_order_release);

    // A bar shorter than 16 samples is not rebuilt; the code below then waits for a fresh capture.
    if (getCaptureState() == CaptureState::Previewing
        && capturedLength.load (std::memory_order_acquire) >= minimumRebuildLength)
    {
        // Rebuild the bar already captured instead of waiting for a new one.
        requestRenderOfCapturedBar();
        return;
    }

    // Buffer, target and length are all prepared before the state becomes WaitingForStep1. Storing
    // the state earlier would let a capture begin with the old target or have its first samples
    // cleared.
    stopCaptureAndPreview();
    captureBuffer.clear();
    captureTarget.store (barLengthForCurrentTempo(), std::memory_order_release);
    capturedLength.store (0, std::memory_order_release);
    previewFile = juce::File();
    captureState.store ((int) CaptureState::WaitingForStep1, std::memory_order_seq_cst);
    // Set after the state, so the capture may begin on the very next sample in step 1.
    forgetLastStepRequested.store (true, std::memory_order_release);
}

void BrewlingerAudioProcessor::forgetRecipeMemory() noexcept
{
    // Only the flags are reset; the arrays and the stored audio stay but are ignored.
    // restorePreviousVariation() then returns false until another sound has been stored.
    flipMemory.valid = false;
    previousVariation.exists = false;
}

void BrewlingerAudioProcessor::announceNewSound() noexcept
{
    requestEngineReset();
    requestFastLevelMatch();
}


//==============================================================================
juce::Random& BrewlingerAudioProcessor::patternRandom() noexcept
{
    // The override lets a caller supply its own generator, for example a seeded one that makes
    // rolls and shuffles repeatable.
    if (patternRandomOverride != nullptr)
        return *patternRandomOverride;

    // Each thread gets its own generator, so calls from different threads share no random state
    // and need no lock.
    thread_local juce::Random messageThreadRandom;
    return messageThreadRandom;
}

// The sound as the pattern operations keep it: plain macro values, truncated steps, amounts.
PreviousVariation BrewlingerAudioProcessor::readCurrentSound() const
{
    // The values are loaded one at a time, so a parameter changed meanwhile can mix old and new
    // values. The audio fields are left to the callers, which know whether a bar is playing.
    PreviousVariation sound;
    for (size_t i = 0; i < macroValues.size(); ++i)
        sound.macros[i] = macroValues[i]->load();
    sound.steps = readStepValues();
    sound.amounts = readAmountValues();
    sound.exists = true;
    return sound;
}

std::array<int, numSteps> BrewlingerAudioProcessor::readStepValues() const
{
    std::array<int, numSteps> steps {};
    for (size_t step = 0; step < steps.size(); ++step)
        steps[step] = (int) stepValues[step]->load();
    return steps;
}

std::array<float, numSteps> BrewlingerAudioProcessor::readAmountValues() const
{
    std::array<float, numSteps> amounts {};
    for (size_t step = 0; step < amounts.size(); ++step)
        amounts[step] = amountValues[step]->load();
    return amounts;
}

void BrewlingerAudioProcessor::writeSteps (const std::array<int, numSteps>& steps)
{
    for (int step = 0; step < numSteps; ++step)
        setParameterValue (stepParameterId (step), (float) steps[(size_t) step]);
}

void BrewlingerAudioProcessor::writeAmounts (const std::array<float, numSteps>& amounts)
{
    for (int step = 0; step < numSteps; ++step)
        setParameterValue (amountParameterId (step), amounts[(size_t) step]);
}

bool BrewlingerAudioProcessor::hasCompleteCapture() const noexcept
{
    const int length = capturedLength.load (std::memory_order_acquire);
    // Both tests are needed: the target tells a full bar from a partial one, and the minimum
    // rejects an empty capture when the target is still zero.
    return length >= minimumRebuildLength && length >= captureTarget.load (std::memory_order_acquire);
}

// Asks the editor's timer to render the bar already captured again, with the current request.
void BrewlingerAudioProcessor::requestRenderOfCapturedBar()
{
    // The state passes through Idle so that the file, the restart flag and the engine reset are in
    // place before Captured is visible again. Even a bar that was already Captured goes this way.
    captureState.store ((int) CaptureState::Idle, std::memory_order_seq_cst);
    previewFile = juce::File();
    restartPreviewRequested.store (true, std::memory_order_release);
    requestEngineReset();
    captureState.store ((int) CaptureState::Captured, std::memory_order_seq_cst);
    waitForAudioBlockInFlight();
}

//==============================================================================
void BrewlingerAudioProcessor::rollMusicalPattern()
{
    // Only parameters change here, plus an engine reset. Unlike a flip or a shuffle, a roll does
    // not call refreshAfterPatternEdit(), so the captured bar and the reseq mode stay as they are.
    storePreviousVariation();
    auto& random = patternRandom();

    // nextFloat() stays below 1, so `hi` itself is not meant to be drawn. A draw of 0.5 for
    // percolate gives 0.58 + 0.34 * 0.5 = 0.75.
    for (const auto& range : rollMacroRanges)
        setParameterValue (range.id, range.lo + (range.hi - range.lo) * random.nextFloat());

    int heavyCount = 0;
    for (int step = 0; step < numSteps; ++step)
    {
        // Each step uses two draws, first the effect and then the amount. Changing that order
        // would change every pattern rolled from a given seed.
        const auto effect = effectForRoll (random.nextInt (100));
        setParameterValue (stepParameterId (step), (float) effect);
        setParameterValue (amountParameterId (step), rollAmountFloor + rollAmountSpan * random.nextFloat());
        heavyCount += isHeavyEffect (effect) ? 1 : 0;
    }

    // With three heavy steps or fewer, the four forced ones guarantee the minimum wherever the
    // others fell. Only their effects are replaced; the rolled amounts stay.
    if (heavyCount < minimumHeavySteps)
        for (const auto& forced : forcedHeavySteps)
            setParameterValue (stepParameterId (forced.stepIndex), (float) forced.effect);

    flipMemory.valid = false;
    requestEngineReset();
}

bool BrewlingerAudioProcessor::refreshAfterPatternEdit()
{
    // Ends the reseq mode set by recyclePattern() or armReseqRecipe(), because the bar should now
    // follow the edited steps.
    reseqRequest.mode = false;

    if (getCaptureState() == CaptureState::Previewing)
    {
        refreshPreviewFile();
        return true;
    }

    // Any other case, including a capture that stopped before its target, starts a new capture,
    // since there is no whole bar to render.
    if (getCaptureState() == CaptureState::Captured && hasCompleteCapture())
        requestRenderOfCapturedBar();
    else
        armCapture();

    return true;
}

bool BrewlingerAudioProcessor::flipPattern()
{
    // The buffer has no samples, so nothing could be captured or rendered. Leaving here keeps the
    // parameters and the stored variation untouched.
    if (captureBuffer.getNumSamples() == 0)
        return false;

    storePreviousVariation();
    const auto current = readStepValues();
    std::array<int, numSteps> flipped {};

    // A second flip brings back the exact steps from before the first, provided the pattern is
    // still what that flip wrote. If even one step was edited since, the comparison fails and the
    // edited pattern is flipped afresh.
    if (flipMemory.valid && current == flipMemory.flipped)
    {
        flipped = flipMemory.unflipped;
        flipMemory.valid = false;
    }
    else
    {
        for (size_t step = 0; step < flipped.size(); ++step)
            flipped[step] = flipOpposite[(size_t) juce::jlimit (0, numStepEffects - 1, current[step])];
        // Both patterns are kept: the flipped one to recognise an unedited pattern and the
        // original to return to. Amounts are not part of a flip.
        flipMemory = { current, flipped, true };
    }

    writeSteps (flipped);
    requestEngineReset();
    return refreshAfterPatternEdit();
}

bool BrewlingerAudioProcessor::shufflePattern()
{
    if (captureBuffer.getNumSamples() == 0)
        return false;

    storePreviousVariation();
    const auto original = readStepValues();
    auto steps = original;
    auto amounts = readAmountValues();
    auto& random = patternRandom();

    // A Fisher-Yates shuffle: each position swaps with one at or below it, itself included, so
    // every order is equally likely. Effect and amount move together, so a step keeps its
    // strength.
    for (int k = numSteps - 1; k >= 1; --k)
    {
        const auto j = (size_t) random.nextInt (k + 1);
        std::swap (steps[(size_t) k], steps[j]);
        std::swap (amounts[(size_t) k], amounts[j]);
    }

    // An unchanged order (certain when every step has the same effect) still moves something.
    if (steps == original)
    {
        // Rotating left by one moves step 2 to step 1 and step 1 to the end. When all the effects
        // are equal, only the amounts can make a difference.
        std::rotate (steps.begin(), steps.begin() + 1, steps.end());
        std::rotate (amounts.begin(), amounts.begin() + 1, amounts.end());
    }

    writeSteps (steps);
    writeAmounts (amounts);
    flipMemory.valid = false;
    requestEngineReset();
    return refreshAfterPatternEdit();
}

bool BrewlingerAudioProcessor::restorePreviousVariation()
{
    const auto state = getCaptureState();
    // While a capture is pending, running or waiting to be rendered, a swap would mix the stored
    // sound with a bar that is not finished, so the call is refused.
    if (! previousVariation.exists || state == CaptureState::WaitingForStep1
        || state == CaptureState::Capturing || state == CaptureState::Captured)
        return false;

    exchangeWithPreviousVariation();
    flipMemory.valid = false;
    requestEngineReset();

    // Handled here because refreshAfterPatternEdit() would also switch the reseq mode off. The
    // exchange has already put the stored bar in place, so only the preview file needs renewing.
    if (getCaptureState() == CaptureState::Previewing)
    {
        refreshPreviewFile();
        return true;
    }
    return refreshAfterPatternEdit();
}

// PREVIOUS swaps the current sound, and while previewing its bar, with the stored variation.
void BrewlingerAudioProcessor::exchangeWithPreviousVariation()
{
    // Read before the loops below overwrite the parameters. It becomes the stored variation at the
    // end, so pressing PREVIOUS twice returns to the starting sound.
    auto current = readCurrentSound();

    const auto stored = previousVariation;
    for (size_t i = 0; i < macroParameterIds.size(); ++i)
        setParameterValue (macroParameterIds[i], stored.macros[i]);
    for (int step = 0; step < numSteps; ++step)
    {
        setParameterValue (stepParameterId (step), (float) stored.steps[(size_t) step]);
        setParameterValue (amountParameterId (step), stored.amounts[(size_t) step]);
    }

    // Without a preview there is no playing bar to exchange, so the swap ends with the parameters.
    if (getCaptureState() != CaptureState::Previewing)
    {
        previousVariation = current;
        return;
    }

    // The new bar goes into the spare buffer and is published whole; the bar that was playing
    // then becomes the stored one.
    auto& playing = activeSourceBar();
    // `playing` is bound before the spare buffer is published, so it still names the old bar when
    // that is copied away further down. Its length must be read now too, before capturedLength is
    // replaced.
    const int playingLength = juce::jmin (playing.getNumSamples(), capturedLength.load (std::memory_order_acquire));
    auto& next = spareSourceBar();
    next.clear();

    int length = 0;
    if (stored.hasAudio)
    {
        length = juce::jmin (next.getNumSamples(), stored.audioLength);
        for (int channel = 0; channel < 2; ++channel)
            next.copyFrom (channel, 0, previousSourceBar, channel, 0, length);
    }
    else
    {
        // The variation was stored without audio, so the bar is made again from the raw capture
        // and levelled here.
        length = juce::jmin (captureBuffer.getNumSamples(), capturedLength.load (std::memory_order_acquire));
        for (int channel = 0; channel < 2; ++channel)
            next.copyFrom (channel, 0, captureBuffer, channel, 0, length);
        normaliseLoop (next, length);
    }

    capturedLength.exchange (length, std::memory_order_acq_rel);
    publishSpareSourceBar (length);

    // previousSourceBar is read above and written below, so this copy must wait until the stored
    // bar is safely in `next`. Copying earlier would lose the bar being restored.
    current.hasAudio = playingLength > 0;
    current.audioLength = current.hasAudio ? playingLength : 0;
    for (int channel = 0; channel < 2 && current.hasAudio; ++channel)
        previousSourceBar.copyFrom (channel, 0, playing, channel, 0, playingLength);
    previousVariation = current;
}

bool BrewlingerAudioProcessor::recyclePattern()
{
    if (captureBuffer.getNumSamples() == 0)
        return false;

    storePreviousVariation();
    reseqRequest.mode = true;
    reseqRequest.seed = (std::uint32_t) patternRandom().nextInt() ^ goldenRatioStride;
    // Chosen before the render request below, which moves the state away from Previewing; asked
    // later, chooseRecycleStyle() would no longer vary the style.
    reseqRequest.style = chooseRecycleStyle();

    const auto state = getCaptureState();
    if (state == CaptureState::Previewing || (state == CaptureState::Captured && hasCompleteCapture()))
        requestRenderOfCapturedBar();
    else
        armCapture();

    return true;
}

int BrewlingerAudioProcessor::chooseRecycleStyle()
{
    // The same offset and limit as in armReseqRecipe(), so recycling a reseq recipe keeps its
    // fixed style and only the seed changes.
    if (currentProgram >= firstReseqRecipe)
        return juce::jmin (currentProgram - firstReseqRecipe, numFactoryRecipes - firstReseqRecipe - 1) + firstFixedReseqStyle;

    // The offset added while previewing is between 1 and numBrewStyles - 1, so the result cannot
    // wrap round to the same style. If there were five styles, style 3 with a draw of 2 would give
    // (3 + 2 + 1) % 5 = 1.
    int style = currentProgram % numBrewStyles;
    // While a preview plays, a new recycle should sound different from the program's own style.
    if (getCaptureState() == CaptureState::Previewing)
        style = (style + patternRandom().nextInt (numBrewStyles - 1) + 1) % numBrewStyles;
    return style;
}
