#pragma once

#include "Engine/EngineTables.h"

#include <cstdint>

namespace brewlinger
{

// 32-bit xorshift (13, 17, 5): cheap, allocation-free and identical on every platform,
// so a render repeats exactly for the same history of onsets.
class XorShiftRandom
{
public:
    // A value in [0, 1]; the conversion to float may round the largest states up to exactly 1.
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (state) * 0x1p-32f;
    }

    std::uint32_t getState() const noexcept { return state; }

private:
    std::uint32_t state = randomSeed;
};

} // namespace brewlinger
