/*
 * Tells which lasting directory a launched file came from, so that a message can name it.
 * LaunchOrigins holds the rules by file name, LaunchedFrom turns them into directories from the
 * environment, and DirectoryShown picks one of these or falls back to the ordinary host directory.
 */
#include "host/base/launched_files.h"

#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/codec/letter_case.h"

#include <cstdlib>

namespace host {

namespace {

// Unset and empty come out alike, and LaunchedFrom treats both as not launched.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

bool IsLaunchedDropFile(std::string_view dosName) {
    return SameIgnoringCase(dosName, "dorinfo1.def");
}

std::vector<LaunchDir> LaunchOrigins(std::string_view runName) {
    if (IsLaunchedDropFile(runName)) {
        return {LaunchDir::Drop};
    }
    if (SameIgnoringCase(runName, "exitinfo.bbs")) {
        return {LaunchDir::Drop, LaunchDir::Program};
    }
    if (SameIgnoringCase(runName, "tovri4.cfg")) {
        return {LaunchDir::Program};
    }
    return {};
}

std::vector<std::string> LaunchedFrom(std::string_view dosName) {
    std::string drop = Variable("TOVRI4_DROPDIR");
    std::string program = Variable("TOVRI4_PROGRAM_DIR");
    // Both variables must be set, even for a file that needs only one. A name with a separator or
    // colon is not a bare one.
    if (drop.empty() || program.empty() ||
        dosName.find_first_of("\\/:") != std::string_view::npos) {
        return {};
    }
    std::vector<std::string> dirs;
    for (LaunchDir from : LaunchOrigins(dosName)) {
        dirs.push_back(from == LaunchDir::Drop ? drop : program);
    }
    return dirs;
}

std::string DirectoryShown(std::string_view dosName) {
    std::vector<std::string> from = LaunchedFrom(dosName);
    if (from.empty()) {
        return HostDirectoryOf(dosName);
    }
    for (const std::string& dir : from) {
        if (LookForFile(detail::JoinPath(dir, std::string(dosName))) == DosOk) {
            return dir;
        }
    }
    // Not empty here, as that case returned above.
    return from.front();
}

} // namespace host
