// The parts of the launcher's system that the door's host layer already
// gives on every platform: files read and listed through its calls, the
// environment, and the mask.
#include "host/launch/launch_system.h"

#include "host/base/file_system.h"

#include <algorithm>
#include <cstdlib>

namespace host::launch {

std::size_t LastSeparator(const std::string& path) {
    // `i` runs one above the index looked at, so the unsigned count stops at 0 without wrapping;
    // an empty path gives npos, "/log" gives 0.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (SeparatesNames(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string::npos;
}

void KeepNewFilesFromOthers() {
    // Without the qualifier this function would call itself without end.
    host::detail::KeepNewFilesFromOthers();
}

// A variable set to nothing cannot be told from an unset one.
std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool DirectoryNames(const std::string& dir, std::vector<std::string>& names) {
    // Emptied first, so names of an earlier call do not survive a failed open.
    names.clear();
    host::detail::DirectoryNames list;
    if (list.Open(dir) != 0) {
        return false;
    }
    for (std::string name; list.Next(name);) {
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return true;
}

int ReadFileStart(const std::string& path, std::size_t most, std::string& bytes) {
    bytes.clear();
    host::detail::Handle h = host::detail::NoHandle;
    if (int err = host::detail::OpenFile(path, host::detail::FileOpen::Read, h); err != 0) {
        return err;
    }
    char buffer[8192];
    int err = 0;
    while (bytes.size() < most) {
        std::size_t got = 0;
        // Never asks beyond `most`: for 10000 with full reads, 8192 and then 1808. After an error
        // `bytes` keeps what had been read.
        err = host::detail::ReadFile(h, buffer, std::min(sizeof buffer, most - bytes.size()), got);
        if (err != 0 || got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    (void)host::detail::CloseFile(h);
    return err;
}

bool MakeNewEmptyFile(const std::string& path) {
    // `true` is `onlyNew`, which refuses a file already there.
    return WriteWholeFile(path, "", true);
}

} // namespace host::launch
