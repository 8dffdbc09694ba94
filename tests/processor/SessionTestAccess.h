#pragma once

#include "Session/BrewSession.h"

namespace brewlinger
{
// The session's test window onto its render hand-shake (declared a friend by the session).
struct SessionTestAccess
{
    static bool& renderAttempted (BrewSession& session) { return session.renderAttempted; }
    static bool isWatching (BrewSession& session) { return session.isTimerRunning(); }
};
} // namespace brewlinger
