/*
 * Shows the stored message line by line between two rules, then waits for a key and clears the
 * screen. ReadGfilesPath has to run first, because the file name is built from GfilesPath. Each
 * line goes to ShowMsgLine as soon as it is read.
 */
#include "door/auto_msg_read.h"

#include "door/auto_msg.h"
#include "door/handoff_files.h"
#include "door/msg_line.h"
#include "door/say.h"
#include "doorkit/door_output.h"
#include "host/base/dos_error.h"
#include "host/base/text_file.h"

void ReadAutoMessage() {
    ReadGfilesPath();
    Str255 name = GfilesPath + "auto.msg";
    host::TextReader reader;
    // Only CR ends a line here: a LF is message content.
    if (int err = reader.Open(name, host::LineRule::CrOnly); err != host::DosOk) {
        // A missing file skips the problem report and gets just the notice below.
        if (err != host::DosFileNotFound) {
            GfileProblem(name, err, host::FileUse::Read); // a board's first message is none
        }
        DoorNewLine();
        SayLn(LightRed, name + " not found!!");
        DoorNewLine();
        return;
    }
    DoorClearScreen();
    SayLn(Yellow, RuleText());
    while (!reader.Eof()) {
        Str255 line;
        host::Check(reader.ReadLine(line), host::RunOp::Read, name);
        ShowMsgLine(line, LineEnd::CrLf);
    }
    SayLn(Yellow, RuleText());
    DoorNewLine();
    PressAnyKey();
    DoorClearScreen();
    host::Check(reader.Close(), host::RunOp::Close, name);
}
