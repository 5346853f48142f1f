#include "door/editor.h"

#include "door/auto_msg.h"
#include "door/auto_msg_save.h"
#include "door/door_end.h"
#include "door/editor_buffer.h"
#include "door/editor_commands.h"
#include "door/editor_enter_line.h"
#include "door/editor_menu.h"
#include "door/say.h"
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"

#include <span>

namespace {

constexpr std::int16_t WarnAtLines = MaxMsgLines - 5;

void ShowOpeningText() {
    Say(Cyan, "You have a maximum of ");
    Say(LightCyan, NumText(MaxMsgLines));
    SayLn(Cyan, " lines.");
    Say(LightCyan, "Enter ");
    Say(White, "\"/HELP\"");
    SayLn(LightCyan, " for help with commands");
    SayLn(Yellow, RuleText());
    SetLocalColor(LightGrey);
}

void StoreTypedLine(const Str255& line) {
    if (LineCount >= MaxMsgLines) {
        // Typing never begins with a full buffer; should it, the line is
        // refused rather than stored as a 26th.
        RefuseTooLong();
        OpenMenu = true;
        return;
    }
    ++LineCount;
    MsgLines[static_cast<std::size_t>(LineCount)] = line;
    if (LineCount == MaxMsgLines) {
        OpenMenu = true;
    }
    if (LineCount == WarnAtLines) {
        Say(Red, "=");
        Say(LightRed, "5");
        SayLn(Red, " lines left =");
    }
}

} // namespace

void StartNewMessage() {
    LineCount = 0;
    WrapCarry.clear();
}

void WriteAutoMessage() {
    StartNewMessage();
    DoorNewLine();
    ShowOpeningText();
    for (;;) {
        StartPass();
        Str255 line = EnterLine();
        if (line.size() >= 2 && line[0] == Lf && line[1] == '/') {
            line.erase(0);
        }
        CheckCommand(line);
        if (StoreLine) {
            StoreTypedLine(line);
        }
        if (LineCount >= MaxMsgLines) {
            // Full without a line typed ("/AL" at 24 lines): the menu opens
            // as after the 25th line, since the next typed line has no room.
            OpenMenu = true;
        }
        if (!OpenMenu) {
            continue;
        }
        if (!SaveNow) {
            EditMenu();
        }
        if (SaveNow) {
            break;
        }
    }
    if (LineCount == 0) {
        DoorNewLine();
        SayLn(White, "Aborted, file not saved.");
        EndDoor();
    }
    SaveAutoMessage(
        std::span<const Str255>(MsgLines.data() + 1, static_cast<std::size_t>(LineCount)));
}
