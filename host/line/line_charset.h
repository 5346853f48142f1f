// The caller's character set on the line (FOSSIL_CHARSET): code page 437 as
// designed, or UTF-8 both ways. Internal to the host layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::detail {

// FOSSIL_CHARSET says UTF-8 ("UTF-8" or "utf8", any case); unset, CP437 or
// anything else: the bytes as designed.
bool CallerSpeaksUtf8();

// The bytes a byte of the door's output goes as: itself, or for a UTF-8
// caller its code page 437 character (the acting control bytes as they are).
std::string_view CallerBytes(bool utf8, std::uint8_t b);
// A run of the door's bytes from the first on, each as CallerBytes gives
// it, into `out` while the forms fit in its `room`: how many of the bytes;
// `used` is what their forms took of `out`.
std::size_t CallerForms(bool utf8, std::string_view bytes, char* out, std::size_t room,
                        std::size_t& used);

// The caller's UTF-8 read back to code page 437, one byte at a time, so a
// character split across reads still arrives whole.
struct Utf8Decoder {
    char32_t cp = 0;                            // the bits of the character so far
    std::uint8_t need = 0;                      // continuation bytes still to come
    std::uint8_t lowest = 0x80, highest = 0xBF; // what the next one may be
};

// The code page 437 byte of the character that `b` completes; -1 when it
// completes none: a character half way, one that code page 437 does not
// have, or a broken sequence (dropped; the byte that broke it counts
// afresh).
int DecodeUtf8(Utf8Decoder& d, std::uint8_t b);

} // namespace host::detail
