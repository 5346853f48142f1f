#include "installer/launcher.h"

#include "installer/install_answers.h"
#include "installer/shell_quote.h"

#include "host/dos_dirs.h"
#include "host/dos_error.h"
#include "host/dos_paths.h"

#include <cstdlib>

namespace {

// The script runs from the host's directory, not the installer's, so a
// relative mapping is made absolute here.
std::string Absolute(std::string path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::string cwd;
    if (host::GetCurDir(cwd) != host::DosOk) {
        return path;
    }
    if (path == "." || path.empty()) {
        return cwd;
    }
    if (path.rfind("./", 0) == 0) {
        path.erase(0, 2);
    }
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

} // namespace

std::string LauncherName() {
    return FullPath(Answers.MainBbsDrive, Answers.MainBbsDir) + "\\tovri.sh";
}

LauncherPaths CurrentLauncherPaths() {
    LauncherPaths paths;
    std::string program = FullPath(Answers.ProgramDrive, Answers.ProgramDir);
    paths.ProgramDir = Absolute(host::HostPath(program));
    paths.UserNumberFile = Absolute(host::HostPath(program + "\\usernum.tvr"));
    paths.GfilesDrive = Answers.MainBbsDrive;
    std::string var = std::string("DOS_DRIVE_") + Answers.MainBbsDrive;
    const char* mapped = std::getenv(var.c_str());
    paths.GfilesDriveMapped = mapped != nullptr && *mapped != '\0';
    if (paths.GfilesDriveMapped) {
        paths.GfilesDriveDir = Absolute(mapped);
    }
    return paths;
}

std::string LauncherText(const LauncherPaths& paths) {
    std::string drive = std::string("DOS_DRIVE_") + paths.GfilesDrive;
    std::string s;
    s += "#!/bin/sh\n"
         "# tovri.sh: runs the tovri4 door for one caller, as TOVRI.BAT does.\n"
         "# The host starts it in the directory that holds its dorinfo1.def,\n"
         "# with the caller's user number as the third argument.\n"
         "# Written by tovri4-install.\n";
    s += "program=" + ShellQuote(paths.ProgramDir) + "\n";
    s += "usernum=" + ShellQuote(paths.UserNumberFile) + "\n";
    s += "\n# tovri4.cfg names the gfiles directory on drive ";
    s += paths.GfilesDrive;
    s += ", mapped as at installation.\n";
    if (paths.GfilesDriveMapped) {
        s += drive + "=" + ShellQuote(paths.GfilesDriveDir) + "\n";
        s += "export " + drive + "\n";
    } else {
        s += "unset " + drive + "\n";
    }
    s += "\n"
         "# A hang-up ends the door by itself; the clean-up below must still run.\n"
         "trap : HUP TERM\n"
         "\n"
         "printf '%s\\r\\n' \"$3\" >> \"$usernum\"\n"
         "\n"
         "# The host's drop file, whatever its case, over the copy of the last run.\n"
         "dorinfo=\n"
         "for name in [Dd][Oo][Rr][Ii][Nn][Ff][Oo]1.[Dd][Ee][Ff]; do\n"
         "    if [ -f \"$name\" ]; then dorinfo=$name; break; fi\n"
         "done\n"
         "if [ -n \"$dorinfo\" ]; then\n"
         "    target=$dorinfo\n"
         "    for name in \"$program\"/[Dd][Oo][Rr][Ii][Nn][Ff][Oo]1.[Dd][Ee][Ff]; do\n"
         "        if [ -f \"$name\" ]; then target=${name##*/}; break; fi\n"
         "    done\n"
         "    cp \"$dorinfo\" \"$program/$target\"\n"
         "else\n"
         "    echo \"tovri.sh: no dorinfo1.def in $(pwd)\" >&2\n"
         "fi\n"
         "\n"
         "cd \"$program\" || exit 6\n"
         "if [ -x ./tovri4 ]; then\n"
         "    ./tovri4\n"
         "else\n"
         "    tovri4\n"
         "fi\n"
         "status=$?\n"
         "rm -f \"$usernum\"\n"
         "exit \"$status\"\n";
    return s;
}
