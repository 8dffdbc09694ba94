/*
 * Averages a small ring of recent tap intervals into a tempo held within the transport's limits.
 */
#include "Standalone/TapTempo.h"

#include "Standalone/StandaloneTransport.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace brewlinger
{

std::optional<double> TapTempo::tap (double timeSeconds)
{
    const auto previous = std::exchange (lastTap, timeSeconds);
    const auto interval = previous.has_value() ? timeSeconds - *previous : 0.0;
    if (! previous.has_value() || interval <= 0.0 || interval > longestIntervalSeconds)
    {
        // This tap stays in lastTap, so the next one in time already gives a tempo. Zeroing next
        // keeps the filled slots at the front, where the sum reads them.
        count = 0;
        next = 0;
        return std::nullopt;
    }

    intervals[(size_t) next] = interval;
    next = (next + 1) % intervalsAveraged;
    count = std::min (count + 1, intervalsAveraged);

    const auto mean = std::accumulate (intervals.begin(), intervals.begin() + count, 0.0) / count;
    return std::clamp (60.0 / mean, StandaloneTransport::minTempo, StandaloneTransport::maxTempo);
}

} // namespace brewlinger
