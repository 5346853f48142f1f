/*
 * Keeps the message as an array counted from 1 plus LineCount, and the three flags of the current
 * pass, all as globals that the commands and the menu change directly. The line edits check no
 * bounds themselves, so callers test InRange and MaxMsgLines first.
 */
#include "door/editor_buffer.h"

#include "door/auto_msg.h"
#include "door/say.h"
#include "doorkit/door_output.h"

std::array<Str255, MaxMsgLines + 1> MsgLines;
std::int16_t LineCount = 0;
bool StoreLine = true;
bool OpenMenu = false;
bool SaveNow = false;

void StartPass() {
    StoreLine = true;
    OpenMenu = false;
    SaveNow = false;
}

void OpenLineBefore(std::int16_t i) {
    for (std::int16_t k = LineCount; k >= i; --k) {
        MsgLines[static_cast<std::size_t>(k + 1)] = MsgLines[static_cast<std::size_t>(k)];
    }
    ++LineCount;
}

void RemoveLine(std::int16_t i) {
    for (std::int16_t k = i; k < LineCount; ++k) {
        MsgLines[static_cast<std::size_t>(k)] = MsgLines[static_cast<std::size_t>(k + 1)];
    }
    --LineCount;
}

Str255 KeepHardReturn(const Str255& oldLine, const Str255& newLine) {
    const auto mark = static_cast<std::uint8_t>(HardReturnMark);
    bool oldHard = !oldLine.empty() && oldLine.back() == mark;
    bool newHard = !newLine.empty() && newLine.back() == mark;
    if (oldHard && !newHard) {
        return newLine + HardReturnMark;
    }
    return newLine;
}

void RefuseTooLong() {
    DoorNewLine();
    SayLn(LightRed, "More than 25 lines... Too long.");
}
