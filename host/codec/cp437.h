// Code page 437, the PC's character set, in Unicode: the one table that the
// local console and the caller's line share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

// The character a PC screen shows for a byte, as a code point: every byte
// has one, the control bytes their pictures (1 a smiling face, 0 a blank).
char32_t Cp437Shown(std::uint8_t b);
// The same in UTF-8.
std::string_view Cp437ShownUtf8(std::uint8_t b);

// What a terminal that speaks UTF-8 is sent for a byte: BEL, BS, TAB, LF,
// VT, FF, CR and ESC act there, so they go as they are (and NUL, which it
// skips); every other byte goes as the character a PC screen shows.
std::string_view Cp437ForUtf8Terminal(std::uint8_t b);
// The bytes from the first on, each as Cp437ForUtf8Terminal gives it, into
// `out` while the forms fit in its `room`: how many of the bytes; `used` is
// what their forms took of `out`.
std::size_t Cp437FormsForUtf8Terminal(std::string_view bytes, char* out, std::size_t room,
                                      std::size_t& used);

// What a terminal that does not speak UTF-8 is sent for a byte: the byte
// itself, but for 128 to 159, which a terminal in an 8-bit mode takes for
// control codes (155 CSI, 144 DCS, 157 OSC, 156 ST): those go as the ASCII
// letter nearest their character (155, the cent sign, as 'c').
char Cp437ForEightBitTerminal(std::uint8_t b);

// The byte of code page 437 whose character is `cp` (0 to 127 are
// themselves, the pictures of the control bytes are not characters); -1
// when code page 437 has none.
int Cp437FromUnicode(char32_t cp);

} // namespace host
