#include "installer/install_files.h"

#include "installer/install_answers.h"
#include "installer/launcher.h"

#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/dos_paths.h"
#include "host/base/exit_chain.h"
#include "host/launch/launch_system.h"

#include <string_view>

namespace {

// An EXITINFO.BBS record in the layout the door reads as it is.
constexpr std::size_t ExitInfoRecordSize = 476;

// A file of a drive whose DOS_DRIVE_X is unset names that as the cause
// too: "(host path /bbs/TOVRI.BAT; C: has no DOS_DRIVE_C, so C:\bbs is
// /bbs)".
[[noreturn]] void WriteFailed(const std::string& name, int dosError) {
    std::string note = host::UnsetDriveNote(name.substr(0, name.find_last_of('\\')));
    std::string detail = "cannot write " + name + ": " + host::DosErrorText(dosError) +
                         " (host path " + host::HostPath(name) + (note.empty() ? "" : "; " + note) +
                         ")";
    host::RunError(dosError, host::RunOp::Create, detail);
}

void WriteWhole(const std::string& name, std::string_view bytes) {
    if (int err = host::ReplaceFile(name, bytes); err != host::DosOk) {
        WriteFailed(name, err);
    }
}

} // namespace

std::string BatchFileName() {
    return FullPath(Answers.MainBbsDrive, Answers.MainBbsDir) + "\\TOVRI.BAT";
}

std::string ConfigFileName() {
    return FullPath(Answers.ProgramDrive, Answers.ProgramDir) + "\\tovri4.cfg";
}

std::string BatchFileText() {
    std::string program = FullPath(Answers.ProgramDrive, Answers.ProgramDir);
    std::string dir(Answers.ProgramDir.view());
    std::string bbs(Answers.MainBbsDir.view());
    // With program drive D and directory DOOR the middle lines read D: and cd \DOOR; the drive
    // comes first because cd alone does not change it. The relative del then finds usernum.tvr
    // there.
    std::string lines[] = {
        "@echo off",
        "echo %3 >> " + program + "\\usernum.tvr",
        "copy dorinfo1.def " + program,
        std::string(1, Answers.ProgramDrive) + ":",
        "cd \\" + dir,
        "tovri4",
        "del usernum.tvr",
        "call clear",
        "cd \\" + bbs,
        "exit",
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string ConfigFileText() {
    return FullPath(Answers.MainBbsDrive, Answers.MainBbsDir) + "\\gfiles\\\r\n";
}

std::string ExitInfoFileName() {
    return FullPath(Answers.ProgramDrive, Answers.ProgramDir) + "\\exitinfo.bbs";
}

void WriteInstallFiles() {
    WriteWhole(BatchFileName(), BatchFileText());
    WriteWhole(ConfigFileName(), ConfigFileText());
    // Hosts on this system write no EXITINFO.BBS; the launcher gives the
    // door this one then. One that is there (in any case) stays as it is.
    std::string exitInfo = ExitInfoFileName();
    std::string record(ExitInfoRecordSize, '\0');
    if (int err = host::CreateNewFile(exitInfo, record);
        err != host::DosOk && err != host::DosFileExists) {
        WriteFailed(exitInfo, err);
    }
    // Last: a launcher is only ever written for a program directory that
    // holds the door's files, so a failed run leaves the one before whole.
    // Where hosts start the door program themselves there is none.
    if (host::launch::HostsStartTheProgram()) {
        return;
    }
    std::string launcher = LauncherName();
    WriteWhole(launcher, LauncherText(CurrentLauncherPaths()));
    if (int err = host::SetRunBit(launcher); err != host::DosOk) {
        WriteFailed(launcher, err);
    }
}
