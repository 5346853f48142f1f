// The local console: the door's standard output, which carries the local
// copy of everything sent to the caller, the exit report and progress lines.
//
// When it is not a terminal its bytes are exactly the bytes the system writes
// (code page 437, CR LF, ANSI sequences). On a terminal with a UTF-8 locale
// code page 437 characters are shown as their Unicode forms: the control
// bytes that act on a terminal (BEL, BS, TAB, LF, VT, FF, CR, ESC) keep
// their effect, the others are shown as the pictures a PC screen gives them.
// With the line bound to stdio the console is standard error when that is
// another file, and nowhere otherwise.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// Binds the local output for the program: a standard output that cannot be
// written is a run-time error here rather than at the first write.
void OpenLocalOutput();

// Each byte is handed on at once; a failed write is a run-time error.
void LocalWrite(char c);
void LocalWrite(std::string_view bytes);
// The text and CR LF.
void LocalWriteLn(std::string_view bytes);

// Terminal control bytes as they stand, in one write: no code page
// conversion. Nothing goes into a console that is not a terminal.
void LocalWriteRaw(std::string_view bytes);

bool LocalIsTerminal();

// Looks at standard output afresh, for a program (or a test) that has moved
// another file onto it.
void ConsoleRebind();

// The console's own text attribute (background * 16 + foreground), which
// its clear-screen operation (LocalClearScreen, host/text_screen) uses.
// Nothing is written when it changes.
extern std::uint8_t LocalTextAttr;

// The console is a terminal whose locale is UTF-8.
bool LocalIsUtf8();

} // namespace host
