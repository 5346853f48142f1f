// Devices on Windows handles. A line's handle (the socket a host handed
// over, a port the door opened) is read and written with overlapped I/O:
// one read is kept pending into a buffer of the device's own, so that the
// one wait sees the caller's bytes and the hang-up, and one write at a
// time goes out from a buffer of its own while the door goes on. A pipe on
// standard input is read by a thread of its own that sets an event; the
// console's input handle is waited on as it is and its key events become
// the bytes a terminal sends. Standard output (a console, a pipe, a file)
// is written as it comes; a console gets the characters of code page 437.
#include "host/base/device.h"

#include "host/base/terminal_modes.h"
#include "host/base/waiting.h"
#include "host/base/windows/device_waits.h"
#include "host/codec/cp437.h"

#include <winsock2.h>
// after winsock2.h, which must come first
#include <windows.h>

#include <array>
#include <cstring>

namespace host::detail {

namespace {

// How a device is read and written.
enum class Way : std::uint8_t {
    Plain,        // as it comes: a file, a pipe or a console written to
    Overlapped,   // a line: a pending read and a pending write
    ReaderThread, // a pipe on standard input
    ConsoleInput, // the console's input handle
    Connecting,   // a connection of the program's own being made
};

struct Channel {
    Handle handle = NoHandle;
    Way way = Way::Plain;
    // What has been read and not taken; `ended` once the read gave 0 bytes
    // or failed (the caller hung up).
    std::array<std::uint8_t, 4096> in{};
    DWORD inAt = 0;
    DWORD inHave = 0;
    bool ended = false;
    OVERLAPPED readOv{};
    HANDLE readEvent = nullptr; // overlapped: the read's; thread: bytes are there
    bool readPending = false;
    std::array<char, 4096> out{};
    DWORD outAt = 0;
    DWORD outLen = 0;
    OVERLAPPED writeOv{};
    HANDLE writeEvent = nullptr;
    bool writePending = false;
    bool writeFailed = false;
    // The reader thread's.
    CRITICAL_SECTION lock;
    HANDLE roomEvent = nullptr; // the thread may read again
    HANDLE thread = nullptr;
    HANDLE connectEvent = nullptr; // Connecting: set when the connect ends
};

constexpr int MostChannels = 8;
std::array<Channel, MostChannels> channels;

WriteFailure lastFailure = WriteFailure::None;

HANDLE Win(Handle h) {
    return reinterpret_cast<HANDLE>(h);
}

Channel* ChannelOf(Handle h) {
    for (Channel& c : channels) {
        if (c.handle == h && h != NoHandle) {
            return &c;
        }
    }
    return nullptr;
}

Channel* NewChannel(Handle h, Way way) {
    if (Channel* c = ChannelOf(h)) {
        return c;
    }
    for (Channel& c : channels) {
        if (c.handle == NoHandle && c.thread == nullptr) {
            c.handle = h;
            c.way = way;
            c.inAt = c.inHave = c.outAt = c.outLen = 0;
            c.ended = c.readPending = c.writePending = c.writeFailed = false;
            if (c.readEvent == nullptr) {
                c.readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                c.writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            }
            return &c;
        }
    }
    return nullptr;
}

bool IsConsoleInput(HANDLE h) {
    DWORD n = 0;
    return GetNumberOfConsoleInputEvents(h, &n) != 0;
}

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

DeviceKind KindOfHandle(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        return DeviceKind::None;
    }
    SetLastError(0);
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: return DeviceKind::File;
    case FILE_TYPE_CHAR: return IsConsole(h) ? DeviceKind::Terminal : DeviceKind::OtherDevice;
    case FILE_TYPE_PIPE: {
        // Sockets are of the pipe type too, but no named pipe. Under wine
        // the pipe a Unix parent gave a standard handle is none either:
        // the standard handles are taken as pipes.
        DWORD flags = 0;
        bool standard = h == GetStdHandle(STD_INPUT_HANDLE) ||
                        h == GetStdHandle(STD_OUTPUT_HANDLE) || h == GetStdHandle(STD_ERROR_HANDLE);
        return standard || GetNamedPipeInfo(h, &flags, nullptr, nullptr, nullptr)
                   ? DeviceKind::Pipe
                   : DeviceKind::Socket;
    }
    default: return GetLastError() == NO_ERROR ? DeviceKind::Other : DeviceKind::None;
    }
}

// --- overlapped lines ---

void StartRead(Channel& c) {
    if (c.readPending || c.ended || c.inAt < c.inHave) {
        return;
    }
    c.inAt = c.inHave = 0;
    ResetEvent(c.readEvent);
    c.readOv = OVERLAPPED{};
    c.readOv.hEvent = c.readEvent;
    if (::ReadFile(Win(c.handle), c.in.data(), static_cast<DWORD>(c.in.size()), nullptr,
                   &c.readOv) ||
        GetLastError() == ERROR_IO_PENDING) {
        c.readPending = true; // done at once or later: the result says
    } else {
        c.ended = true; // ERROR_NETNAME_DELETED, ERROR_BROKEN_PIPE, ...
    }
}

void CollectRead(Channel& c) {
    DWORD got = 0;
    if (!c.readPending) {
        return;
    }
    if (GetOverlappedResult(Win(c.handle), &c.readOv, &got, FALSE)) {
        c.readPending = false;
        c.inAt = 0;
        c.inHave = got;
        c.ended = got == 0; // the caller closed
    } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
        c.readPending = false;
        c.ended = true;
    }
}

void StartWrite(Channel& c) {
    ResetEvent(c.writeEvent);
    c.writeOv = OVERLAPPED{};
    c.writeOv.hEvent = c.writeEvent;
    if (::WriteFile(Win(c.handle), c.out.data() + c.outAt, c.outLen - c.outAt, nullptr,
                    &c.writeOv) ||
        GetLastError() == ERROR_IO_PENDING) {
        c.writePending = true;
    } else {
        c.writeFailed = true;
    }
}

// The pending write looked at (waited for up to `ms`); a part it left is
// written next.
void CollectWrite(Channel& c, DWORD ms = 0) {
    if (!c.writePending) {
        return;
    }
    if (ms != 0) {
        WaitForSingleObject(c.writeEvent, ms);
    }
    DWORD done = 0;
    if (GetOverlappedResult(Win(c.handle), &c.writeOv, &done, FALSE)) {
        c.writePending = false;
        c.outAt += done;
        if (done == 0 && c.outAt < c.outLen) {
            c.writeFailed = true;
        } else if (c.outAt < c.outLen) {
            StartWrite(c);
        }
    } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
        c.writePending = false;
        c.writeFailed = true;
    }
}

bool Writing(const Channel& c) {
    return c.writePending || c.outAt < c.outLen;
}

// --- standard input on a pipe: a reader thread ---

DWORD WINAPI ReadPipe(void* param) {
    auto& c = *static_cast<Channel*>(param);
    std::array<std::uint8_t, 1024> buf;
    for (;;) {
        WaitForSingleObject(c.roomEvent, INFINITE);
        DWORD got = 0;
        BOOL ok =
            ::ReadFile(Win(c.handle), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr);
        EnterCriticalSection(&c.lock);
        if (!ok || got == 0) {
            c.ended = true;
        } else {
            if (c.inAt == c.inHave) {
                c.inAt = c.inHave = 0;
            }
            std::memcpy(c.in.data() + c.inHave, buf.data(), got);
            c.inHave += got;
            if (c.in.size() - c.inHave >= buf.size()) {
                SetEvent(c.roomEvent);
            }
        }
        SetEvent(c.readEvent);
        LeaveCriticalSection(&c.lock);
        if (!ok || got == 0) {
            return 0;
        }
    }
}

void StartReaderThread(Channel& c) {
    if (c.thread != nullptr) {
        return;
    }
    InitializeCriticalSection(&c.lock);
    c.roomEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    ResetEvent(c.readEvent);
    c.thread = CreateThread(nullptr, 0, ReadPipe, &c, 0, nullptr);
}

long TakeFromThread(Channel& c, std::uint8_t* buffer, std::size_t size) {
    StartReaderThread(c);
    EnterCriticalSection(&c.lock);
    long n = 0;
    if (c.inAt < c.inHave) {
        n = static_cast<long>(std::min<std::size_t>(size, c.inHave - c.inAt));
        std::memcpy(buffer, c.in.data() + c.inAt, static_cast<std::size_t>(n));
        c.inAt += static_cast<DWORD>(n);
        if (c.inAt == c.inHave) {
            c.inAt = c.inHave = 0;
            if (!c.ended) {
                ResetEvent(c.readEvent);
            }
        }
        if (c.in.size() - c.inHave >= 1024) {
            SetEvent(c.roomEvent);
        }
    } else if (c.ended) {
        n = -1;
    }
    LeaveCriticalSection(&c.lock);
    return n;
}

// --- the console's keys ---

// The bytes a terminal sends for a key the console reports by its
// virtual-key code alone (the keyboard's decoder makes them the PC's
// extended keys).
const char* TerminalKeyOf(WORD vk) {
    switch (vk) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    case VK_F11: return "\x1b[23~";
    case VK_F12: return "\x1b[24~";
    default: return nullptr;
    }
}

// The console's input events that are there now, their key presses kept
// as bytes; the rest (key releases, the mouse, focus) dropped.
void TakeConsoleKeys(Channel& c) {
    if (c.inAt == c.inHave) {
        c.inAt = c.inHave = 0;
    }
    DWORD waiting = 0;
    HANDLE h = Win(c.handle);
    while (c.in.size() - c.inHave >= 16 && GetNumberOfConsoleInputEvents(h, &waiting) &&
           waiting > 0) {
        INPUT_RECORD records[16];
        DWORD got = 0;
        if (!ReadConsoleInputW(h, records, 16, &got) || got == 0) {
            break;
        }
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) {
                continue;
            }
            const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
            for (WORD repeat = 0; repeat < std::max<WORD>(k.wRepeatCount, 1); ++repeat) {
                if (k.uChar.UnicodeChar != 0) {
                    int b = Cp437FromUnicode(k.uChar.UnicodeChar);
                    if (b >= 0 && c.inHave < c.in.size()) {
                        c.in[c.inHave++] = static_cast<std::uint8_t>(b);
                    }
                } else if (const char* seq = TerminalKeyOf(k.wVirtualKeyCode)) {
                    std::size_t len = std::strlen(seq);
                    if (c.in.size() - c.inHave >= len) {
                        std::memcpy(c.in.data() + c.inHave, seq, len);
                        c.inHave += static_cast<DWORD>(len);
                    }
                }
            }
        }
    }
}

long TakeBuffered(Channel& c, std::uint8_t* buffer, std::size_t size) {
    auto n = static_cast<long>(std::min<std::size_t>(size, c.inHave - c.inAt));
    std::memcpy(buffer, c.in.data() + c.inAt, static_cast<std::size_t>(n));
    c.inAt += static_cast<DWORD>(n);
    return n;
}

// --- the console written to ---

// Code page 437 as the console shows it: each byte its character, the
// bytes that act (CR, LF, ESC, BEL, BS, TAB) kept.
bool WriteConsoleCp437(HANDLE h, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    wchar_t wide[512];
    while (size > 0) {
        std::size_t n = std::min<std::size_t>(size, 256);
        int w = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t b = p[i];
            bool acts = b == 0 || (b >= 7 && b <= 13) || b == 27;
            char32_t u = acts ? b : Cp437Shown(b);
            wide[w++] = static_cast<wchar_t>(u);
        }
        DWORD done = 0;
        if (!WriteConsoleW(h, wide, static_cast<DWORD>(w), &done, nullptr)) {
            return false;
        }
        p += n;
        size -= n;
    }
    return true;
}

WriteFailure FailureOfError(DWORD err) {
    switch (err) {
    case ERROR_INVALID_HANDLE: return WriteFailure::NotOpen;
    case ERROR_ACCESS_DENIED: return WriteFailure::Denied;
    default: return WriteFailure::Other;
    }
}

} // namespace

bool AdoptDevice(Device& d, Handle h, DeviceUse use) {
    d = Device{};
    DeviceKind kind = KindOfHandle(Win(h));
    if (kind == DeviceKind::None) {
        return false;
    }
    d.handle = h;
    d.kind = kind;
    if (use == DeviceUse::Line && (kind == DeviceKind::Socket || kind == DeviceKind::Terminal ||
                                   kind == DeviceKind::OtherDevice)) {
        // The caller's socket (or port): overlapped, as the host made it.
        NewChannel(h, Way::Overlapped);
        d.nonBlocking = true;
    } else if (kind == DeviceKind::Terminal && IsConsoleInput(Win(h))) {
        NewChannel(h, Way::ConsoleInput);
        d.nonBlocking = true;
    } else if (kind == DeviceKind::Terminal) {
        // The console acts on the ANSI sequences the door writes.
        DWORD mode = 0;
        if (GetConsoleMode(Win(h), &mode)) {
            SetConsoleMode(Win(h),
                           mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    } else if (kind == DeviceKind::Pipe && use == DeviceUse::Console &&
               Win(h) == GetStdHandle(STD_INPUT_HANDLE)) {
        NewChannel(h, Way::ReaderThread);
        d.nonBlocking = true;
    }
    return true;
}

const char* OpenTerminalDevice(Device& d, const std::string& path) {
    d = Device{};
    if (!PathIsTerminalDevice(path)) {
        return "not a terminal device";
    }
    std::string name = path.rfind("\\\\.\\", 0) == 0 ? path : "\\\\.\\" + path;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return "cannot open";
    }
    d.handle = reinterpret_cast<Handle>(h);
    d.kind = DeviceKind::Terminal;
    d.owned = true;
    d.nonBlocking = true;
    NewChannel(d.handle, Way::Overlapped);
    MakeTerminalRaw(d, RawFor::Line);
    return nullptr;
}

void ReleaseDevice(Device& d) {
    RestoreTerminal(d);
    Channel* c = ChannelOf(d.handle);
    if (c != nullptr && c->way == Way::Connecting) {
        CloseHandle(c->connectEvent);
        c->connectEvent = nullptr;
        c->way = Way::Plain;
    }
    if (c != nullptr && c->way == Way::Overlapped) {
        // What the door wrote last still goes out; the read ahead is given
        // up.
        for (int i = 0; i < 50 && Writing(*c) && !c->writeFailed; ++i) {
            CollectWrite(*c, 100);
        }
        if (c->readPending) {
            CancelIoEx(Win(c->handle), &c->readOv);
            DWORD got = 0;
            GetOverlappedResult(Win(c->handle), &c->readOv, &got, TRUE);
        }
        c->handle = NoHandle;
    } else if (c != nullptr && c->way != Way::ReaderThread) {
        c->handle = NoHandle;
    }
    if (d.owned && d.IsOpen()) {
        if (d.kind == DeviceKind::Socket) {
            closesocket(static_cast<SOCKET>(d.handle));
        } else {
            CloseHandle(Win(d.handle));
        }
    }
    d = Device{};
}

bool ReadyNow(const Device& d, unsigned events) {
    unsigned now = 0;
    HANDLE objects[2];
    PrepareWait(d, events, now, objects);
    return (now & (events | EventHangup)) != 0;
}

long ReadNow(Device& d, std::uint8_t* buffer, std::size_t size) {
    if (!d.IsOpen()) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    Channel* c = ChannelOf(d.handle);
    if (c == nullptr) {
        DWORD got = 0;
        if (d.kind == DeviceKind::File || d.kind == DeviceKind::OtherDevice) {
            return ::ReadFile(Win(d.handle), buffer, static_cast<DWORD>(size), &got, nullptr) &&
                           got > 0
                       ? static_cast<long>(got)
                       : -1;
        }
        return 0;
    }
    switch (c->way) {
    case Way::Overlapped:
        CollectRead(*c);
        if (c->inAt < c->inHave) {
            long n = TakeBuffered(*c, buffer, size);
            StartRead(*c); // read ahead, to see the next bytes and the hang-up
            return n;
        }
        if (c->ended) {
            return -1;
        }
        StartRead(*c);
        return 0;
    case Way::ReaderThread: return TakeFromThread(*c, buffer, size);
    case Way::ConsoleInput:
        TakeConsoleKeys(*c);
        return c->inAt < c->inHave ? TakeBuffered(*c, buffer, size) : 0;
    case Way::Plain:
    case Way::Connecting: break;
    }
    return 0;
}

long ReadReady(Device& d, std::uint8_t* buffer, std::size_t size) {
    long n = ReadNow(d, buffer, size);
    return n;
}

long WriteNow(const Device& d, const void* bytes, std::size_t size) {
    if (!d.IsOpen()) {
        lastFailure = WriteFailure::NotOpen;
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    Channel* c = ChannelOf(d.handle);
    if (c != nullptr && c->way == Way::Overlapped) {
        CollectWrite(*c);
        if (c->writeFailed) {
            lastFailure = WriteFailure::Other; // the caller has gone
            return -1;
        }
        if (Writing(*c)) {
            return 0;
        }
        DWORD n = static_cast<DWORD>(std::min(size, c->out.size()));
        std::memcpy(c->out.data(), bytes, n);
        c->outAt = 0;
        c->outLen = n;
        StartWrite(*c);
        if (c->writeFailed) {
            lastFailure = WriteFailure::Other;
            return -1;
        }
        return static_cast<long>(n);
    }
    if (d.kind == DeviceKind::Terminal && IsConsole(Win(d.handle))) {
        if (!WriteConsoleCp437(Win(d.handle), bytes, size)) {
            lastFailure = FailureOfError(GetLastError());
            return -1;
        }
        return static_cast<long>(size);
    }
    DWORD done = 0;
    if (!::WriteFile(Win(d.handle), bytes, static_cast<DWORD>(size), &done, nullptr)) {
        lastFailure = FailureOfError(GetLastError());
        return -1;
    }
    return static_cast<long>(done);
}

WriteFailure LastWriteFailure() {
    return lastFailure;
}

WriteFailure WriteAll(Handle h, std::string_view bytes) {
    Device d;
    d.handle = h;
    d.kind = KindOfHandle(Win(h));
    while (!bytes.empty()) {
        long n = WriteNow(d, bytes.data(), bytes.size());
        if (n < 0) {
            return lastFailure;
        }
        if (n == 0) {
            (void)WaitForDevice(d, EventOut, -1);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return WriteFailure::None;
}

DeviceKind KindOf(Handle h) {
    return KindOfHandle(Win(h));
}

bool HandleOpen(Handle h) {
    DWORD flags = 0;
    return h != NoHandle && GetHandleInformation(Win(h), &flags) != 0;
}

bool HandleWritable(Handle h) {
    return HandleOpen(h);
}

bool SameFile(Handle a, Handle b) {
    if (a == b) {
        return HandleOpen(a);
    }
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (KindOf(a) == DeviceKind::Terminal && KindOf(b) == DeviceKind::Terminal) {
        return IsConsoleInput(Win(a)) == IsConsoleInput(Win(b)); // the one console
    }
    if (!GetFileInformationByHandle(Win(a), &ia) || !GetFileInformationByHandle(Win(b), &ib)) {
        return false;
    }
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool SameTerminal(Handle a, Handle b) {
    return KindOf(a) == DeviceKind::Terminal && KindOf(b) == DeviceKind::Terminal;
}

// Handles are no small numbers that the next open takes: nothing is needed
// to keep one free.
void HoldOnNull(Handle, bool, bool) {}

// COM1 to COM256, with or without the \\.\ before it.
bool PathIsTerminalDevice(const std::string& path) {
    std::string_view name = path;
    if (name.rfind("\\\\.\\", 0) == 0) {
        name.remove_prefix(4);
    }
    if (name.size() < 4 || name.size() > 6 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' ||
        (name[2] | 0x20) != 'm') {
        return false;
    }
    for (char ch : name.substr(3)) {
        if (ch < '0' || ch > '9') {
            return false;
        }
    }
    return true;
}

bool IsPseudoTerminal(const Device&) {
    return false;
}

bool HasModemLines(const Device& d) {
    DWORD status = 0;
    return d.IsOpen() && GetCommModemStatus(Win(d.handle), &status) != 0;
}

bool CarrierLineOn(const Device& d) {
    DWORD status = 0;
    if (!GetCommModemStatus(Win(d.handle), &status)) {
        return true;
    }
    return (status & MS_RLSD_ON) != 0;
}

void DrainTerminal(const Device& d) {
    FlushFileBuffers(Win(d.handle));
}

bool ShutDownSending(const Device& d) {
    return shutdown(static_cast<SOCKET>(d.handle), SD_SEND) == 0;
}

int PrepareWait(const Device& d, unsigned want, unsigned& now, HANDLE* objects) {
    now = 0;
    Channel* c = ChannelOf(d.handle);
    if (c == nullptr) {
        // Written as it comes, read at once: ready.
        now = want & (EventIn | EventOut);
        return 0;
    }
    int count = 0;
    switch (c->way) {
    case Way::Overlapped:
        CollectRead(*c);
        CollectWrite(*c);
        if (c->writeFailed) {
            now |= EventError;
        }
        if ((want & EventOut) && !Writing(*c)) {
            now |= EventOut;
        }
        if (c->inAt < c->inHave) {
            now |= want & EventIn;
        } else {
            StartRead(*c);
        }
        if (c->ended && c->inAt == c->inHave) {
            now |= EventIn | EventHangup;
        }
        if (c->readPending) {
            objects[count++] = c->readEvent;
        }
        if ((want & EventOut) && c->writePending) {
            objects[count++] = c->writeEvent;
        }
        return count;
    case Way::ReaderThread:
        StartReaderThread(*c);
        EnterCriticalSection(&c->lock);
        if (c->inAt < c->inHave) {
            now |= want & EventIn;
        }
        if (c->ended && c->inAt == c->inHave) {
            now |= EventIn | EventHangup;
        }
        LeaveCriticalSection(&c->lock);
        objects[count++] = c->readEvent;
        return count;
    case Way::ConsoleInput:
        TakeConsoleKeys(*c);
        if (c->inAt < c->inHave) {
            now |= want & EventIn;
        }
        objects[count++] = Win(c->handle);
        return count;
    case Way::Connecting:
        if (WaitForSingleObject(c->connectEvent, 0) == WAIT_OBJECT_0) {
            now |= want & EventOut;
        }
        objects[count++] = c->connectEvent;
        return count;
    case Way::Plain: break;
    }
    return count;
}

void WatchConnecting(const Device& d, HANDLE event) {
    if (Channel* c = NewChannel(d.handle, Way::Connecting)) {
        c->connectEvent = event;
    }
}

void ConnectionIsLine(const Device& d) {
    if (Channel* c = ChannelOf(d.handle)) {
        c->way = Way::Overlapped;
        CloseHandle(c->connectEvent);
        c->connectEvent = nullptr;
    }
}

unsigned EventsAfterWait(const Device& d, unsigned want) {
    unsigned now = 0;
    HANDLE objects[2];
    PrepareWait(d, want, now, objects);
    return now;
}

void FinishPendingWrites(DWORD ms) {
    for (Channel& c : channels) {
        if (c.handle != NoHandle && c.way == Way::Overlapped) {
            DWORD waited = 0;
            while (Writing(c) && !c.writeFailed && waited < ms) {
                CollectWrite(c, 100);
                waited += 100;
            }
        }
    }
}

} // namespace host::detail
