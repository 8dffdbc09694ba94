#pragma once

#include "Brewing/PatternMemory.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace brewlinger
{

// Changes the step pattern and the macros: factory recipes, ROLL, SHUFFLE, FLIP, the one-slot
// previous variation and the choice of how the next render rebuilds the bar. It knows nothing
// of capture or audio; the bar that goes with the previous variation is the loop recorder's.
//
// Thread contract: message thread only, except getCurrentProgram(), which any thread may call.
class PatternBrewer
{
public:
    explicit PatternBrewer (PatternParameters& store) noexcept : parameters (store) {}

    // Recipes.
    int getCurrentProgram() const noexcept { return currentProgram.load (std::memory_order_acquire); }
    void applyRecipe (int index);
    // A restored session names the recipe its values came from, without brewing it again.
    void restoreProgram (int index) noexcept;
    void requestRebuildForRecipe (int reseqRecipe);

    // The previous variation: the current sound, with the length of the bar kept beside it
    // (0 when none was).
    void rememberSound (int audioLength);
    bool hasPrevious() const noexcept { return previousVariation.exists; }
    // Writes the stored sound and returns the one it replaced, for keepAsPrevious.
    PreviousVariation exchangeWithPrevious();
    void keepAsPrevious (const PreviousVariation& sound) noexcept { previousVariation = sound; }
    // After a state or preset load nothing before it can be restored or flipped back.
    void forgetMemory() noexcept;

    // Brews.
    void roll();
    void flip();
    void shuffle();

    // The next render rebuilds with a new seed and a style that suits the program (and, while
    // a preview plays, differs from the program's own).
    void requestRecycle (bool previewing);
    // A pattern edit plays the bar as captured.
    void requestPlainCopy() noexcept { reseqRequest.mode = false; }

    const ReseqRequest& getReseqRequest() const noexcept { return reseqRequest; }
    void setReseqRequest (const ReseqRequest& request) noexcept { reseqRequest = request; }
    const PreviousVariation& getPreviousVariation() const noexcept { return previousVariation; }
    const FlipMemory& getFlipMemory() const noexcept { return flipMemory; }

    // The generator behind ROLL, SHUFFLE and RECYCLE: the message thread's own unless a caller
    // (a test) supplies one. The brewer does not own it.
    void setRandom (juce::Random* generator) noexcept { randomOverride = generator; }

    // Mixed into every ReSeq recipe's seed with the millisecond counter.
    static constexpr std::uint32_t reseqSeedTag = 0x4252574C;

private:
    juce::Random& random() noexcept;
    int chooseRecycleStyle (bool previewing);
    void writeSound (const PatternSound& sound);
    void writeSteps (const std::array<int, numSteps>& steps);
    void writeAmounts (const std::array<float, numSteps>& amounts);

    PatternParameters& parameters;
    std::atomic<int> currentProgram { 0 };
    PreviousVariation previousVariation;
    FlipMemory flipMemory;
    ReseqRequest reseqRequest;
    juce::Random* randomOverride = nullptr;
};

} // namespace brewlinger
