/*
 * Prints the message between two rules with its total, and keeps the command that asked for it out
 * of the message.
 */
#include "door/editor_list.h"

#include "door/auto_msg.h"
#include "door/editor_buffer.h"
#include "door/msg_line.h"
#include "door/say.h"
#include "doorkit/door_io.h"

void ListMessage(bool numbered) {
    SayLn(7, " ");
    SayLn(14, RuleText());
    for (std::int16_t i = 1; i <= LineCount; ++i) {
        if (numbered) {
            Say(14, NumText(i));
            Say(15, ": ");
        }
        ShowMsgLine(MsgLines[static_cast<std::size_t>(i)]);
        if (ShownChars != 0) {
            DoorNewLine();
        }
    }
    SayLn(14, RuleText());
    Say(15, "---===>");
    Say(14, " Total lines: ");
    SayLn(11, NumText(LineCount));
    DoorNewLine();
    // Has no effect when the menu lists, since StartPass sets the flag again before the next typed
    // line.
    StoreLine = false;
}
