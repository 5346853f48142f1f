// Line entry: the keys of a typed line, colour codes and word wrap.
#pragma once

#include "host/codec/bounded_text.h"

#include <array>

// The end of a line that word wrap cut off; it begins the next line read.
extern Str255 WrapCarry;

// A line while it is typed. Bytes 1 to P - 1 hold it (index 0 is unused);
// C is 1 plus the screen columns it takes. Erased bytes stay behind P.
struct TypedLine {
    std::array<char, 256> Bytes{};
    int P = 1;
    int C = 1;
};

// The typed line, ended by Enter (with HardReturnMark) or by word wrap; the
// cursor is at the start of the next screen line afterwards.
Str255 EnterLine();
// The Backspace step of EnterLine.
void EraseChar(TypedLine& line);
