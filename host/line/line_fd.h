// Descriptor I/O for the line that never blocks. Internal to the host layer.
#pragma once

#include "host/line/line_port.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::detail {

// Read gives the byte count, 0 when nothing is there now, -1 when the line
// hung up; Write the bytes taken, 0 when none can be now, -1 likewise.
long ReadNow(LineFd& f, std::uint8_t* buffer, std::size_t size);
long WriteNow(LineFd& f, const std::uint8_t* bytes, std::size_t size);
// Takes a descriptor the host handed over; false when it is not open.
bool AdoptFd(LineFd& f, int fd);
// Its terminal modes back, and closed when it is the door's own.
void ReleaseFd(LineFd& f);

} // namespace host::detail
