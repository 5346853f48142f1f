// The message editor: the buffer, line entry with colour codes and word wrap.
#pragma once

#include "doorkit/host/bounded_text.h"

#include <array>
#include <cstdint>

constexpr std::int16_t MaxMsgLines = 25;

extern std::array<Str255, MaxMsgLines + 1> MsgLines; // 1 to 25 are used
extern std::int16_t LineCount;
extern Str255 WrapCarry;
extern bool StoreLine;
extern bool OpenMenu;
extern bool SaveNow;

void WriteAutoMessage();
Str255 EnterLine();
Str255 NumText(std::int16_t n);
void SetLocalColor(std::uint8_t n);
