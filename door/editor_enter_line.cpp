/*
 * Reads keys one at a time into a TypedLine, echoing each change, until Enter or the 80-column
 * limit ends the line. P counts stored bytes and C counts screen columns; they drift apart because
 * colour codes and line feeds take no column and a stored backspace takes one back. At the limit
 * WrapWord may move the unfinished word into WrapCarry, and the next EnterLine call starts with
 * it. MsgColor is the colour of the echo and follows the codes typed.
 */
#include "door/editor_enter_line.h"

#include "door/auto_msg.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"

#include <string>

Str255 WrapCarry;

namespace {

constexpr int LineLimit = 160;  // p stays below it: at most 159 typed bytes
constexpr int ColumnLimit = 80; // c reaching it ends the line: 79 columns

constexpr std::uint8_t KeyTab = 9;
constexpr std::uint8_t KeyLineFeed = 10;
constexpr std::uint8_t KeyEnter = 13;
constexpr std::uint8_t KeyCtrlN = 14;
constexpr std::uint8_t KeyCtrlP = 16;
constexpr std::uint8_t KeyCtrlW = 23;
constexpr std::uint8_t KeyCtrlX = 24;

void Echo(std::string_view bytes) {
    DoorWrite(MsgColor, bytes);
}

void Echo(char b) {
    Echo(std::string_view(&b, 1));
}

// Advances P but leaves C alone, since the width of a byte depends on what it is; the caller
// adjusts C.
void Store(TypedLine& line, char b) {
    line.Bytes[static_cast<std::size_t>(line.P)] = b;
    ++line.P;
}

std::uint8_t ByteAt(const TypedLine& line, int pos) {
    return static_cast<std::uint8_t>(line.Bytes[static_cast<std::size_t>(pos)]);
}

bool IsBreak(std::uint8_t b) {
    return b == ' ' || b == Bs;
}

void EraseLine(TypedLine& line) {
    line.P = 1;
    for (int i = 1; i < line.C; ++i) {
        Echo("\b \b");
    }
    line.C = 1;
}

// After EraseChar, P points at the byte just erased, which is still in the array, so the loop ends
// once a break itself has gone. "ab cd" becomes "ab", the blank included.
void EraseWord(TypedLine& line) {
    do {
        EraseChar(line);
    } while (line.P > 1 && !IsBreak(ByteAt(line, line.P)));
}

// Stores two bytes, so the caller makes sure P is below 159. The digit is stored as its value 0 to
// 9, not as its character, which is what EraseChar looks for; a key that is no digit is swallowed.
void EnterColorCode(TypedLine& line) {
    std::uint8_t key = DoorGetKey();
    if (key < '0' || key > '9') {
        return;
    }
    auto digit = static_cast<std::uint8_t>(key - '0');
    Store(line, ColorMark);
    Store(line, static_cast<char>(digit));
    MsgColor = ColorCodeTable[digit];
}

void EnterTab(TypedLine& line) {
    // Moves P to the next multiple of 5: from 1 it adds 4 blanks, from 5 it adds 5. A tab that
    // would reach either limit is ignored, so it never causes a wrap.
    int n = 5 - line.P % 5;
    if (line.P + n >= LineLimit || line.C + n >= ColumnLimit) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        ++line.C;
        Echo(' ');
        Store(line, ' ');
    }
}

// One key of the table; true when it was Enter.
bool HandleKey(TypedLine& line, std::uint8_t key) {
    if (key >= 32) {
        if (line.P < LineLimit && line.C < ColumnLimit) {
            Store(line, static_cast<char>(key));
            ++line.C;
            Echo(static_cast<char>(key));
        }
        return false;
    }
    switch (key) {
    case Bs: EraseChar(line); break;
    case KeyCtrlX: EraseLine(line); break;
    case KeyCtrlW:
        if (line.P > 1) {
            EraseWord(line);
        }
        break;
    case KeyCtrlN:
        // The cursor steps back one column and the backspace is stored as text, so the next key
        // overprints: P grows while C shrinks.
        if (line.C > 1 && line.P < LineLimit) {
            Echo(Bs);
            Store(line, Bs);
            --line.C;
        }
        break;
    case KeyLineFeed:
        if (line.P < LineLimit) {
            Echo(Lf);
            Store(line, Lf);
        }
        break;
    case KeyCtrlP:
        if (CallerInfo.Graphics && line.P < LineLimit - 1) {
            EnterColorCode(line);
        }
        break;
    case KeyTab: EnterTab(line); break;
    case KeyEnter: return true;
    default: break;
    }
    return false;
}

// The word being typed when the columns ran out moves to the next line:
// wiped off the screen here, carried in WrapCarry.
void WrapWord(TypedLine& line, Str255& result) {
    // Searches back from the last byte for a blank or stored backspace; k ends at 0 when there is
    // none.
    int last = line.P - 1;
    int k = last;
    while (k > 0 && !IsBreak(ByteAt(line, k))) {
        --k;
    }
    // C is 80 here, so a word moves only if its break lies beyond byte 40; a longer word is simply
    // cut at the edge. With a break as the last byte there is nothing to carry.
    if (k > line.C / 2 && k != last) {
        auto n = static_cast<std::size_t>(last - k);
        // Bytes counts from 1 and result from 0, so index k is the byte after the break. With the
        // break at 70 and 79 bytes typed, 9 bytes are carried and 69 stay; the break itself is
        // dropped.
        WrapCarry = result.substr(static_cast<std::size_t>(k), n);
        Echo(std::string(n, Bs));
        Echo(std::string(n, ' '));
        result.resize(static_cast<std::size_t>(k - 1));
    }
}

} // namespace

void EraseChar(TypedLine& line) {
    if (line.P <= 1) {
        return;
    }
    int last = line.P - 1;
    std::uint8_t b = ByteAt(line, last);
    // A colour mark and its digit go together; the screen and C stay as they are because the pair
    // took no column.
    if (last >= 2 && ByteAt(line, last - 1) == ColorMark && b <= 9) {
        line.P -= 2;
        if (CallerInfo.Graphics) {
            MsgColor = ColorCodeTable[b];
        }
    } else if (b == Bs) {
        Echo(' ');
        ++line.C;
        --line.P;
    } else if (b != Lf) {
        Echo("\b \b");
        --line.C;
        --line.P;
    } else {
        --line.P;
    }
}

Str255 EnterLine() {
    MsgColor = ColorAttr{Black, LightGrey, 0};
    TypedLine line;
    if (!WrapCarry.empty()) {
        Echo(WrapCarry.view());
        for (char b : WrapCarry.view()) {
            Store(line, b);
        }
        WrapCarry.clear();
        // Each carried byte is counted as one column.
        line.C = line.P;
    }
    bool enter = false;
    do {
        // Testing for equality is enough, as a printable key adds one column and a tab stops short
        // of the limit.
        enter = HandleKey(line, DoorGetKey());
    } while (!enter && line.C != ColumnLimit);
    // The copy is made before wrapping, since WrapWord shortens the result and not the TypedLine.
    Str255 result(std::string_view(line.Bytes.data() + 1, static_cast<std::size_t>(line.P - 1)));
    if (!enter) {
        WrapWord(line, result);
    }
    DoorNewLine();
    if (enter) {
        result += HardReturnMark;
    }
    return result;
}
