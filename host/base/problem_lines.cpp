#include "host/base/problem_lines.h"

#include "host/base/device.h"
#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/launched_files.h"
#include "host/base/local_console.h"
#include "host/base/process.h"
#include "host/base/standard_streams.h"

#include <vector>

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
    std::string dir = DirectoryShown(dosName);
    if (dosError == DosFileNotFound || dosError == DosNoMoreFiles) {
        std::vector<std::string> from = LaunchedFrom(dosName);
        if (IsLaunchedDropFile(dosName) && !from.empty()) {
            return name + " not found: " + from.front() +
                   " holds no drop file (DORINFO<n>.DEF, DOOR32.SYS or DOOR.SYS)";
        }
        std::string where = dir;
        for (std::size_t i = 1; i < from.size(); ++i) {
            where += " nor in " + from[i];
        }
        return name + " not found in " + where;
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

bool ProblemLinesWritten() {
    using detail::StandardHandle;
    using detail::StandardStream;
    if (!detail::HandleOpen(StandardHandle(StandardStream::Error)) ||
        detail::SameFile(StandardHandle(StandardStream::Error),
                         StandardHandle(StandardStream::Output))) {
        return false; // the console itself, or the caller's line
    }
    // Under stdio standard error is the console: where that is a file or a
    // pipe it is the host's log of the call, which the sysop reads; a
    // terminal's screen keeps the door's own bytes.
    return !StandardStreamsAreCallers() || !LocalIsTerminal();
}

void ProblemLine(std::string_view text) {
    if (!ProblemLinesWritten()) {
        return;
    }
    LocalFlush(); // the console's bytes so far come first
    std::string line = "tovri4: ";
    line += text;
    line += '\n';
    // One write, never waited for: nobody reading standard error must hold
    // the door.
    detail::WriteToStandardError(line);
}

void CheckFile(int dosError, RunOp op, std::string_view name, FileUse use,
               std::source_location where) {
    if (dosError != DosOk) {
        ProblemLine(FileProblem(name, dosError, use));
        RunError(dosError, op, name, where);
    }
}

} // namespace host
