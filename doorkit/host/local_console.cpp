/*
 * Writes the door's local copy to a descriptor chosen at first use. Ready settles descriptor,
 * terminal state, character set and glyph table once, so a later change of binding or locale has
 * no effect. Text goes byte by byte through LocalWrite, which may convert it, while control
 * sequences go straight to WriteAll.
 */
#include "doorkit/host/local_console.h"

#include "doorkit/host/exit_chain.h"
#include "doorkit/host/line_driver.h"
#include "doorkit/host/poll_sources.h"
#include "doorkit/host/text_screen.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::uint8_t LocalTextAttr = 0x07;

namespace {

// A descriptor of -1 means there is nowhere to write, and output is dropped.
struct Console {
    bool ready = false;
    int fd = STDOUT_FILENO;
    bool terminal = false;
    bool utf8 = false;
    std::array<std::string, 256> glyphs;
};

Console console;

// Compares device and inode, so two descriptors opened separately on one file match. A failed
// fstat counts as different.
bool SameFile(int a, int b) {
    struct stat sa {
    }, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Each byte first stands for itself, which remains the fallback when the converter is not
// available or rejects a byte. Only 128 to 255 are converted: 0xFE becomes the three bytes E2 96
// A0.
void BuildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        console.glyphs[b] = std::string(1, static_cast<char>(b));
    }
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return;
    }
    for (int b = 128; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1;
        size_t ol = sizeof out;
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) {
            console.glyphs[b].assign(out, static_cast<size_t>(op - out));
        }
        // Resets the converter, so a failed byte cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
}

Console& Ready() {
    if (!console.ready) {
        console.ready = true;
        if (StdioLineBound()) {
            // Standard output then carries the caller's line, and the local copy must not mix into
            // it.
            console.fd = SameFile(STDERR_FILENO, STDOUT_FILENO) ? -1 : STDERR_FILENO;
        }
        console.terminal = console.fd >= 0 && isatty(console.fd) == 1;
        if (console.terminal) {
            // Has to precede nl_langinfo, which reports the current locale; a C program starts in
            // the "C" locale.
            std::setlocale(LC_CTYPE, "");
            console.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        }
        BuildGlyphs();
    }
    return console;
}

void WriteAll(const char* p, size_t n) {
    Console& c = Ready();
    if (c.fd < 0) {
        return;
    }
    // A write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted one is repeated.
    while (n > 0) {
        ssize_t w = write(c.fd, p, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            RunError(101, RunOp::Console, "standard output");
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

} // namespace

std::string_view Cp437ToUtf8(std::uint8_t b) {
    return Ready().glyphs[b];
}

void LocalWrite(char c) {
    Console& con = Ready();
    auto b = static_cast<std::uint8_t>(c);
    if (con.utf8 && b >= 128) {
        const std::string& g = con.glyphs[b];
        WriteAll(g.data(), g.size());
    } else {
        WriteAll(&c, 1);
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
        WriteAll(bytes.data(), bytes.size());
    }
}

bool LocalIsTerminal() {
    return Ready().terminal;
}

void LocalClearScreen() {
    // Done before the terminal test, so the text screen is cleared even when the console is a
    // file.
    ScreenCleared(LocalTextAttr);
    if (!LocalIsTerminal()) {
        return;
    }
    // PC colours and ANSI colours swap red and blue. An attribute of 0x1E (bright yellow on blue)
    // gives "0;1;33;44".
    static constexpr char ansi[] = "04261537";
    int fg = LocalTextAttr & 0x0F;
    int bg = (LocalTextAttr >> 4) & 0x07;
    std::string seq = "\x1b[0;";
    seq += fg > 7 ? "1;3" : "3";
    seq += ansi[fg & 7];
    seq += ";4";
    seq += ansi[bg];
    seq += "m\x1b[2J\x1b[H";
    WriteAll(seq.data(), seq.size());
}

namespace detail {
void ConsoleRelease() {}
} // namespace detail

} // namespace host
