// How the one wait watches a device on Windows. Internal to the Windows
// platform: host/base/windows/device.cpp keeps what each device needs to be
// waited for (a pending overlapped read and write, a reader thread's
// event, the console's input handle), host/base/windows/system_wait.cpp
// waits on the objects it gives.
#pragma once

#include "host/base/device.h"

#include <windows.h>

namespace host::detail {

// Readies the device for a wait for `want` (a read begun to see input or
// the hang-up, say) and gives the object that is set when something
// happens (a read's and a write's: up to two, in `objects`), how many; 0
// when the device cannot be waited for. `now` gets the events that are
// there already: the wait does not block then.
int PrepareWait(const Device& d, unsigned want, unsigned& now, HANDLE* objects);

// The events the device has now, of `want` and its hang-up, after a wait.
unsigned EventsAfterWait(const Device& d, unsigned want);

// Every line's last writes finished (at most `ms`), before the process
// ends: a write still pending would be cancelled with it.
void FinishPendingWrites(DWORD ms);

} // namespace host::detail

namespace host::detail {

// A connection being made on a socket of the program's own: until it is
// made, the wait watches `event` (which WSAEventSelect sets when the
// connect ends) for the device's room to write.
void WatchConnecting(const Device& d, HANDLE event);
// The connection made: from now on it is read and written as a line.
void ConnectionIsLine(const Device& d);

} // namespace host::detail
