#include "installer/install_files.h"

#include "installer/dos_error_text.h"
#include "installer/install_answers.h"
#include "installer/launcher.h"

#include "host/dos_files.h"
#include "host/exit_chain.h"
#include "host/run_bit.h"

#include <string_view>

namespace {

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
