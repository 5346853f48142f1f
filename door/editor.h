// The message editor: the buffer, line entry with colour codes and word wrap.
#pragma once

#include "host/bounded_text.h"

#include <array>
#include <cstdint>

constexpr std::int16_t MaxMsgLines = 25;

extern std::array<Str255, MaxMsgLines + 1> MsgLines; // 1 to 25 are used
extern std::int16_t LineCount;
extern Str255 WrapCarry;
extern bool StoreLine;
extern bool OpenMenu;
extern bool SaveNow;

// A line while it is typed. Bytes 1 to P - 1 hold it (index 0 is unused);
// C is 1 plus the screen columns it takes. Erased bytes stay behind P.
struct TypedLine {
    std::array<char, 256> Bytes{};
    int P = 1;
    int C = 1;
};

void WriteAutoMessage();
Str255 EnterLine();
void EraseChar(TypedLine& line);
Str255 NumText(std::int16_t n);
void SetLocalColor(std::uint8_t n);
