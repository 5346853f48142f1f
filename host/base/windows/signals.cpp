// The console's control events end the program as a hung-up line: Ctrl-C
// and Ctrl-Break at the console, its window closed, the user logging off,
// the system shutting down. The handler runs on a thread of its own: it
// sets the stop event that the one wait watches and leaves the ending to
// the program, which runs the exit chain (exit code 1). For a close, a
// logoff or a shutdown Windows ends the process when the handler returns
// (and in any case a few seconds later), so the handler holds on until the
// chain has ended the process.
#include "host/base/signals.h"

#include "host/base/windows/stop_event.h"

#include <atomic>

namespace host {

namespace {

std::atomic<bool> hangup{false};
HANDLE stopEvent = nullptr;

// Windows gives a close about 5 seconds; the chain's own waits are
// shorter.
constexpr DWORD HoldForTheChainMs = 10000;

BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
    }
    hangup = true;
    if (stopEvent != nullptr) {
        SetEvent(stopEvent);
    }
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        Sleep(HoldForTheChainMs);
    }
    return TRUE;
}

} // namespace

void InstallSignals() {
    if (stopEvent == nullptr) {
        stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr); // reset as a wait takes it
    }
    // A host that started the door with Ctrl-C turned off (a process group
    // of its own) keeps it off: Windows then calls no handler for it.
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

bool HangupPending() {
    return hangup;
}

namespace detail {
HANDLE StopEvent() {
    return stopEvent;
}
} // namespace detail

} // namespace host
