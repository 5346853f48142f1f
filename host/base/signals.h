// SIGHUP, SIGTERM, SIGINT and SIGQUIT end the program as a lost carrier,
// through the exit chain; SIGPIPE and SIGXFSZ never kill it.
#pragma once

namespace host {

// SIGINT and SIGQUIT that the host has ignored (as shells do for the jobs
// they start in the background) stay ignored.
void InstallSignals();

// A hang-up signal has come.
bool HangupPending();

// Ends the program with exit code 1 (lost carrier) when a hang-up signal has
// come and the program is not already ending.
void CheckHangup();

namespace detail {
// The read end of the pipe a hang-up signal writes to, for the wait's poll;
// -1 before InstallSignals.
int SignalPollFd();
// The signal ends the program through the exit chain (InstallSignals has
// taken it), not by its own fatal course.
bool EndsThroughTheChain(int sig);
} // namespace detail

} // namespace host
