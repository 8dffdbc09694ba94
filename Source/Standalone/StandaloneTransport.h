#pragma once

#include <atomic>

namespace brewlinger
{

// The app's own transport, for when no host drives the clock: a tempo, a play state and the
// song position they move, in quarter notes from the start of bar 1. Bars are four beats long.
// Play always starts at bar 1, so pressing play lands a hit on step 1; stop keeps the position.
//
// Thread contract: setTempo, setPlaying and the getters from any thread (the message thread sets,
// the audio thread may stop the transport when another clock takes over); advance only on the
// audio thread. Atomics only: no locks, no allocation. A rewind from play and the audio thread's
// advance meet through one compare-and-swap on the position.
class StandaloneTransport
{
public:
    static constexpr double minTempo = 30.0;
    static constexpr double maxTempo = 300.0;
    static constexpr double defaultTempo = 120.0;
    static constexpr int beatsPerBar = 4;

    // Tempi outside 30 to 300 beats per minute are brought inside; anything not finite is ignored.
    void setTempo (double beatsPerMinute) noexcept;
    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }

    void setPlaying (bool shouldPlay) noexcept;
    bool isPlaying() const noexcept { return playing.load (std::memory_order_acquire); }

    // The song position of the block about to play.
    double getPpqPosition() const noexcept { return ppq.load (std::memory_order_acquire); }
    static double lastBarStart (double ppqPosition) noexcept;

    // Moves the position on by one played block, at the current tempo, while playing.
    void advance (int numSamples, double sampleRate) noexcept;

private:
    std::atomic<double> tempo { defaultTempo };
    std::atomic<bool> playing { false };
    std::atomic<double> ppq { 0.0 };
};

} // namespace brewlinger
