// The console in the run's modes: its input takes each key as it comes
// (no line editing, no echo; Ctrl-C stays the control event it is, which
// ends the door as a hang-up), its output acts on the ANSI sequences the
// door writes (virtual-terminal processing). The former modes come back at
// the end. A line's port takes each byte as it comes, its speed and
// framing as the host set them.
#include "host/base/terminal_modes.h"

#include <windows.h>

#include <array>

namespace host::detail {

namespace {

struct Former {
    Handle handle = NoHandle;
    DWORD mode = 0;
    COMMTIMEOUTS timeouts{};
    bool port = false;
};
std::array<Former, 4> formers;

Former* Slot(Handle h) {
    for (Former& f : formers) {
        if (f.handle == h) {
            return &f;
        }
    }
    for (Former& f : formers) {
        if (f.handle == NoHandle) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace

void MakeTerminalRaw(Device& d, RawFor use) {
    if (d.rawSet || d.kind != DeviceKind::Terminal) {
        return;
    }
    HANDLE h = reinterpret_cast<HANDLE>(d.handle);
    Former* f = Slot(d.handle);
    if (f == nullptr) {
        return;
    }
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        f->handle = d.handle;
        f->mode = mode;
        f->port = false;
        DWORD number = 0;
        bool input = GetNumberOfConsoleInputEvents(h, &number) != 0;
        DWORD raw = input
                        ? (mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT
                        : mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        d.rawSet = SetConsoleMode(h, raw) != 0;
        if (!d.rawSet) {
            f->handle = NoHandle;
        }
        return;
    }
    if (use == RawFor::Line) {
        // A serial port: reads return what is there, writes never time out.
        COMMTIMEOUTS timeouts{};
        if (GetCommTimeouts(h, &f->timeouts)) {
            timeouts.ReadIntervalTimeout = MAXDWORD;
            f->handle = d.handle;
            f->port = true;
            d.rawSet = SetCommTimeouts(h, &timeouts) != 0;
        }
    }
}

void RestoreTerminal(Device& d) {
    if (!d.rawSet) {
        return;
    }
    HANDLE h = reinterpret_cast<HANDLE>(d.handle);
    for (Former& f : formers) {
        if (f.handle == d.handle) {
            if (f.port) {
                SetCommTimeouts(h, &f.timeouts);
            } else {
                SetConsoleMode(h, f.mode);
            }
            f.handle = NoHandle;
        }
    }
    d.rawSet = false;
}

} // namespace host::detail
