#include "host/base/local_console.h"

#include "host/base/device.h"
#include "host/base/dos_error.h"
#include "host/base/exit_chain.h"
#include "host/base/output_queue.h"
#include "host/base/process.h"
#include "host/base/standard_streams.h"
#include "host/base/system_wait.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"
#include "host/codec/console_filter.h"
#include "host/codec/cp437.h"
#include "host/codec/letter_case.h"

#include <array>
#include <cstdlib>
#include <string>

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

using detail::Handle;
using detail::WriteFailure;

struct Console {
    bool ready = false;
    detail::Device device; // not open: nowhere
    bool terminal = false;
    bool utf8 = false;
    ConsoleFilter filter; // on a terminal
    char glyph = 0;       // the last one Glyph gave on a terminal without UTF-8
    bool pipe = false;    // a pipe: a reader that has gone is seen while nothing is held
    WriteFailure failed = WriteFailure::None; // why a write failed
    bool given = false;                       // given up at the end: everything goes nowhere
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

Handle StdOut() {
    return detail::StandardHandle(detail::StandardStream::Output);
}
Handle StdErr() {
    return detail::StandardHandle(detail::StandardStream::Error);
}

// The console writes to `h` from now on (NoHandle: nowhere).
void Bind(Handle h) {
    Console& c = console;
    if (!detail::AdoptDevice(c.device, h, detail::DeviceUse::Console)) {
        c.device = detail::Device{};
        c.device.handle = h; // a handle that is not open fails at its first write
    }
    c.held.Bind(c.device);
    c.terminal = c.device.kind == detail::DeviceKind::Terminal;
    c.utf8 = c.terminal && LocaleIsUtf8();
    c.pipe = c.device.kind == detail::DeviceKind::Pipe;
    c.filter.Reset();
}

// Standard error, when it is another file than standard output and open
// for writing: where the end of a program whose standard output failed
// can still be read.
bool StderrApart() {
    return detail::HandleWritable(StdErr()) && !detail::SameFile(StdErr(), StdOut());
}

Console& Ready() {
    if (!console.ready) {
        console.ready = true;
        JoinTheHost();
        Handle h = StdOut();
        if (StandardStreamsAreCallers()) {
            h = detail::SameFile(StdErr(), StdOut()) ? detail::NoHandle : StdErr();
        }
        Bind(h);
    }
    return console;
}

// A failed write is a run-time error, reported once: from then on the
// console is standard error where that is apart, so that the exit report
// and the rest of the end can be read there, and nowhere otherwise.
void ReportFailure() {
    if (WriteFailure why = console.failed; why != WriteFailure::None) {
        console.failed = WriteFailure::None;
        console.held.Clear();
        Bind(console.device.handle == StdOut() && StderrApart() ? StdErr() : detail::NoHandle);
        RunError(why == WriteFailure::NotOpen ? DosNotOpenForOutput : DosDiskWriteError,
                 RunOp::Console, "standard output");
    }
}

// A write of the local copy that failed ends the program there, wherever
// the write-out happens (a wait, a full hold), as a failed write always
// has. While the program ends, the failure is kept for the next write to
// report: the exit chain and the releases go on around it.
void Failed(WriteFailure why) {
    console.failed = why;
    console.held.Clear();
    if (!Terminating()) {
        ReportFailure();
    }
}

// Writes what the console holds, as far as it takes it now.
void WriteOut() {
    Console& c = console;
    if (c.failed == WriteFailure::None && !c.given &&
        c.held.WriteOut() == detail::OutputQueue::Outcome::Failed) {
        Failed(detail::LastWriteFailure());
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
    if (c.failed != WriteFailure::None || c.given) {
        return;
    }
    switch (c.held.Drain(Terminating() ? EndPatienceMs : -1)) {
    case detail::OutputQueue::Outcome::Failed: Failed(detail::LastWriteFailure()); break;
    case detail::OutputQueue::Outcome::GivenUp: c.given = true; break;
    default: break;
    }
}

// Writes out what the console holds; what standard output does not take
// waits for room. A pipe holding nothing is still watched: its reader's
// going (an error of the pipe) fails every write from then on, so the
// program ends while it waits, not at its next output.
int ConsoleWaitSetup(detail::WaitEntry* entries, unsigned, int& timeoutMs) {
    Console& c = console;
    if (!c.ready || !c.device.IsOpen() || c.failed != WriteFailure::None || c.given) {
        return 0;
    }
    if (!c.held.empty() &&
        c.held.WriteOutForWait(timeoutMs) == detail::OutputQueue::Outcome::Failed) {
        Failed(detail::LastWriteFailure());
        return 0;
    }
    if (c.held.empty() && !c.pipe) {
        return 0;
    }
    entries[0] = detail::WaitEntry{&c.device, c.held.empty() ? 0u : detail::EventOut, 0};
    return 1;
}

void ConsoleWaitDone(const detail::WaitEntry* entries, int count) {
    if (count == 0 || entries[0].got == 0) {
        return;
    }
    if (console.held.empty() && (entries[0].got & detail::EventError) != 0) {
        Failed(WriteFailure::Other); // the pipe's reader has gone
        return;
    }
    WriteOut();
}

// The last bytes written, and the sysop's terminal gets its own colours
// back. A write that failed ends the program as a failed write of the
// local copy always does: the exit report was among the last bytes.
void ConsoleRelease() {
    if (!console.ready || !console.device.IsOpen()) {
        return;
    }
    WriteAllHeld();
    if (console.terminal && console.failed == WriteFailure::None && !console.given) {
        console.held.Append("\x1b[0m");
        WriteAllHeld();
    }
    ReportFailure();
}

const detail::WaitSource ConsoleSource = {1, ConsoleWaitSetup, ConsoleWaitDone};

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
    while (c.device.IsOpen() && !c.given) {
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
    Bind(detail::NoHandle);
}

void OpenLocalOutput() {
    Console& c = Ready();
    if (!c.device.IsOpen()) {
        return;
    }
    if (!detail::HandleWritable(c.device.handle)) {
        RunError(DosNotOpenForOutput, RunOp::Console, "standard output");
    }
}

} // namespace host
