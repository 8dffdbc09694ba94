#include "PluginProcessor.h"

#include "FactoryRecipes.h"

using namespace brewlinger;

namespace
{
constexpr std::uint32_t goldenRatioStride = 0x9E3779B9u;
constexpr int minimumRebuildLength = 16;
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

    if (index != currentProgram)
        storePreviousVariation();

    currentProgram = index;
    const auto& recipe = factoryRecipes()[(size_t) index];

    for (size_t i = 0; i < recipe.macros.size(); ++i)
        setParameterValue (macroParameterIds[i], recipe.macros[i]);

    for (int step = 0; step < numSteps; ++step)
    {
        setParameterValue (stepParameterId (step), (float) recipe.steps[(size_t) step]);
        setParameterValue (amountParameterId (step), 1.0f);
    }

    flipMemory.valid = false;
    announceNewSound();

    if (isReseqRecipe (index))
        armReseqRecipe (index - firstReseqRecipe);
}

void BrewlingerAudioProcessor::storePreviousVariation()
{
    auto& tree = parameters;
    for (size_t i = 0; i < macroParameterIds.size(); ++i)
        previousVariation.macros[i] = tree.getRawParameterValue (macroParameterIds[i])->load();

    for (int step = 0; step < numSteps; ++step)
    {
        previousVariation.steps[(size_t) step] = (int) tree.getRawParameterValue (stepParameterId (step))->load();
        previousVariation.amounts[(size_t) step] = tree.getRawParameterValue (amountParameterId (step))->load();
    }

    // The audio thread only reads sourceBar while previewing, so copying it needs no hand-over.
    const int audioLength = juce::jmin (sourceBar.getNumSamples(), capturedLength.load (std::memory_order_acquire));
    previousVariation.audioLength = audioLength;
    previousVariation.hasAudio = getCaptureState() == CaptureState::Previewing && audioLength > 0;

    if (previousVariation.hasAudio)
        for (int channel = 0; channel < 2; ++channel)
            previousSourceBar.copyFrom (channel, 0, sourceBar, channel, 0, audioLength);

    previousVariation.exists = true;
}

void BrewlingerAudioProcessor::armReseqRecipe (int reseqRecipe)
{
    const auto r = (std::uint32_t) juce::jlimit (0, numFactoryRecipes - firstReseqRecipe - 1, reseqRecipe);
    reseqRequest.mode = true;
    reseqRequest.style = firstFixedStyle + (int) r;
    reseqRequest.seed = ((r + 1u) * goldenRatioStride) ^ juce::Time::getMillisecondCounter() ^ reseqSeedTag;

    restartPreviewRequested.store (true, std::memory_order_release);

    if (getCaptureState() == CaptureState::Previewing
        && capturedLength.load (std::memory_order_acquire) >= minimumRebuildLength)
    {
        // Rebuild the bar already captured: the next render replaces sourceBar, so the audio
        // thread must be done reading it first.
        previewFile = juce::File();
        captureState.store ((int) CaptureState::Captured, std::memory_order_seq_cst);
        waitForAudioBlockInFlight();
        return;
    }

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
    flipMemory.valid = false;
    previousVariation.exists = false;
}

void BrewlingerAudioProcessor::announceNewSound() noexcept
{
    requestEngineReset();
    requestFastLevelMatch();
}

//==============================================================================
// The pattern operations arrive with the brewing work; until then they refuse.
bool BrewlingerAudioProcessor::rollMusicalPattern() { return false; }
bool BrewlingerAudioProcessor::shufflePattern() { return false; }
bool BrewlingerAudioProcessor::flipPattern() { return false; }
bool BrewlingerAudioProcessor::restorePreviousVariation() { return false; }
bool BrewlingerAudioProcessor::recyclePattern() { return false; }
