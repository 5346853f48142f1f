// What each host part contributes to the one poll of WaitForEvents.
// Internal to the host layer.
#pragma once

#include <poll.h>

namespace host::detail {

// Fills `p` for the bound line; false when there is nothing to poll.
// Pending output always asks for POLLOUT, so it drains during every wait.
bool LinePollSetup(pollfd& p, bool wantInput);
void LinePollDone(const pollfd& p);

bool KeyboardPollSetup(pollfd& p);
void KeyboardPollDone(const pollfd& p);

// The signal pipe's read end.
int SignalPollFd();

// Releases the line and restores its terminal modes (at exit).
void LineRelease();
void KeyboardRelease();
void ConsoleRelease();

} // namespace host::detail
