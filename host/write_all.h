// Writing every byte to a descriptor. Internal to the host layer.
#pragma once

#include <string_view>

namespace host::detail {

// Goes on after an interrupted or partial write; a descriptor in
// non-blocking mode is waited for, as a blocking one would be. Returns 0,
// or the errno of the write that failed.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

} // namespace host::detail
