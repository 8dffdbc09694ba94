#pragma once

// Ctrl-C, a closed terminal or a polite kill (SIGINT, SIGHUP, SIGTERM) stops a render at the next
// block: the run unwinds as a failure would, so the temporary output and the ReCycle preview are
// removed, and the process then ends with the signal, as the shell expects. A second signal of
// the same kind ends it at once. What an uncatchable kill leaves behind is removed by the next
// run writing the same output (see WavOutput).
//
// Thread contract: install once from the main thread before rendering; the checks are lock-free
// and may run on any worker.

namespace brewlinger::cli
{

void watchForInterruption();

// The signal that asked the run to stop, or 0.
int interruptingSignal() noexcept;

// The message a render fails with when interrupted.
inline constexpr const char* interruptedMessage = "interrupted";

// Ends the process with the signal, after the run has unwound.
[[noreturn]] void endWithSignal (int signal);

} // namespace brewlinger::cli
