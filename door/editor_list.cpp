/*
 * Prints the message from the shared buffer between two rules, followed by its line count.
 */
#include "door/editor_list.h"

#include "door/auto_msg.h"
#include "door/editor_buffer.h"
#include "door/msg_line.h"
#include "door/say.h"
#include "doorkit/door_output.h"

void ListMessage(bool numbered) {
    SayLn(LightGrey, " ");
    SayLn(Yellow, RuleText());
    for (std::int16_t i = 1; i <= LineCount; ++i) {
        if (numbered) {
            Say(Yellow, NumText(i));
            Say(White, ": ");
        }
        ShowMsgLine(MsgLines[static_cast<std::size_t>(i)]);
        if (ShownChars != 0) {
            DoorNewLine();
        }
    }
    SayLn(Yellow, RuleText());
    Say(White, "---===>");
    Say(Yellow, " Total lines: ");
    SayLn(LightCyan, NumText(LineCount));
    DoorNewLine();
    // Keeps a typed "/LI" out of the message. When the edit menu lists, the pass has already
    // stored its line, so this changes nothing there.
    StoreLine = false;
}
