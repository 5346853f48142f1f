// The caller's character set on the line (FOSSIL_CHARSET): code page 437 as
// designed, UTF-8 both ways, or UTF-8 keys alone for hosts that convert the
// door's output themselves. Internal to the host layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::detail {

enum class CallerCharset : std::uint8_t {
    Cp437,    // unset, "CP437" or anything else: the bytes as designed
    Utf8,     // "UTF-8" or "utf8": the line carries UTF-8 both ways
    Utf8Keys, // "UTF-8-KEYS" or "utf8-keys": the keys come in UTF-8, the output goes as designed
};

// What FOSSIL_CHARSET says (the names in any case).
CallerCharset CallersCharset();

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
    std::uint8_t held[3] = {};                  // the sequence so far, as it came (keys alone)
    std::uint8_t heldCount = 0;
};

// The code page 437 byte of the character that `b` completes; -1 when it
// completes none: a character half way, one that code page 437 does not
// have, or a broken sequence (dropped; the byte that broke it counts
// afresh).
int DecodeUtf8(Utf8Decoder& d, std::uint8_t b);

// The keys of a caller whose host converts only the door's output: what
// `b` gives, into `keys`, and how many. A UTF-8 sequence of a character
// that code page 437 holds is that byte; every other byte is a key as it
// came: one that starts nothing, and the bytes of a sequence that broke or
// that names a character code page 437 lacks. A byte that may begin a
// character waits for the next.
std::size_t DecodeUtf8Keys(Utf8Decoder& d, std::uint8_t b, std::uint8_t (&keys)[4]);

} // namespace host::detail
