// The local console: the door's standard output, which carries the local
// copy of everything sent to the caller, the exit report and progress lines.
//
// When it is not a terminal its bytes are exactly the bytes the system writes
// (code page 437, CR LF, ANSI sequences). On a terminal with a UTF-8 locale
// code page 437 characters are shown as their Unicode forms; control bytes
// keep their effect. With the line bound to stdio the console is standard
// error when that is another file, and nowhere otherwise.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// Each byte is handed on at once; a failed write is a run-time error.
void LocalWrite(char c);
void LocalWrite(std::string_view bytes);
// The text and CR LF.
void LocalWriteLn(std::string_view bytes);

// Terminal control bytes as they stand, in one write: no code page
// conversion. Nothing goes into a console that is not a terminal.
void LocalWriteRaw(std::string_view bytes);

bool LocalIsTerminal();

// The console's own text attribute (background * 16 + foreground), which
// its clear-screen operation uses. Nothing is written when it changes.
extern std::uint8_t LocalTextAttr;

// Clears the console's screen in LocalTextAttr, cursor to the top left,
// and with it the text screen. Writes nothing into a console that is not a
// terminal.
void LocalClearScreen();

// The UTF-8 form of a code page 437 byte, for a terminal that shows Unicode.
std::string_view Cp437ToUtf8(std::uint8_t b);

} // namespace host
