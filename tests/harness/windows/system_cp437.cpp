/*
 * Converts one byte by way of UTF-16 with Windows' own conversion calls.
 */
#include "tests/harness/system_cp437.h"

#include <windows.h>

namespace harness {

std::string SystemCp437Utf8(std::uint8_t b) {
    char in = static_cast<char>(b);
    wchar_t wide[4];
    int n = MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, wide, 4);
    if (n <= 0) {
        return "(none)";
    }
    char out[16];
    // Both calls get explicit lengths, so no terminating zero is written or counted.
    int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
    return m <= 0 ? "(no UTF-8)" : std::string(out, static_cast<std::size_t>(m));
}

} // namespace harness
