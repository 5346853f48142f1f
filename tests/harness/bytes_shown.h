// Bytes as a failure message shows them, and counted: no system calls, so
// every build of the tests has them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harness {

// Printable form of bytes for failure messages: \r, \n, \x1b ... spelled out.
std::string Visible(std::string_view bytes);

// How often `needle` occurs in `bytes`, overlaps counted.
std::size_t Count(std::string_view bytes, std::string_view needle);

} // namespace harness
