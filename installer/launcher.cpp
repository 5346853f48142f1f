/*
 * Works out the host paths of this installation and fills them into the template of tovri.sh.
 * CurrentLauncherPaths reads Answers and the environment, so it needs confirmed answers;
 * LauncherText uses nothing but the paths it is given and the template, and WriteInstallFiles
 * writes the result.
 */
#include "installer/launcher.h"

#include "installer/install_answers.h"
#include "installer/shell_quote.h"

#include "host/base/dos_paths.h"
#include "host/base/program_file.h"

#include <cstdlib>
#include <string_view>

std::string LauncherName() {
    return FullPath(Answers.MainBbsDrive, Answers.MainBbsDir) + "\\tovri.sh";
}

// The script runs from the host's directory, not the installer's, so every
// path in it is absolute.
LauncherPaths CurrentLauncherPaths() {
    LauncherPaths paths;
    paths.ProgramDir =
        host::AbsolutePath(host::HostPath(FullPath(Answers.ProgramDrive, Answers.ProgramDir)));
    paths.GfilesDrive = Answers.MainBbsDrive;
    std::string var = std::string("DOS_DRIVE_") + Answers.MainBbsDrive;
    const char* mapped = std::getenv(var.c_str());
    // A variable that is set but empty counts as unset; GfilesDriveDir then stays empty and
    // LauncherText does not use it.
    paths.GfilesDriveMapped = mapped != nullptr && *mapped != '\0';
    if (paths.GfilesDriveMapped) {
        paths.GfilesDriveDir = host::AbsolutePath(mapped);
    }
    std::string self = host::ProgramFile();
    // /opt/door/tovri4-install gives /opt/door/tovri4.
    paths.DoorFile = self.substr(0, self.find_last_of('/') + 1) + "tovri4";
    return paths;
}

namespace {

// installer/tovri.sh.in, with @PROGRAM@, @LAUNCHER@ and the line
// @GFILES_DRIVE@ to fill.
#include "installer/tovri_sh.inc"

// Replaces the first mark only; a text without the mark stays unchanged.
void ReplaceOnce(std::string& text, std::string_view mark, const std::string& by) {
    std::size_t at = text.find(mark);
    if (at != std::string::npos) {
        text.replace(at, mark.size(), by);
    }
}

} // namespace

std::string LauncherText(const LauncherPaths& paths) {
    std::string drive = std::string("DOS_DRIVE_") + paths.GfilesDrive;
    std::string mapping = "# tovri4.cfg names the gfiles directory on drive ";
    mapping += paths.GfilesDrive;
    mapping += ", mapped as at installation.\n";
    if (paths.GfilesDriveMapped) {
        mapping += drive + "=" + ShellQuote(paths.GfilesDriveDir) + "\n";
        mapping += "export " + drive + "\n";
    } else {
        // Clears a mapping the host's environment may carry, so that the drive means the same in a
        // call as it did at installation.
        mapping += "unset " + drive + "\n";
    }
    std::string s = LauncherTemplate;
    ReplaceOnce(s, "@PROGRAM@", ShellQuote(paths.ProgramDir));
    ReplaceOnce(s, "@LAUNCHER@", ShellQuote(paths.DoorFile));
    // The mark takes its line end with it because `mapping` brings its own.
    ReplaceOnce(s, "@GFILES_DRIVE@\n", mapping);
    return s;
}
