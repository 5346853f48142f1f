#include "door/auto_msg_save.h"

#include "door/auto_msg.h"
#include "door/handoff_files.h"
#include "door/say.h"
#include "doorkit/caller_info.h"
#include "doorkit/clock_texts.h"
#include "doorkit/door_input_line.h"
#include "doorkit/door_output.h"
#include "host/base/clock.h"
#include "host/base/dos_error.h"
#include "host/base/dos_files.h"

#include <string>

// The text stays half a second, then goes from right to left; no keys are
// read meanwhile, so nothing the caller types is lost.
void FlashStatus(std::string_view text) {
    Str255 shown(text);
    Say(White, shown);
    host::Delay(500);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        host::Delay(10);
        DoorBackChar(' ');
    }
}

void SaveAutoMessage(std::span<const Str255> lines) {
    DoorNewLine();
    FlashStatus("Saving your Auto-Message......");
    Str255 name = ProperCase(CallerInfo.UserName);
    ReadGfilesPath();
    ReadUserNumber();
    Str255 header =
        name + " #" + UserNumber + " on " + DateText() + " at " + TimeText() + HardReturnMark;
    std::string bytes = header.str() + "\r\n \r\n";
    for (const Str255& line : lines) {
        bytes += line.view();
        bytes += "\r\n";
    }
    // The whole file is written beside the old one and renamed over it, so
    // a failed save leaves the old message whole and another node reading
    // it sees the old message or the new one, never a part.
    Str255 fileName = GfilesPath + "auto.msg";
    // A message the sysop made read-only stays, as when it was written over
    // in place.
    {
        host::DosFile old;
        if (old.OpenReadWrite(fileName) == host::DosAccessDenied) {
            CheckGfile(host::DosAccessDenied, host::RunOp::Create, fileName, host::FileUse::Write);
        }
    }
    CheckGfile(host::ReplaceFile(fileName, bytes), host::RunOp::Create, fileName,
               host::FileUse::Write);
    FlashStatus("Your Auto-Message is now saved");
}
