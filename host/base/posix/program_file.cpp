#include "host/base/program_file.h"

#include <climits>
#include <unistd.h>

namespace host {

std::string ProgramFile() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || path[0] != '/') {
        return "";
    }
    return std::string(path, static_cast<std::size_t>(n));
}

} // namespace host
