#pragma once

#include <array>
#include <optional>

namespace brewlinger
{

// Turns taps on a button into a tempo: the mean of the last few intervals between taps. A pause
// longer than the slowest tempo's beat starts a new count, so an old tap never drags a new
// tempo; the result is kept inside the transport's 30 to 300 beats per minute.
//
// Thread contract: message thread only (plain data).
class TapTempo
{
public:
    static constexpr int intervalsAveraged = 4;
    static constexpr double longestIntervalSeconds = 2.0;

    // A tap at this time in seconds; the tempo the taps so far give, once there are two.
    std::optional<double> tap (double timeSeconds);

private:
    std::array<double, intervalsAveraged> intervals {};
    int count = 0;
    int next = 0;
    std::optional<double> lastTap;
};

} // namespace brewlinger
