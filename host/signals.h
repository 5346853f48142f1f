// SIGHUP and SIGTERM end the program as a lost carrier; SIGPIPE never kills it.
#pragma once

namespace host {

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
} // namespace detail

} // namespace host
