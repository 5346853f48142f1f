/*
 * Gives the running executable's own path.
 */
#include "host/base/program_file.h"

#include <windows.h>

namespace host {

std::string ProgramFile() {
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut off to fit comes back as n == sizeof path.
    if (n == 0 || n >= sizeof path) {
        return "";
    }
    return std::string(path, n);
}

} // namespace host
