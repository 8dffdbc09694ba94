#include "Standalone/StandaloneTransport.h"

#include <algorithm>
#include <cmath>

namespace brewlinger
{

void StandaloneTransport::setTempo (double beatsPerMinute) noexcept
{
    if (std::isfinite (beatsPerMinute))
        tempo.store (std::clamp (beatsPerMinute, minTempo, maxTempo), std::memory_order_relaxed);
}

void StandaloneTransport::setPlaying (bool shouldPlay) noexcept
{
    // The position is rewound before the play flag is raised, so the first playing block already
    // reads bar 1.
    if (shouldPlay && ! playing.load (std::memory_order_acquire))
        ppq.store (0.0, std::memory_order_release);
    playing.store (shouldPlay, std::memory_order_release);
}

double StandaloneTransport::lastBarStart (double ppqPosition) noexcept
{
    return std::floor (ppqPosition / beatsPerBar) * beatsPerBar;
}

void StandaloneTransport::advance (int numSamples, double sampleRate) noexcept
{
    if (! isPlaying() || numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    // A rewind that lands while this block is counted wins: the block's beats are dropped.
    const auto beats = (double) numSamples / sampleRate * getTempo() / 60.0;
    auto before = ppq.load (std::memory_order_acquire);
    ppq.compare_exchange_strong (before, before + beats, std::memory_order_acq_rel);
}

} // namespace brewlinger
