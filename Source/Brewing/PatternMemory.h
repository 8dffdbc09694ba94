#pragma once

#include "Engine/EngineParameters.h"

#include <array>
#include <cstdint>

namespace brewlinger
{

// Every value the pattern operations read and write: the ten macros in host order, the sixteen
// step effects and their amounts.
struct PatternSound
{
    std::array<float, 10> macros {};
    std::array<int, numSteps> steps {};
    std::array<float, numSteps> amounts {};
};

// The brewer's narrow view of the parameters: it reads the whole sound and writes it back one
// value at a time, each write a host-visible change gesture.
class PatternParameters
{
public:
    virtual ~PatternParameters() = default;

    virtual PatternSound readSound() const = 0;
    virtual void writeMacro (int macroIndex, float plainValue) = 0;
    virtual void writeStep (int stepIndex, int effect) = 0;
    virtual void writeAmount (int stepIndex, float amount) = 0;
};

// The sound before the last pattern change: one slot, not a history. The bar that went with
// it lives in the loop recorder's previous bar.
struct PreviousVariation : PatternSound
{
    bool exists = false;
    bool hasAudio = false;
    int audioLength = 0;
};

// The last flip, so that a second FLIP on an untouched result puts the effects back.
struct FlipMemory
{
    std::array<int, numSteps> unflipped {};
    std::array<int, numSteps> flipped {};
    bool valid = false;
};

// What the next render should do with the captured bar.
struct ReseqRequest
{
    bool mode = true;
    int style = 0;
    std::uint32_t seed = 0;
};

} // namespace brewlinger
