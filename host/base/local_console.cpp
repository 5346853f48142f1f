#include "host/base/local_console.h"

#include "host/base/descriptors.h"
#include "host/base/dos_error.h"
#include "host/base/exit_chain.h"
#include "host/base/output_queue.h"
#include "host/base/standard_streams.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"
#include "host/base/write_all.h"
#include "host/codec/console_filter.h"
#include "host/codec/cp437.h"
#include "host/codec/letter_case.h"

#include <array>
#include <cerrno>
#include <cstdlib>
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

// Handed over, not yet written: apart from the console's record, so that
// starting the console, or starting it afresh, touches none of its pages.
std::array<char, HeldMax> heldBytes;

struct Console {
    bool ready = false;
    int fd = STDOUT_FILENO;
    bool terminal = false;
    bool utf8 = false;
    ConsoleFilter filter; // on a terminal
    char glyph = 0;       // the last one Glyph gave on a terminal without UTF-8
    bool pipe = false;    // a pipe: a reader that has gone is seen while nothing is held
    int failed = 0;       // the errno of a write that failed
    bool given = false;   // given up at the end: everything goes nowhere
    detail::OutputQueue held{heldBytes};
};

Console console;

// What the console writes on a terminal for a byte: on a UTF-8 one its
// code page 437 character (the control bytes that act there as they are),
// otherwise the byte itself, but never one an 8-bit terminal takes for a
// control code.
std::string_view Glyph(Console& c, std::uint8_t b) {
    if (c.utf8) {
        return Cp437ForUtf8Terminal(b);
    }
    c.glyph = Cp437ForEightBitTerminal(b);
    return {&c.glyph, 1};
}

void JoinTheHost();

// The console writes to `fd` from now on (-1: nowhere).
void Bind(int fd) {
    console.fd = fd;
    console.held.Bind(fd, detail::WayToWrite(fd));
    console.terminal = fd >= 0 && isatty(fd) == 1;
    console.utf8 = console.terminal && LocaleIsUtf8();
    struct stat st {};
    console.pipe = fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    console.filter.Reset();
}

// Standard error, when it is another file than standard output and open
// for writing: where the end of a program whose standard output failed
// can still be read.
bool StderrApart() {
    int flags = fcntl(STDERR_FILENO, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY &&
           !detail::SameFile(STDERR_FILENO, STDOUT_FILENO);
}

Console& Ready() {
    if (!console.ready) {
        console.ready = true;
        JoinTheHost();
        int fd = STDOUT_FILENO;
        if (StandardStreamsAreCallers()) {
            fd = detail::SameFile(STDERR_FILENO, STDOUT_FILENO) ? -1 : STDERR_FILENO;
        }
        Bind(fd);
    }
    return console;
}

// A failed write is a run-time error, reported once: from then on the
// console is standard error where that is apart, so that the exit report
// and the rest of the end can be read there, and nowhere otherwise.
void ReportFailure() {
    if (int err = console.failed; err != 0) {
        console.failed = 0;
        console.held.Clear();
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
    console.held.Clear();
    if (!Terminating()) {
        ReportFailure();
    }
}

// Writes what the console holds, as far as it takes it now.
void WriteOut() {
    Console& c = console;
    if (c.failed == 0 && !c.given && c.held.WriteOut() == detail::OutputQueue::Outcome::Failed) {
        Failed(errno);
    }
}

// Whether the console takes the next byte now, whatever it is.
bool HasRoom() {
    return console.held.room() >= (console.terminal ? MostPerByte : 1);
}

// Waits in the one wait until the console may take more. At the end of the
// run a console that takes nothing for a while, or any while a hang-up
// signal is pending, is given up: what it holds goes nowhere, and so does
// everything after.
void AwaitRoom() {
    Console& c = console;
    if (!Terminating()) {
        c.held.AwaitRoom();
    } else if (!c.held.AwaitDevice(EndPatienceMs)) {
        c.given = true;
        c.held.Clear();
    }
}

// The byte as the console writes it on a terminal: through the filter and
// as its glyph, with the home a PC's ANSI driver does on a clear.
void HoldAtTerminal(std::uint8_t b) {
    Console& c = console;
    std::string_view passed = c.filter.Take(b);
    if (passed.size() == 1) {
        c.held.Append(Glyph(c, static_cast<std::uint8_t>(passed[0])));
        return;
    }
    c.held.Append(passed); // a pending sequence holds its bytes in the filter
    if (passed == "\x1b[2J") {
        // A terminal leaves the cursor where it was.
        c.held.Append("\x1b[H");
    }
}

// As many of the bytes as the console has room for now; how many.
std::size_t Hold(std::string_view bytes) {
    Console& c = console;
    if (!c.terminal) {
        return c.held.Append(bytes);
    }
    std::size_t n = 0;
    for (; n < bytes.size() && HasRoom(); ++n) {
        HoldAtTerminal(static_cast<std::uint8_t>(bytes[n]));
    }
    return n;
}

// Everything written, waiting for the console as long as it takes; while
// the program ends, as long as it takes something.
void WriteAllHeld() {
    Console& c = console;
    if (c.failed != 0 || c.given) {
        return;
    }
    switch (c.held.Drain(Terminating() ? EndPatienceMs : -1)) {
    case detail::OutputQueue::Outcome::Failed: Failed(errno); break;
    case detail::OutputQueue::Outcome::GivenUp: c.given = true; break;
    default: break;
    }
}

// Writes out what the console holds; what standard output does not take
// waits for POLLOUT. A pipe holding nothing is still watched: its reader's
// going (POLLERR) fails every write from then on, so the program ends
// while it waits, not at its next output.
int ConsolePollSetup(pollfd* fds, unsigned, int& timeoutMs) {
    Console& c = console;
    if (!c.ready || c.fd < 0 || c.failed != 0 || c.given) {
        return 0;
    }
    if (!c.held.empty() &&
        c.held.WriteOutForWait(timeoutMs) == detail::OutputQueue::Outcome::Failed) {
        Failed(errno);
        return 0;
    }
    if (c.held.empty() && !c.pipe) {
        return 0;
    }
    fds[0] = pollfd{c.fd, static_cast<short>(c.held.empty() ? 0 : POLLOUT), 0};
    return 1;
}

void ConsolePollDone(const pollfd* fds, int count) {
    if (count == 0 || fds[0].revents == 0) {
        return;
    }
    if (console.held.empty() && (fds[0].revents & POLLERR) != 0) {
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
    if (console.terminal && console.failed == 0 && !console.given) {
        console.held.Append("\x1b[0m");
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

// The character set of the locale in force (LC_ALL, else LC_CTYPE, else
// LANG) is UTF-8, read from its name ("C.UTF-8", "en_GB.utf8@euro"): what
// the sysop's terminal shows is the name's promise, whether or not the
// locale's files are installed, and reading them would cost the door a
// locale's worth of memory.
bool LocaleIsUtf8() {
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

bool LocalIsUtf8() {
    return Ready().utf8;
}

void LocalWrite(std::string_view bytes) {
    Console& c = Ready();
    ReportFailure();
    while (c.fd >= 0 && !c.given) {
        bytes.remove_prefix(Hold(bytes));
        if (bytes.empty()) {
            return;
        }
        WriteOut(); // a full hold goes out at once
        ReportFailure();
        if (!HasRoom()) {
            AwaitRoom();
        }
    }
}

void LocalWrite(char c) {
    LocalWrite(std::string_view(&c, 1));
}

void LocalWriteLn(std::string_view bytes) {
    LocalWrite(bytes);
    LocalWrite("\r\n");
}

void LocalWriteRaw(std::string_view bytes) {
    if (!LocalIsTerminal()) {
        return;
    }
    Console& c = console;
    ReportFailure();
    while (!c.given) {
        bytes.remove_prefix(c.held.Append(bytes));
        if (bytes.empty()) {
            return;
        }
        WriteOut();
        ReportFailure();
        if (c.held.room() == 0) {
            AwaitRoom();
        }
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
    console = Console{};
}

void ConsoleNowhere() {
    ConsoleRebind();
    Ready();
    Bind(-1);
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
