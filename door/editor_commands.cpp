/*
 * Recognises a slash command by its first three bytes, runs it on the shared message buffer, and
 * tells the editor loop through StoreLine, OpenMenu and SaveNow what to do next. StartPass has set
 * the flags before CheckCommand runs, so a command changes just those that differ from plain text.
 * Inserting and replacing read further text through EnterLine, the same routine that read the
 * command. InsertLineByNumber also serves the edit menu.
 */
#include "door/editor_commands.h"

#include "door/auto_msg.h"
#include "door/door_end.h"
#include "door/editor_buffer.h"
#include "door/editor_enter_line.h"
#include "door/editor_line_number.h"
#include "door/editor_list.h"
#include "door/editor_replace.h"
#include "door/msg_line.h"
#include "door/say.h"
#include "doorkit/door_output.h"
#include "host/codec/letter_case.h"

namespace {

// Works on whichever line number is answered. A number outside the message ends the command
// without a word.
void ReplaceLastLine() {
    if (LineCount < 1) {
        return;
    }
    DoorNewLine();
    std::int16_t i = AskLineNumber("Line number to replace (");
    if (!InRange(i)) {
        return;
    }
    Say(Cyan, "Old line");
    SayLn(White, ": ");
    ShowMsgLine(Line(i));
    Say(LightMagenta, "Enter new line");
    SayLn(White, ": ");
    SetLocalColor(LightCyan);
    Str255 typed = EnterLine();
    // A line that ended by word wrap comes back without the mark, and KeepHardReturn then adds it
    // if the old line had one.
    Line(i) = KeepHardReturn(Line(i), typed);
}

// Needs at least three bytes, which CheckCommand has tested. "/C:Hello" becomes CenterMark,
// "Hello" and a hard return; the mark is added when word wrap ended the line, so a centred line
// always ends hard.
void CenterLine(Str255& line) {
    Str255 rest = line.substr(3);
    if (rest.empty() || rest.back() != static_cast<std::uint8_t>(HardReturnMark)) {
        rest += HardReturnMark;
    }
    line = Str255(std::string_view(&CenterMark, 1)) + rest;
}

// On yes, EndDoor does not return; on no, typing goes on with the next pass.
void AbortMessage() {
    if (AskYesNo(LightRed, "Abort? ", Yellow)) {
        DoorNewLine();
        SayLn(Yellow, "Aborted, AutoMsg not saved");
        DoorNewLine();
        EndDoor();
    }
}

// Resetting the count is enough: the old texts stay in MsgLines, but listing, range checks and
// saving go by LineCount.
void ClearMessage() {
    LineCount = 0;
    DoorNewLine();
    SayLn(White, "Message cleared.... Start over...");
}

void SubstituteInLine() {
    if (LineCount < 1) {
        return;
    }
    Say(Cyan, "Replace string on what line ");
    SayLineRange(") ");
    Say(White, "? ");
    std::int16_t i = PickLineToUpdate();
    // PickLineToUpdate gives 0 for an answer outside the message, and 0 is never a line number.
    if (i == 0) {
        return;
    }
    Say(Cyan, "Enter replacement string ");
    Say(Yellow, "(");
    Say(LightCyan, "format");
    Say(White, ": ");
    Say(LightCyan, "String to Replace");
    Say(White, "/");
    Say(LightCyan, "New String");
    SayLn(Yellow, ")");
    DoorNewLine();
    Say(LightCyan, ": ");
    // The typed text still carries the hard return that Enter adds; ReplaceText strips it before
    // splitting.
    Str255 oldNew = EnterLine();
    ReplaceText(Line(i), oldNew);
    SayLn(Cyan, "Edited line");
    Say(LightCyan, ": ");
    ShowMsgLine(Line(i));
    DoorNewLine();
    DoorNewLine();
}

// "/AL": the edit menu's insert, without the colour, and a line end after.
void InsertLine() {
    if (InsertLineByNumber(false)) {
        DoorNewLine();
    }
}

void ListCommand() {
    if (AskYesNo(Cyan, "With line numbers? ", LightCyan)) {
        DoorNewLine();
        ListMessage(true);
        SayLn(White, "Continue your message...");
    } else {
        ListMessage(false);
    }
}

struct HelpRow {
    std::string_view word;
    std::string_view text;
};

constexpr HelpRow CommandHelp[] = {
    {"/ES  = ", "Save the file"},       {"/EX  = ", "Exit editor and edit the message"},
    {"/ABT = ", "Abort the message"},   {"/AL  = ", "Insert a line"},
    {"/CLR = ", "Clear message"},       {"/LI  = ", "List message"},
    {"/RL  = ", "Replace last line"},   {"/SU  = ", "Replace part of a line"},
    {"/C:  = ", "Center rest of line"},
};

} // namespace

// Takes the line by reference because centring rewrites it in place before the editor loop stores
// it.
void CheckCommand(Str255& line) {
    // The hard return counts as a byte here, so "/L" and Enter passes this test with three bytes
    // but matches no word below.
    if (line.size() < 3) {
        return;
    }
    char word[3];
    for (std::size_t i = 0; i < 3; ++i) {
        word[i] = UpCase(line[i]);
    }
    // Three bytes decide, so "/abt", "/ABORT" and "/AB" all abort, and the rest of the line is
    // ignored except by "/C:".
    std::string_view w(word, 3);
    if (w == "/RL") {
        StoreLine = false;
        ReplaceLastLine();
    } else if (w == "/EX") {
        StoreLine = false;
        OpenMenu = true;
    } else if (w == "/ES") {
        // Both flags are needed: the editor loop looks at SaveNow only once OpenMenu is set, and
        // then skips the menu because SaveNow is true.
        StoreLine = false;
        OpenMenu = true;
        SaveNow = true;
    } else if (w == "/C:") {
        CenterLine(line); // the one command whose line is stored
    } else if (w == "/AB") {
        StoreLine = false;
        AbortMessage();
    } else if (w == "/CL") {
        StoreLine = false;
        ClearMessage();
    } else if (w == "/SU") {
        StoreLine = false;
        SubstituteInLine();
    } else if (w == "/HE") {
        ShowCommandHelp();
    } else if (w == "/AL") {
        StoreLine = false;
        InsertLine();
    } else if (w == "/LI") {
        StoreLine = false;
        ListCommand();
    }
}

void ShowCommandHelp() {
    DoorNewLine();
    for (const HelpRow& row : CommandHelp) {
        Say(LightCyan, row.word);
        SayLn(Cyan, row.text);
    }
    DoorNewLine();
    StoreLine = false;
}

bool InsertLineByNumber(bool setLocalColor) {
    // This test keeps OpenLineBefore inside the array: at 24 lines the last one moves to index 25,
    // the highest there is.
    if (LineCount >= MaxMsgLines) {
        RefuseTooLong();
        return false;
    }
    DoorNewLine();
    std::int16_t i = AskLineNumber("Line number to insert before (");
    if (InRange(i)) {
        // The gap is opened before typing starts, so LineCount already includes the new line while
        // EnterLine runs, and slot i holds its old text until the assignment.
        OpenLineBefore(i);
        Say(Cyan, "New line");
        SayLn(White, ":");
        if (setLocalColor) {
            SetLocalColor(LightCyan);
        }
        Line(i) = EnterLine();
    }
    DoorNewLine();
    SayLn(LightGreen, "New line inserted");
    return true;
}
