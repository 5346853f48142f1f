#include "host/base/local_console.h"

#include "host/base/clock.h"
#include "host/base/dos_error.h"
#include "host/base/exit_chain.h"
#include "host/base/signals.h"
#include "host/base/standard_streams.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"
#include "host/base/write_all.h"
#include "host/codec/console_filter.h"
#include "host/codec/cp437.h"
#include "host/codec/letter_case.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::uint8_t LocalTextAttr = 0x07;

namespace {

// What the console holds before it is written.
constexpr std::size_t HeldMax = 8192;
// The most one byte can become on a terminal: a whole passing sequence and
// the home after a clear, or a character's UTF-8 form.
constexpr std::size_t MostPerByte = ConsoleFilter::MaxPassed + 3;
// While the program ends, a console that takes nothing for this long is
// given up, so that nobody reading it cannot hold the end.
constexpr std::int64_t EndPatienceMs = 500;
// While output cannot drain, a wait still ends this often to look again.
constexpr int DrainWaitMs = 60000;

struct Console {
    bool ready = false;
    int fd = STDOUT_FILENO;
    detail::OutputWay way;
    bool terminal = false;
    bool utf8 = false;
    ConsoleFilter filter; // on a terminal
    std::size_t heldFrom = 0;
    std::size_t heldTo = 0;
    bool pipe = false;    // a pipe: a reader that has gone is seen while nothing is held
    bool refused = false; // the last write-out left bytes standard output did not take
    int failed = 0;       // the errno of a write that failed
    bool given = false;   // given up at the end: everything goes nowhere
    std::int64_t stalledSinceMs = -1;
    // Handed over, not yet written; last, so that starting the console
    // touches none of its pages.
    std::array<char, HeldMax> held;
};

Console console;

bool SameFile(int a, int b) {
    struct stat sa {
    }, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The character set of the locale in force (LC_ALL, else LC_CTYPE, else
// LANG) is UTF-8, read from its name ("C.UTF-8", "en_GB.utf8@euro"): what
// the sysop's terminal shows is the name's promise, whether or not the
// locale's files are installed, and reading them would cost the door a
// locale's worth of memory.
bool Utf8Locale() {
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = std::getenv(var);
        if (name != nullptr && *name != '\0') {
            break;
        }
    }
    std::string_view locale = name != nullptr ? name : "";
    locale = locale.substr(0, locale.find('@'));
    std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string letters;
    for (char c : locale.substr(dot + 1)) {
        if (c != '-' && c != '_') {
            letters += c;
        }
    }
    return SameIgnoringCase(letters, "utf8");
}

// What the console writes for a byte: on a UTF-8 terminal its code page
// 437 character (the control bytes that act there as they are), otherwise
// the byte itself.
std::string_view Glyph(const Console& c, const char& b) {
    return c.utf8 ? Cp437ForUtf8Terminal(static_cast<std::uint8_t>(b)) : std::string_view(&b, 1);
}

void JoinTheHost();

// The console writes to `fd` from now on (-1: nowhere).
void Bind(int fd) {
    console.fd = fd;
    console.way = detail::WayToWrite(fd);
    console.terminal = fd >= 0 && isatty(fd) == 1;
    console.utf8 = console.terminal && Utf8Locale();
    struct stat st {};
    console.pipe = fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    console.filter.Reset();
}

// Standard error, when it is another file than standard output and open
// for writing: where the end of a program whose standard output failed
// can still be read.
bool StderrApart() {
    int flags = fcntl(STDERR_FILENO, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && !SameFile(STDERR_FILENO, STDOUT_FILENO);
}

Console& Ready() {
    if (!console.ready) {
        console.ready = true;
        JoinTheHost();
        int fd = STDOUT_FILENO;
        if (StandardStreamsAreCallers()) {
            fd = SameFile(STDERR_FILENO, STDOUT_FILENO) ? -1 : STDERR_FILENO;
        }
        Bind(fd);
    }
    return console;
}

std::size_t HeldSize() {
    return console.heldTo - console.heldFrom;
}

void DropHeld() {
    console.heldFrom = console.heldTo = 0;
}

// A failed write is a run-time error, reported once: from then on the
// console is standard error where that is apart, so that the exit report
// and the rest of the end can be read there, and nowhere otherwise.
void ReportFailure() {
    if (int err = console.failed; err != 0) {
        console.failed = 0;
        DropHeld();
        Bind(console.fd == STDOUT_FILENO && StderrApart() ? STDERR_FILENO : -1);
        RunError(err == EBADF ? DosNotOpenForOutput : DosDiskWriteError, RunOp::Console,
                 "standard output");
    }
}

// A write of the local copy that failed ends the program there, wherever
// the write-out happens (a wait, a full hold), as a failed write always
// has. While the program ends, the failure is kept for the next write to
// report: the exit chain and the releases go on around it.
void Failed(int err) {
    console.failed = err;
    DropHeld();
    if (!Terminating()) {
        ReportFailure();
    }
}

// Writes what the console holds, as far as it takes it now.
void WriteOut() {
    Console& c = console;
    while (HeldSize() > 0 && c.failed == 0 && !c.given) {
        long n = detail::WriteNow(c.fd, c.way, c.held.data() + c.heldFrom, HeldSize());
        if (n < 0) {
            Failed(errno);
        } else if (n == 0) {
            c.refused = true;
            return;
        } else {
            c.heldFrom += static_cast<std::size_t>(n);
            c.stalledSinceMs = -1;
        }
    }
    c.refused = false;
    DropHeld();
}

// Room for `n` more bytes, written out first when it is short.
bool Room(std::size_t n) {
    if (HeldMax - console.heldTo >= n) {
        return true;
    }
    WriteOut();
    if (console.heldFrom > 0) {
        std::memmove(console.held.data(), console.held.data() + console.heldFrom, HeldSize());
        console.heldTo -= console.heldFrom;
        console.heldFrom = 0;
    }
    return HeldMax - console.heldTo >= n;
}

void Hold(std::string_view bytes) {
    if (bytes.empty()) {
        return; // a pending sequence holds its bytes in the filter
    }
    std::memcpy(console.held.data() + console.heldTo, bytes.data(), bytes.size());
    console.heldTo += bytes.size();
}

// Waits in the one wait until the console may take more. At the end of the
// run a console that takes nothing for a while, or any while a hang-up
// signal is pending, is given up: what it holds goes nowhere, and so does
// everything after.
void AwaitConsole() {
    if (Terminating()) {
        std::int64_t now = SteadyMs();
        if (console.stalledSinceMs < 0) {
            console.stalledSinceMs = now;
        }
        std::int64_t left = console.stalledSinceMs + EndPatienceMs - now;
        if (HangupPending() || left <= 0) {
            console.given = true;
            DropHeld();
            return;
        }
        WaitForEvents(0, static_cast<int>(left));
        return;
    }
    WaitForEvents(0, DrainWaitMs);
}

// The byte as the console writes it: on a terminal through the filter and
// as its glyph, with the home a PC's ANSI driver does on a clear.
void HoldByte(std::uint8_t b) {
    Console& c = console;
    if (!c.terminal) {
        c.held[c.heldTo++] = static_cast<char>(b);
        return;
    }
    std::string_view passed = c.filter.Take(b);
    if (passed.size() == 1) {
        Hold(Glyph(c, passed[0]));
        return;
    }
    Hold(passed);
    if (passed == "\x1b[2J") {
        // A terminal leaves the cursor where it was.
        Hold("\x1b[H");
    }
}

// Everything written, waiting for the console as long as it takes.
void WriteAllHeld() {
    for (WriteOut(); HeldSize() > 0 && console.failed == 0 && !console.given; WriteOut()) {
        AwaitConsole();
    }
}

// Writes out what the console holds; what standard output does not take
// waits for POLLOUT. When it had refused bytes and takes some now, a
// writer waiting for room must look again instead of sleeping. A pipe
// holding nothing is still watched: its reader's going (POLLERR) fails
// every write from then on, so the program ends while it waits, not at
// its next output.
int ConsolePollSetup(pollfd* fds, unsigned, bool& readyNow) {
    if (!console.ready || console.fd < 0 || console.failed != 0 || console.given) {
        return 0;
    }
    bool wasRefused = console.refused;
    std::size_t held = HeldSize();
    WriteOut();
    if (wasRefused && HeldSize() < held) {
        readyNow = true;
    }
    if (HeldSize() == 0 && !console.pipe) {
        return 0;
    }
    fds[0] = pollfd{console.fd, static_cast<short>(HeldSize() > 0 ? POLLOUT : 0), 0};
    return 1;
}

void ConsolePollDone(const pollfd* fds, int count) {
    if (count == 0 || fds[0].revents == 0) {
        return;
    }
    if (HeldSize() == 0 && (fds[0].revents & POLLERR) != 0) {
        Failed(EPIPE);
        return;
    }
    WriteOut();
}

// The last bytes written, and the sysop's terminal gets its own colours
// back. A write that failed ends the program as a failed write of the
// local copy always does: the exit report was among the last bytes.
void ConsoleRelease() {
    if (!console.ready || console.fd < 0) {
        return;
    }
    WriteAllHeld();
    if (console.terminal && console.failed == 0 && !console.given && Room(4)) {
        Hold("\x1b[0m");
        WriteAllHeld();
    }
    ReportFailure();
}

const detail::WaitSource ConsoleSource = {1, ConsolePollSetup, ConsolePollDone};

// At its first use the console joins the waits and the host's releases.
void JoinTheHost() {
    detail::JoinTheHost(detail::WaitSlot::Console, ConsoleSource, detail::Release::Console,
                        ConsoleRelease);
}

} // namespace

bool LocalIsUtf8() {
    return Ready().utf8;
}

namespace {

// Every other case than the common one: the console not yet looked at, a
// terminal, a failure, a full hold.
[[gnu::noinline]] bool HandOn(char c) {
    Console& con = Ready();
    ReportFailure();
    if (con.fd < 0 || con.given) {
        return true;
    }
    if (!Room(con.terminal ? MostPerByte : 1)) {
        ReportFailure();
        return false;
    }
    HoldByte(static_cast<std::uint8_t>(c));
    return true;
}

} // namespace

bool LocalWriteNoWait(char c) {
    // The common case, once for every byte of the copy: a byte into a file
    // or pipe that has room.
    Console& con = console;
    if (con.ready && !con.terminal && con.fd >= 0 && con.failed == 0 && !con.given &&
        con.heldTo < HeldMax) {
        con.held[con.heldTo++] = c;
        return true;
    }
    return HandOn(c);
}

std::size_t LocalRoom() {
    Console& con = console;
    if (!con.ready || con.failed != 0) {
        return 0; // the slow way finds out
    }
    if (con.fd < 0 || con.given) {
        return HeldMax;
    }
    std::size_t room = HeldMax - con.heldTo;
    return con.terminal ? room / MostPerByte : room;
}

std::size_t LocalWriteNoWait(std::string_view bytes) {
    Console& con = console;
    std::size_t n = 0;
    if (con.ready && !con.terminal && con.fd >= 0 && con.failed == 0 && !con.given) {
        n = std::min(bytes.size(), HeldMax - con.heldTo);
        if (n > 0) {
            std::memcpy(con.held.data() + con.heldTo, bytes.data(), n);
            con.heldTo += n;
        }
    }
    while (n < bytes.size() && LocalWriteNoWait(bytes[n])) {
        ++n;
    }
    return n;
}

void LocalWrite(char c) {
    while (!LocalWriteNoWait(c)) {
        AwaitConsole();
    }
}

void LocalWrite(std::string_view bytes) {
    for (char c : bytes) {
        LocalWrite(c);
    }
}

void LocalWriteLn(std::string_view bytes) {
    LocalWrite(bytes);
    LocalWrite("\r\n");
}

void LocalWriteRaw(std::string_view bytes) {
    if (!LocalIsTerminal()) {
        return;
    }
    ReportFailure();
    while (!bytes.empty() && !console.given) {
        if (!Room(1)) {
            ReportFailure();
            AwaitConsole();
            continue;
        }
        std::size_t n = std::min(bytes.size(), HeldMax - console.heldTo);
        Hold(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
}

void LocalFlush() {
    Ready();
    ReportFailure();
    WriteAllHeld();
    ReportFailure();
}

bool LocalIsTerminal() {
    return Ready().terminal;
}

void ConsoleRebind() {
    console.ready = false;
    console.fd = STDOUT_FILENO;
    console.terminal = false;
    console.utf8 = false;
    console.pipe = false;
    console.refused = false;
    console.failed = 0;
    console.given = false;
    console.stalledSinceMs = -1;
    DropHeld();
}

void ConsoleNowhere() {
    ConsoleRebind();
    Ready();
    console.fd = -1;
    console.terminal = false;
    console.utf8 = false;
}

void OpenLocalOutput() {
    Console& c = Ready();
    if (c.fd < 0) {
        return;
    }
    int flags = fcntl(c.fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        RunError(DosNotOpenForOutput, RunOp::Console, "standard output");
    }
}

} // namespace host
