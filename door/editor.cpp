#include "door/editor.h"

#include "doorkit/host/local_console.h"

#include <string>

std::array<Str255, MaxMsgLines + 1> MsgLines;
std::int16_t LineCount = 0;
Str255 WrapCarry;
bool StoreLine = true;
bool OpenMenu = false;
bool SaveNow = false;

Str255 NumText(std::int16_t n) {
    return Str255(std::to_string(n));
}

void SetLocalColor(std::uint8_t n) {
    host::LocalTextAttr = static_cast<std::uint8_t>((host::LocalTextAttr & 0xF0) | (n & 0x0F));
}

// Filled in with the editor.
void WriteAutoMessage() {}
Str255 EnterLine() {
    return Str255();
}
