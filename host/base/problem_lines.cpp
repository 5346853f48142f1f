#include "host/base/problem_lines.h"

#include "host/base/descriptors.h"
#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/local_console.h"
#include "host/base/standard_streams.h"

#include <unistd.h>

namespace host {

namespace {

// The last component of a DOS or host name.
std::string_view BareName(std::string_view name) {
    std::string_view::size_type sep = name.find_last_of("\\/:");
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

// The DOS directory of a DOS name that names a drive: "C:\BBS" of
// "C:\BBS\sysop.log", "C:" of "C:sysop.log"; empty for any other name.
std::string_view DosDirectoryOnADrive(std::string_view dosName) {
    if (dosName.size() < 2 || dosName[1] != ':') {
        return {};
    }
    std::string_view::size_type sep = dosName.find_last_of("\\/");
    if (sep == std::string_view::npos) {
        return dosName.substr(0, 2);
    }
    return dosName.substr(0, sep == 2 ? 3 : sep);
}

std::string FileProblemOnly(std::string_view dosName, int dosError, FileUse use) {
    std::string name(BareName(dosName));
    std::string dir = HostDirectoryOf(dosName);
    if (dosError == DosFileNotFound || dosError == DosNoMoreFiles) {
        return name + " not found in " + dir;
    }
    if (dosError == DosPathNotFound) {
        return name + " not found: there is no directory " + dir;
    }
    std::string cause = DosErrorText(dosError);
    switch (use) {
    case FileUse::Find: return "cannot search " + dir + " for " + name + ": " + cause;
    case FileUse::Read: return name + " in " + dir + " cannot be read: " + cause;
    case FileUse::Write: return name + " in " + dir + " cannot be written: " + cause;
    }
    return name + ": " + cause;
}

} // namespace

std::string WithUnsetDrive(std::string text, std::string_view dosPath) {
    if (std::string note = UnsetDriveNote(dosPath); !note.empty()) {
        text += " (" + note + ")";
    }
    return text;
}

std::string FileProblem(std::string_view dosName, int dosError, FileUse use) {
    return WithUnsetDrive(FileProblemOnly(dosName, dosError, use), DosDirectoryOnADrive(dosName));
}

bool StandardErrorApart() {
    if (StandardStreamsAreCallers()) {
        return false; // standard error is the console then, or the caller's
    }
    return detail::DescriptorOpen(STDERR_FILENO) && !detail::SameFile(STDERR_FILENO, STDOUT_FILENO);
}

void ProblemLine(std::string_view text) {
    if (!StandardErrorApart()) {
        return;
    }
    LocalFlush(); // the console's bytes so far come first
    std::string line = "tovri4: ";
    line += text;
    line += '\n';
    // One write, never waited for: nobody reading standard error must hold
    // the door.
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

void CheckFile(int dosError, RunOp op, std::string_view name, FileUse use,
               std::source_location where) {
    if (dosError != DosOk) {
        ProblemLine(FileProblem(name, dosError, use));
        RunError(dosError, op, name, where);
    }
}

} // namespace host
