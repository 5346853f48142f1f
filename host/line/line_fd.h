// Descriptor I/O for the line that never blocks. Internal to the host layer.
#pragma once

#include "host/base/write_all.h"
#include "host/line/line_port.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::detail {

// The byte count, 0 when nothing is there now, -1 when the line hung up.
long ReadNow(LineFd& f, std::uint8_t* buffer, std::size_t size);
// How the descriptor is written without blocking (host/write_all).
OutputWay WayToWrite(const LineFd& f);
// Takes a descriptor the host handed over; false when it is not open.
bool AdoptFd(LineFd& f, int fd);
// Its terminal modes back, and closed when it is the door's own.
void ReleaseFd(LineFd& f);

} // namespace host::detail
