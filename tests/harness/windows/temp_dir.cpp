#include "tests/harness/temp_dir.h"

#include <random>
#include <stdexcept>
#include <windows.h>

namespace harness {

// CreateDirectory fails when the name is taken, so a name that it makes is
// the test's alone.
std::string MakeTempDir(const std::string& prefix) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<std::size_t> letter(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        for (int i = 0; i < 6; ++i) {
            path += letters[letter(pick)];
        }
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            return path;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    throw std::runtime_error("cannot make a directory at " + prefix);
}

} // namespace harness
