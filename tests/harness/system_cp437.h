// Code page 437 as the system's own converter has it, to hold the codec's
// table against: iconv on POSIX, Windows' code page 437 on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace harness {

// The UTF-8 form of byte `b` in code page 437 by the system's converter,
// or a text in parentheses when it has none.
std::string SystemCp437Utf8(std::uint8_t b);

} // namespace harness
