#include "host/base/problem_lines.h"

#include "host/base/device.h"
#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/local_console.h"
#include "host/base/process.h"
#include "host/base/standard_streams.h"

namespace host {

namespace {

// The last component of a DOS or host name.
std::string_view BareName(std::string_view name) {
    std::string_view::size_type sep = name.find_last_of("\\/:");
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

} // namespace

std::string FileProblem(std::string_view dosName, int dosError, FileUse use) {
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

bool StandardErrorApart() {
    if (StandardStreamsAreCallers()) {
        return false; // standard error is the console then, or the caller's
    }
    using detail::StandardHandle;
    using detail::StandardStream;
    return detail::HandleOpen(StandardHandle(StandardStream::Error)) &&
           !detail::SameFile(StandardHandle(StandardStream::Error),
                             StandardHandle(StandardStream::Output));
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
