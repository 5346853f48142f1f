/*
 * Loops on a one-key prompt and runs each action on the shared message buffer until the caller
 * saves or goes on typing. Saving sets SaveNow, which makes WriteAutoMessage leave its own loop;
 * continuing leaves it false, so a new pass begins. Aborting ends the door from inside the menu.
 * The other actions come back to the prompt.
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
#include "doorkit/door_output.h"

namespace {

// Stays in the menu with an empty message. Choosing S now makes WriteAutoMessage report an abort
// and end the door, as there are no lines to save.
void StartOver() {
    LineCount = 0;
    DoorNewLine();
    SayLn(White, "Message cleared.... Hit \"C\" to Restart your Auto Message");
}

void ListWithQuestion() {
    bool numbered = AskYesNo(White, "With line numbers? ", LightCyan);
    DoorNewLine();
    ListMessage(numbered);
}

void DeleteLine() {
    DoorNewLine();
    std::int16_t i = AskLineNumber("Line number to delete (");
    // With an empty message no number is in range, so RemoveLine never runs with a count of 0.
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
    Say(Cyan, "Old line reads");
    SayLn(White, ": ");
    ShowMsgLine(Line(i));
    DoorNewLine();
    Say(Cyan, "Enter a new line to replace it with");
    SayLn(White, ": ");
    SetLocalColor(LightCyan);
    Str255 typed = EnterLine();
    // The old line is replaced only after typing has ended, so its hard return can still be read
    // here and passed on to a wrapped line.
    Line(i) = KeepHardReturn(Line(i), typed);
}

void UpdateLine() {
    DoorNewLine();
    Say(Cyan, "Line number to update ");
    SayLineRange(")? ");
    SetLocalColor(LightCyan);
    std::int16_t i = PickLineToUpdate();
    // The answer named no line; the menu prompt simply comes back.
    if (i == 0) {
        return;
    }
    SayLn(Cyan, "Format: oldstr/newstr");
    Say(White, "Update: ");
    Str255 oldNew = EnterLine();
    // The trailing hard return of the typed text is left to ReplaceText, which changes the line in
    // place or leaves it as it was.
    ReplaceText(Line(i), oldNew);
    DoorNewLine();
    ShowMsgLine(Line(i));
    DoorNewLine();
    DoorNewLine();
}

void AbortMessage() {
    // Only yes goes further, and EndDoor never returns, so the menu loop resumes just after a no.
    if (!AskYesNo(LightRed, "Abort? ", White)) {
        return;
    }
    DoorNewLine();
    SayLn(Yellow, "AutoMsg Aborted");
    DoorNewLine();
    EndDoor();
}

// True when typing may go on.
bool ContinueMessage() {
    // At 25 lines the next typed line would have no slot, so the caller stays in the menu and has
    // to delete a line, start over, save or abort.
    if (LineCount >= MaxMsgLines) {
        RefuseTooLong();
        return false;
    }
    DoorNewLine();
    SayLn(White, "Continue your message...");
    return true;
}

struct MenuHelpEntry {
    std::string_view letter;
    std::string_view rest;
};

// The first letter is kept apart so that it can be shown in the colour of the menu keys.
constexpr MenuHelpEntry MenuHelp[] = {
    {"A", "bort message       "}, {"C", "ontinue message    "}, {"D", "elete a line       "},
    {"I", "nsert a line       "}, {"L", "ist the message    "}, {"R", "eplace a line      "},
    {"S", "ave the message    "}, {"U", "pdate part of line "}, {"Z", " Start message over "},
};

} // namespace

void EditMenu() {
    for (;;) {
        DoorNewLine();
        Say(LightCyan, "S,L,A,C,R,I,D,U,Z,? : ");
        SetLocalColor(Cyan);
        char key = ' ';
        // The ten keys offered here are the ten cases below; a new action has to be added in both
        // places.
        AskKey(key, "ZSULACRID?");
        switch (key) {
        case 'Z': StartOver(); break;
        case 'L': ListWithQuestion(); break;
        case 'D': DeleteLine(); break;
        case 'R': ReplaceLine(); break;
        case 'U': UpdateLine(); break;
        // The result is ignored because a refused insert has already been announced, and the
        // prompt follows either way.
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
    // No line end is sent between entries; the blanks padding each text keep them apart.
    for (const MenuHelpEntry& entry : MenuHelp) {
        Say(LightCyan, entry.letter);
        Say(Cyan, entry.rest);
    }
    DoorNewLine();
}
