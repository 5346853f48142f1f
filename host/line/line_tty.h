// Terminal lines: modes for the run (8-bit clean, each byte as it comes,
// speed and format untouched) and the DCD modem line. Internal to the host
// layer.
#pragma once

#include "host/line/line_port.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::detail {

void MakeLineRaw(LineFd& f);
void RestoreLineModes(LineFd& f);
// Opens a terminal device path as the line: nullptr when it is open, else
// why it cannot be used.
const char* OpenTtyPath(LineFd& f, const std::string& path);
// The device reports its modem lines.
bool HasModemLines(int fd);
bool DcdOn(int fd);

} // namespace host::detail
