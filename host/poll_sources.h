// What each host part contributes to the one poll of WaitForEvents.
// Internal to the host layer.
#pragma once

#include <poll.h>

namespace host::detail {

// The most entries the line can add: four ports, two descriptors each.
constexpr int LinePollMax = 8;

// Fills entries of `fds` (room for LinePollMax) for the attached ports and
// returns how many. Pending output always asks for POLLOUT, so it drains
// during every wait. `readyNow` is set when a received byte already waits
// and the wait must not block.
int LinePollSetup(pollfd* fds, bool wantInput, bool& readyNow);
void LinePollDone(const pollfd* fds, int count);

bool KeyboardPollSetup(pollfd& p);
void KeyboardPollDone(const pollfd& p);

// The signal pipe's read end.
int SignalPollFd();

// Releases the line and restores its terminal modes (at exit).
void LineRelease();
void KeyboardRelease();
void ConsoleRelease();

} // namespace host::detail
