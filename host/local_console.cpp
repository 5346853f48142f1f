#include "host/local_console.h"

#include "host/dos_error.h"
#include "host/exit_chain.h"
#include "host/standard_streams.h"
#include "host/write_all.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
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
    std::array<std::string, 256> glyphs; // what a byte is written as
    std::size_t clearMatched = 0;        // bytes of ESC [ 2 J seen so far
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

// The code page 437 pictures of the control bytes, which iconv passes
// through as controls. A PC screen shows them as characters, one cell each.
constexpr const char* ControlPictures[32] = {
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* DelPicture = "\u2302";

// The bytes that act on a terminal and so keep their effect there.
bool ActsOnTerminal(std::uint8_t b) {
    return b == 7 || b == 8 || b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b == 27;
}

struct Pictures {
    std::array<std::string, 256> of;
    Pictures() {
        for (int b = 0; b < 128; ++b) {
            of[b] = std::string(1, static_cast<char>(b));
        }
        for (int b = 0; b < 32; ++b) {
            of[b] = ControlPictures[b];
        }
        of[127] = DelPicture;
        iconv_t cd = iconv_open("UTF-8", "CP437");
        for (int b = 128; b < 256; ++b) {
            of[b] = "?";
            if (cd == reinterpret_cast<iconv_t>(-1)) {
                continue;
            }
            char in = static_cast<char>(b);
            char out[8];
            char* ip = &in;
            char* op = out;
            size_t il = 1;
            size_t ol = sizeof out;
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) {
                of[b].assign(out, static_cast<size_t>(op - out));
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd);
        }
    }
};

const Pictures& AllPictures() {
    static const Pictures pictures;
    return pictures;
}

// What the console writes for each byte: on a UTF-8 terminal the picture of
// every byte that does nothing there (NUL stays, as a terminal skips it and
// the door never shows one), otherwise the byte itself.
void BuildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        auto u = static_cast<std::uint8_t>(b);
        bool picture = console.utf8 && u != 0 && !ActsOnTerminal(u) && (u < 32 || u >= 127);
        console.glyphs[b] = picture ? AllPictures().of[b] : std::string(1, static_cast<char>(b));
    }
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
        BuildGlyphs();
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

std::string_view Cp437ToUtf8(std::uint8_t b) {
    return AllPictures().of[b];
}

bool LocalIsUtf8() {
    return Ready().utf8;
}

void LocalWrite(char c) {
    Console& con = Ready();
    Put(con.glyphs[static_cast<std::uint8_t>(c)]);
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
