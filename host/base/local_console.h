// The local console: the door's standard output, which carries the local
// copy of everything sent to the caller, the exit report and progress lines.
//
// When it is not a terminal its bytes are exactly the bytes the system writes
// (code page 437, CR LF, ANSI sequences). On a terminal only the escape
// sequences a PC's ANSI driver acts on reach it (host/console_filter), and
// with a UTF-8 locale code page 437 characters are shown as their Unicode
// forms: the control bytes that act on a terminal (BEL, BS, TAB, LF, VT,
// FF, CR, ESC) keep their effect, the others are shown as the pictures a PC
// screen gives them; in any other locale bytes 128 to 159, control codes to
// an 8-bit terminal, are shown as letters (host/cp437). With the line bound to stdio the console is
// standard error when that is another file, and nowhere otherwise.
//
// The console never blocks in a write: what it is handed waits in its queue
// (host/output_queue) until standard output takes it, and every wait
// (host/waiting) writes it out first. A console that takes nothing makes
// its writers wait in the one wait, where signals still end the program;
// at the end of the run it is given up after a short while.
//
// A write that fails ends the program there with a run-time error, wherever
// the console writes out (at a wait, at a full hold), and so does a pipe
// whose reader has gone while the console holds nothing. From then on the
// console is standard error where that is another file, so that the exit
// report can be read there, and nowhere otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

// Binds the local output for the program: a standard output that cannot be
// written is a run-time error here rather than at the first write.
void OpenLocalOutput();

// Hands the bytes on as one run; while the console holds all it can, the
// writer waits in the one wait (with the room-wait hook, host/waiting). A
// failed write is a run-time error.
void LocalWrite(std::string_view bytes);
void LocalWrite(char c);
// The text and CR LF.
void LocalWriteLn(std::string_view bytes);

// Terminal control bytes as they stand: no code page conversion and no
// filter. Nothing goes into a console that is not a terminal.
void LocalWriteRaw(std::string_view bytes);

// Everything handed over written now, waiting as long as the console takes.
void LocalFlush();

bool LocalIsTerminal();

// The console's own text attribute (background * 16 + foreground), which
// its clear-screen operation (LocalClearScreen, host/text_screen) uses.
// Nothing is written when it changes.
extern std::uint8_t LocalTextAttr;

// The console is a terminal whose locale is UTF-8.
bool LocalIsUtf8();

// The character set of the locale in force (LC_ALL, else LC_CTYPE, else
// LANG) is UTF-8, as its name says ("C.UTF-8", "en_GB.utf8@euro").
bool LocaleIsUtf8();

} // namespace host
