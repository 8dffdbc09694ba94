#pragma once

#include "Engine/EngineParameters.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace brewlinger
{

// Which steps have fired their effect, handed from the audio thread to the window: one counter
// per step, copied from the engine's own after every block. A view compares a step's count with
// the one it saw last and lights the step when it moved; two fires within one look show as one.
//
// Thread contract: publish() on the audio thread only; getFireCount() from any thread. Relaxed
// atomics suffice: each counter stands alone and a light may show a block late, never wrongly.
class StepLights
{
public:
    void publish (const std::array<std::uint32_t, numSteps>& fireCounts) noexcept
    {
        for (std::size_t i = 0; i < fireCounts.size(); ++i)
            counts[i].store (fireCounts[i], std::memory_order_relaxed);
    }

    std::uint32_t getFireCount (int step) const noexcept
    {
        return counts[(std::size_t) step].load (std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::uint32_t>, numSteps> counts {};
};

} // namespace brewlinger
