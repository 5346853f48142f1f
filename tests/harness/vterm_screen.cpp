/*
 * Runs a program's output through libvterm and reads the resulting grid back as text and colour
 * codes. Feed hands UTF-8 input straight on and sends code page 437 input through Translate first,
 * so the emulator itself is in UTF-8 mode either way. Cell is where the grid is read; RowText,
 * Text and RowColours build on it, while the cursor position comes from the emulator's state
 * layer.
 */
#include "tests/harness/vterm_screen.h"

#include "host/codec/cp437.h"

#include <vterm.h>

namespace harness {

// Picks the sequence length by range and puts six bits in each following byte: 0x2588 becomes E2
// 96 88.
std::string Utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

namespace {

// ANSI colour index to PC colour.
constexpr int PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Colour(const VTermColor& c, bool foreground) {
    // A default colour is marked by a flag of its own, so it has to be told apart before the index
    // is used. Indexes from 16 up have no PC counterpart.
    if (!VTERM_COLOR_IS_INDEXED(&c) ||
        (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) ||
        c.indexed.idx >= 16) {
        return -1;
    }
    // The table swaps the red and blue bits, and bit 3 is kept as the bright bit: index 9 gives 4
    // | 8 = 12, light red.
    return PcColour[c.indexed.idx & 7] | (c.indexed.idx & 8);
}

} // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        out += host::Cp437ShownUtf8(b);
    }
    return out;
}

VtermScreen::VtermScreen(Charset charset, int rows, int cols)
    : rows_(rows), cols_(cols), charset_(charset), vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    // Bright colours come as bold, as on a PC's ANSI driver.
    vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
}

VtermScreen::~VtermScreen() {
    // This frees the screen and state layers too, so screen_ needs no release of its own.
    vterm_free(vt_);
}

// The caller's terminal: the bytes as a PC's ANSI driver takes them.
std::string VtermScreen::Translate(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        // The unfinished sequence lives in a member, so one split between two Feed calls is still
        // recognised whole.
        if (!pendingEscape_.empty()) {
            pendingEscape_ += ch;
            // From the third byte on, a byte in 0x40-0x7E ends the sequence; a second byte other
            // than '[' ends it at once.
            bool done = pendingEscape_.size() > 2 ? (b >= 0x40 && b <= 0x7E)
                                                  : pendingEscape_.size() == 2 && b != '[';
            // A sequence still open at 33 bytes is passed on as it stands, so a stray ESC cannot
            // swallow the rest of the output.
            if (done || pendingEscape_.size() > 32) {
                out += pendingEscape_;
                if (pendingEscape_ == "\x1b[2J") {
                    out += "\x1b[H";
                }
                pendingEscape_.clear();
            }
            continue;
        }
        switch (b) {
        case 27: pendingEscape_.assign(1, static_cast<char>(27)); break;
        case 0: break;
        case 7:
        case 8:
        case 9:
        case 10:
        case 13: out += ch; break;
        case 12: out += "\x1b[2J\x1b[H"; break;
        default: out += host::Cp437ShownUtf8(b);
        }
    }
    return out;
}

void VtermScreen::Feed(std::string_view bytes) {
    if (charset_ == Charset::Cp437) {
        std::string t = Translate(bytes);
        vterm_input_write(vt_, t.data(), t.size());
    } else {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }
}

ScreenCell VtermScreen::Cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    ScreenCell out;
    out.Char = cell.chars[0] == 0 ? std::string(" ") : Utf8(cell.chars[0]);
    // Further entries are combining marks on the same cell; a zero ends the list early.
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        out.Char += Utf8(cell.chars[i]);
    }
    out.Foreground = Colour(cell.fg, true);
    out.Background = Colour(cell.bg, false);
    out.Blink = cell.attrs.blink != 0;
    return out;
}

std::string VtermScreen::RowText(int row) const {
    std::string s;
    std::size_t keep = 0;
    for (int c = 0; c < cols_; ++c) {
        s += Cell(row, c).Char;
        // A multi-byte character ends in a byte of 0x80 or more, so comparing the last byte finds
        // real blanks only.
        if (s.back() != ' ') {
            keep = s.size();
        }
    }
    s.resize(keep);
    return s;
}

std::string VtermScreen::Text() const {
    std::string s;
    for (int r = 0; r < rows_; ++r) {
        s += RowText(r) + "\n";
    }
    return s;
}

std::string VtermScreen::RowColours(int row) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) {
        ScreenCell cell = Cell(row, c);
        bool blackBackground = cell.Background == 0;
        if (cell.Char == " ") {
            s += blackBackground || cell.Background < 0 ? ' ' : '?';
        } else if (blackBackground && cell.Foreground >= 0 && !cell.Blink) {
            s += "0123456789ABCDEF"[cell.Foreground];
        } else if (blackBackground && cell.Blink && cell.Foreground == 12) {
            s += 'b';
        } else {
            s += '?';
        }
    }
    // In an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole string
    // goes.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

int VtermScreen::CursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtermScreen::CursorCol() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

} // namespace harness
