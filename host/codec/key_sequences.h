// The bytes a terminal sends for keys as the PC's keys: the escape
// sequences of cursor and function keys (xterm, VT220 and the Linux
// console) as extended keys, 0 then the scan code, and the Backspace key's
// DEL as the PC's BS. No system calls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace host {

// Decodes the terminal bytes at the front of `pending` into `keys`. An
// escape sequence not yet complete stays in `pending` for more bytes,
// unless `loneEscape` says none will follow (the escape time is over, or
// the input has ended): then its ESC is the Escape key. A sequence that
// is no key's is dropped whole.
void DecodeTerminalKeys(std::string& pending, bool loneEscape, std::deque<std::uint8_t>& keys);

} // namespace host
