/*
 * Ends the door and reports on the local console why the program stopped. EndDoor logs the
 * caller's visit, shows the goodbye and leaves through EndWith with the normal code.
 * InstallExitReport hooks ExitReport into host::ExitProc and keeps the earlier procedure in
 * SavedExitProc. ExitReport puts that one back, then prints either the halt code with its text or
 * the run-time error's address.
 */
#include "door/door_end.h"

#include "door/handoff_files.h"
#include "door/say.h"
#include "doorkit/caller_info.h"
#include "doorkit/clock_texts.h"
#include "doorkit/door_input_line.h"
#include "doorkit/door_output.h"
#include "doorkit/exit_codes.h"
#include "doorkit/fossil.h"
#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/local_console.h"

#include <string>

host::ExitProcedure SavedExitProc = nullptr;

namespace {

constexpr const char* SysopLogName = "sysop.log";

} // namespace

void EndDoor() {
    if (TryReadGfilesPath() != host::DosOk) {
        EndWith(ExitCode::ExitNoConfig);
    }
    Str255 line =
        Str255(" [> ") + ProperCase(CallerInfo.UserName) + " entered a velloran at " + TimeText();
    // The line end is added outside the Str255, so a line that fills its bound still keeps its CR
    // LF.
    std::string record = line.str() + "\r\n";
    Str255 logName = GfilesPath + SysopLogName;
    CheckGfile(host::AppendOnce(logName, record), host::RunOp::Append, logName,
               host::FileUse::Write);
    DoorClearScreen();
    for (int i = 0; i < 6; ++i) {
        DoorNewLine();
    }
    SayLn(LightGreen, "Thanks for using this Vantor utility by Kaldoren ");
    DoorNewLine();
    SayLn(LightGreen, Str255("And now back to ") + ProperCase(CallerInfo.BbsName));
    DoorNewLine();
    FossilDeinit();
    EndWith(ExitCode::ExitNormal);
}

void ExitReasonText(std::uint8_t code) {
    // A code outside the list leaves this null, and no line is printed for it.
    const char* text = nullptr;
    switch (static_cast<ExitCode>(code)) {
    case ExitCode::ExitNormal: text = "Normal Exit"; break;
    case ExitCode::ExitCarrierLost: text = "Carrier Lost!"; break;
    case ExitCode::ExitTimeLimit: text = "Time Limit Exceeded"; break;
    case ExitCode::ExitInactivity: text = "User inactivity timeout"; break;
    case ExitCode::ExitNoExitInfo: text = "Exitinfo.bbs not found"; break;
    case ExitCode::ExitNoDorInfo: text = "Dorinfo?.Def not found"; break;
    case ExitCode::ExitDirError: text = "Directory read/change error"; break;
    case ExitCode::ExitNoConfig: text = "TOVRI4.CFG not found. Please consult the docs."; break;
    }
    if (text != nullptr) {
        host::LocalWriteLn(text);
    }
}

// Call it once: a second call would save ExitReport as its own predecessor, and the earlier
// procedure would be lost.
void InstallExitReport() {
    SavedExitProc = host::ExitProc;
    host::ExitProc = ExitReport;
}

void ExitReport() {
    host::ExitProc = SavedExitProc;
    host::LocalWriteLn("Program terminated");
    if (!host::ErrorAddrSet()) {
        host::LocalWriteLn("Halt code = " + std::to_string(host::ExitCode()));
        // The low byte alone picks the text, while the line above shows the whole number: 259
        // prints as 259 but is looked up as 3.
        ExitReasonText(static_cast<std::uint8_t>(host::ExitCode() & 0xFF));
    } else {
        host::ErrorLocation at = host::ErrorAddr();
        host::LocalWriteLn("Run-time error occurred");
        host::LocalWriteLn("Exitcode = " + std::to_string(host::ExitCode()));
        host::LocalWriteLn("Address of error:");
        host::LocalWriteLn("  Segment: " + std::to_string(at.Segment));
        host::LocalWriteLn("  Offset:  " + std::to_string(at.Offset));
    }
    host::ClearErrorAddr();
}
