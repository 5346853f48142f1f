/*
 * Runs one-key actions on the message until the caller saves or goes back to typing. Saving only
 * sets SaveNow and returns; the editor loop does the writing. Going on returns with SaveNow still
 * false. The other actions lead back to the prompt, except a confirmed abort, which leaves through
 * EndDoor. They work on the same MsgLines and LineCount that typed lines are stored in.
 */
#include "door/editor_menu.h"

#include "door/door_end.h"
#include "door/editor_buffer.h"
#include "door/editor_commands.h"
#include "door/editor_enter_line.h"
#include "door/editor_line_number.h"
#include "door/editor_list.h"
#include "door/editor_replace.h"
#include "door/msg_line.h"
#include "door/say.h"
#include "doorkit/door_io.h"

namespace {

// The menu stays open afterwards. Saving at this point leaves LineCount at 0, which
// WriteAutoMessage treats as an abort.
void StartOver() {
    LineCount = 0;
    DoorNewLine();
    SayLn(15, "Message cleared.... Hit \"C\" to Restart your Auto Message");
}

void ListWithQuestion() {
    bool numbered = AskYesNo(15, "With line numbers? ", 11);
    DoorNewLine();
    ListMessage(numbered);
}

void DeleteLine() {
    DoorNewLine();
    std::int16_t i = AskLineNumber("Line number to delete (");
    // A number outside the message, including the 0 of an empty answer, deletes nothing and brings
    // the menu back.
    if (InRange(i)) {
        RemoveLine(i);
    }
}

void ReplaceLine() {
    DoorNewLine();
    std::int16_t i = AskLineNumber("Line number to replace (");
    if (!InRange(i)) {
        return;
    }
    Say(3, "Old line reads");
    SayLn(15, ": ");
    ShowMsgLine(Line(i));
    DoorNewLine();
    Say(3, "Enter a new line to replace it with");
    SayLn(15, ": ");
    SetLocalColor(11);
    // The new text waits in a local because KeepHardReturn still has to look at the old line's
    // last byte.
    Str255 typed = EnterLine();
    Line(i) = KeepHardReturn(Line(i), typed);
}

void UpdateLine() {
    DoorNewLine();
    Say(3, "Line number to update ");
    SayLineRange(")? ");
    SetLocalColor(11);
    std::int16_t i = PickLineToUpdate();
    if (i == 0) {
        return;
    }
    SayLn(3, "Format: oldstr/newstr");
    Say(15, "Update: ");
    Str255 oldNew = EnterLine();
    // The line may come back unchanged, if the old text is not found or the result would be too
    // long; it is shown again in either case.
    ReplaceText(Line(i), oldNew);
    DoorNewLine();
    ShowMsgLine(Line(i));
    DoorNewLine();
    DoorNewLine();
}

void AbortMessage() {
    if (!AskYesNo(12, "Abort? ", 15)) {
        return;
    }
    DoorNewLine();
    SayLn(14, "AutoMsg Aborted");
    DoorNewLine();
    EndDoor();
}

// True when typing may go on.
bool ContinueMessage() {
    // At 25 lines the caller stays in the menu, where deleting a line or starting over makes room.
    if (LineCount >= MaxMsgLines) {
        RefuseTooLong();
        return false;
    }
    DoorNewLine();
    SayLn(15, "Continue your message...");
    return true;
}

// The key letter is kept apart from the rest of its word so that it can be shown in its own
// colour.
struct MenuHelpEntry {
    std::string_view letter;
    std::string_view rest;
};

constexpr MenuHelpEntry MenuHelp[] = {
    {"A", "bort message       "}, {"C", "ontinue message    "}, {"D", "elete a line       "},
    {"I", "nsert a line       "}, {"L", "ist the message    "}, {"R", "eplace a line      "},
    {"S", "ave the message    "}, {"U", "pdate part of line "}, {"Z", " Start message over "},
};

} // namespace

void EditMenu() {
    for (;;) {
        DoorNewLine();
        Say(11, "S,L,A,C,R,I,D,U,Z,? : ");
        SetLocalColor(3);
        char key = ' ';
        AskKey(key, "ZSULACRID?");
        switch (key) {
        case 'Z': StartOver(); break;
        case 'L': ListWithQuestion(); break;
        case 'D': DeleteLine(); break;
        case 'R': ReplaceLine(); break;
        case 'U': UpdateLine(); break;
        case 'I': InsertLineByNumber(true); break;
        case 'A': AbortMessage(); break;
        case 'S': SaveNow = true; return;
        case 'C':
            if (ContinueMessage()) {
                return;
            }
            break;
        case '?': ShowMenuHelp(); break;
        default: break;
        }
    }
}

void ShowMenuHelp() {
    DoorNewLine();
    for (const MenuHelpEntry& entry : MenuHelp) {
        Say(11, entry.letter);
        Say(3, entry.rest);
    }
    DoorNewLine();
}
