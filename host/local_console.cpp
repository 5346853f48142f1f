#include "host/local_console.h"

#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/exit_chain.h"
#include "host/standard_streams.h"
#include "host/write_all.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::uint8_t LocalTextAttr = 0x07;

namespace {

struct Console {
    bool ready = false;
    int fd = STDOUT_FILENO;
    bool terminal = false;
    bool utf8 = false;
    std::size_t clearMatched = 0; // bytes of ESC [ 2 J seen so far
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

bool Utf8Locale() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) {
        return false;
    }
    bool utf8 = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    freelocale(loc);
    return utf8;
}

// What the console writes for a byte: on a UTF-8 terminal its code page
// 437 character (the control bytes that act there as they are), otherwise
// the byte itself.
std::string_view Glyph(const Console& c, const char& b) {
    return c.utf8 ? Cp437ForUtf8Terminal(static_cast<std::uint8_t>(b)) : std::string_view(&b, 1);
}

void ConsoleRelease();

Console& Ready() {
    if (!console.ready) {
        console.ready = true;
        detail::SetRelease(detail::Release::Console, ConsoleRelease);
        if (StandardStreamsAreCallers()) {
            console.fd = SameFile(STDERR_FILENO, STDOUT_FILENO) ? -1 : STDERR_FILENO;
        }
        console.terminal = console.fd >= 0 && isatty(console.fd) == 1;
        console.utf8 = console.terminal && Utf8Locale();
    }
    return console;
}

// Hands the bytes on; a failed write is a run-time error.
void Put(std::string_view bytes) {
    Console& c = Ready();
    if (c.fd < 0) {
        return;
    }
    if (int err = detail::WriteAll(c.fd, bytes); err != 0) {
        RunError(err == EBADF ? DosNotOpenForOutput : DosDiskWriteError, RunOp::Console,
                 "standard output");
    }
}

// The sysop's terminal gets its own colours back.
void ConsoleRelease() {
    if (console.ready && console.terminal) {
        (void)detail::WriteAll(console.fd, "\x1b[0m"); // at the end: nothing to report to
    }
}

} // namespace

bool LocalIsUtf8() {
    return Ready().utf8;
}

void LocalWrite(char c) {
    Console& con = Ready();
    Put(Glyph(con, c));
    if (con.terminal) {
        // A PC's ANSI driver homes the cursor when it clears the screen; a
        // terminal leaves it where it was, so the home is added here.
        static constexpr std::string_view clear = "[2J";
        con.clearMatched = c == clear[con.clearMatched] ? con.clearMatched + 1 : (c == 27 ? 1 : 0);
        if (con.clearMatched == clear.size()) {
            con.clearMatched = 0;
            Put("\x1b[H");
        }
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
    if (LocalIsTerminal()) {
        Put(bytes);
    }
}

bool LocalIsTerminal() {
    return Ready().terminal;
}

void ConsoleRebind() {
    console.ready = false;
    console.fd = STDOUT_FILENO;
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
