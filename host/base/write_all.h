// Writing to a descriptor: every byte, or what it takes now without
// blocking. Internal to the host layer.
#pragma once

#include <cstddef>
#include <string_view>

namespace host::detail {

// Goes on after an interrupted or partial write; a descriptor in
// non-blocking mode is waited for in the one wait (host/waiting), as a
// blocking one would be. Returns 0, or the errno of the write that failed.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

// How a descriptor that the host handed over is written without blocking.
// Its open file is shared with the host, so it is never switched to
// non-blocking mode: a socket is sent to with MSG_DONTWAIT; a pipe or a
// terminal is asked first and given no more than it is sure to take at
// once (PIPE_BUF for a pipe; for a terminal as much as fits its output
// processing's room); a file or a device that is no terminal takes
// everything at once.
struct OutputWay {
    bool socket = false;
    bool nonBlocking = false; // opened (or handed over) with O_NONBLOCK
    bool askFirst = false;    // poll for room before each write
    std::size_t piece = 0;    // the most bytes per write after asking; 0: no limit
};

OutputWay WayToWrite(int fd);

// The bytes the descriptor takes now: 0 when it takes none without
// blocking, -1 when the write failed (errno says why).
long WriteNow(int fd, const OutputWay& way, const void* bytes, std::size_t size);

// Whether the descriptor can be used for `events` now (or has hung up),
// asked without waiting.
bool ReadyNow(int fd, short events);

} // namespace host::detail
