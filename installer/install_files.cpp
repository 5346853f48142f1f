#include "installer/install_files.h"

#include "installer/install_answers.h"
#include "installer/launcher.h"

#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/dos_paths.h"
#include "host/base/exit_chain.h"

#include <string_view>

namespace {

// Plain words for the DOS error numbers a file write can end with.
std::string DosErrorText(int dosError) {
    switch (dosError) {
    case host::DosFileNotFound: return "file not found";
    case host::DosPathNotFound: return "path not found";
    case host::DosTooManyOpenFiles: return "too many open files";
    case host::DosAccessDenied: return "access denied";
    case host::DosDiskWriteError: return "disk write error";
    default: return "DOS error " + std::to_string(dosError);
    }
}

[[noreturn]] void WriteFailed(const std::string& name, int dosError) {
    std::string detail = "cannot write " + name + ": " + DosErrorText(dosError) + " (host path " +
                         host::HostPath(name) + ")";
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

void WriteInstallFiles() {
    WriteWhole(BatchFileName(), BatchFileText());
    std::string launcher = LauncherName();
    WriteWhole(launcher, LauncherText(CurrentLauncherPaths()));
    if (int err = host::SetRunBit(launcher); err != host::DosOk) {
        WriteFailed(launcher, err);
    }
    WriteWhole(ConfigFileName(), ConfigFileText());
}
