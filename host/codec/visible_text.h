// Text read from a file or the environment, shown in a line for the sysop
// (tovri4 --check) without a byte of it acting on the terminal: control
// codes are written out in cat -v's notation instead.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `bytes` with every control code shown visibly: ESC as "^[", BEL as "^G",
// DEL as "^?", and a byte 128 to 159 (a control code to an 8-bit terminal)
// as "M-" and the form of its low seven bits ("M-^[" for 155, CSI). With
// `utf8` (the terminal speaks UTF-8) a byte of 128 or more passes only
// within a well-formed sequence of a character from U+00A0 on; any other
// is shown as "M-" and its low seven bits, so that neither a stray byte
// nor U+0080 to U+009F (C1 controls there too) reach the terminal. Without
// `utf8` the bytes from 160 on pass as they are.
std::string VisibleText(std::string_view bytes, bool utf8);

} // namespace host
