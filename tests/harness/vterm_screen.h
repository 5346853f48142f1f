// A terminal emulator (libvterm) for the end-to-end tests: the bytes a
// program wrote are fed in and the rendered screen is read back, cell by
// cell, as characters and PC colours.
//
// Two kinds of terminal: an ANSI-BBS terminal in code page 437, as callers
// on BBS terminal programs have (each byte one character, control bytes
// shown as their pictures except the few that act, form feed clearing the
// screen, ESC[2J homing the cursor as ANSI.SYS does); and a VT-type
// terminal in UTF-8 (xterm and its kind: ESC[2J leaves the cursor where it
// is, a control byte takes no cell), as the local console is when the
// locale is UTF-8 and a caller is when the door is told FOSSIL_CHARSET=UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace harness {

enum class Charset {
    Cp437, // an ANSI-BBS terminal
    Utf8,  // a VT-type terminal in UTF-8
};

// One cell: its character in UTF-8 (a blank when empty) and its colours as
// the PC's: foreground 0-15, background 0-7; -1 for the terminal's default
// colour, which no PC attribute gives.
struct ScreenCell {
    std::string Char;
    int Foreground = -1;
    int Background = -1;
    bool Blink = false;
};

class VtermScreen {
  public:
    explicit VtermScreen(Charset charset, int rows = 25, int cols = 80);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void Feed(std::string_view bytes);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    ScreenCell Cell(int row, int col) const; // 0-based
    // A row's characters, trailing blanks dropped.
    std::string RowText(int row) const;
    // Every row's text, one a line.
    std::string Text() const;
    // A row's colours, one character a cell: for a character on black the
    // PC foreground as a hex digit ('b' for blinking light red, the only
    // blinking colour the door has), for a blank on black or the default
    // background a blank, '?' for anything else; trailing blanks dropped.
    std::string RowColours(int row) const;
    int CursorRow() const;
    int CursorCol() const;

  private:
    std::string Translate(std::string_view bytes);

    int rows_;
    int cols_;
    Charset charset_;
    VTerm* vt_;
    VTermScreen* screen_;
    std::string pendingEscape_; // an ESC sequence not yet complete (code page 437)
};

// A code point in UTF-8.
std::string Utf8(std::uint32_t cp);

// UTF-8 of code page 437 bytes as a PC screen shows them (printable
// characters and the pictures of control bytes).
std::string Cp437ToUtf8(std::string_view bytes);

} // namespace harness
