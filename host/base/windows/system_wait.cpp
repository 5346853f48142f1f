// The one wait is one WaitForMultipleObjects: the stop event that the
// console's control events set, and the objects of each device (a line's
// pending read and write, the reader thread's event, the console's input
// handle). Its time-out is the nearest deadline the wait was given.
#include "host/base/system_wait.h"

#include "host/base/windows/device_waits.h"
#include "host/base/windows/stop_event.h"

namespace host::detail {

namespace {
// As many as the wait gathers (host/base/waiting), two objects each.
constexpr int MostEntries = 16;
} // namespace

bool SystemWait(WaitEntry* entries, int count, int timeoutMs) {
    HANDLE objects[1 + 2 * MostEntries];
    DWORD n = 0;
    if (HANDLE stop = StopEvent()) {
        objects[n++] = stop;
    }
    bool ready = false;
    for (int k = 0; k < count && k < MostEntries; ++k) {
        unsigned now = 0;
        n += static_cast<DWORD>(PrepareWait(*entries[k].device, entries[k].want, now, objects + n));
        entries[k].got = now;
        ready = ready || now != 0;
    }
    DWORD ms = ready ? 0 : timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (n == 0) {
        Sleep(ms == INFINITE ? 60000 : ms);
    } else {
        // The stop event resets as the wait takes it.
        (void)WaitForMultipleObjects(n, objects, FALSE, ms);
    }
    for (int k = 0; k < count && k < MostEntries; ++k) {
        entries[k].got |= EventsAfterWait(*entries[k].device, entries[k].want);
    }
    return true;
}

} // namespace host::detail
