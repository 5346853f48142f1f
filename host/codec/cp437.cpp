/*
 * Maps code page 437 bytes to Unicode and to what two kinds of terminal are sent, and maps code
 * points back. The picture tables are the source: Shown chooses from them, Encode turns the choice
 * into UTF-8, and the 256-entry tables are built from both at compile time. The UTF-8 lookups then
 * only index these constant tables, so the views they return stay valid for the whole run. The way
 * back searches the upper half alone.
 */
#include "host/codec/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace host {

namespace {

// Bytes 0 to 31 as a PC screen shows them.
constexpr char32_t ControlPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Kept apart because 127 lies between the ranges of the two tables.
constexpr char32_t DelPicture = 0x2302;

// Bytes 128 to 255.
constexpr char32_t HighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Takes 0 to 255 only. 32 to 126 are ASCII and stand for themselves; 155 gives HighHalf[27], which
// is U+00A2.
constexpr char32_t Shown(int b) {
    if (b < 32) {
        return ControlPictures[b];
    }
    if (b == 127) {
        return DelPicture;
    }
    return b < 128 ? static_cast<char32_t>(b) : HighHalf[b - 128];
}

// The bytes that act on a terminal rather than take a cell.
constexpr bool ActsOnTerminal(int b) {
    return b == 7 || b == 8 || b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b == 27;
}

// One character in UTF-8, at most three bytes for code page 437.
struct Utf8Char {
    char bytes[3] = {};
    std::uint8_t size = 0;
    constexpr std::string_view view() const { return {bytes, size}; }
};

// There is no four-byte case because every code point in the tables is below 0x10000. U+00E9
// becomes C3 A9, and U+2588 becomes E2 96 88.
constexpr Utf8Char Encode(char32_t cp) {
    Utf8Char u;
    if (cp < 0x80) {
        u.bytes[0] = static_cast<char>(cp);
        u.size = 1;
    } else if (cp < 0x800) {
        u.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        u.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        u.size = 2;
    } else {
        u.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        u.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        u.size = 3;
    }
    return u;
}

constexpr std::array<Utf8Char, 256> ShownTable = [] {
    std::array<Utf8Char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[static_cast<std::size_t>(b)] = Encode(Shown(b));
    }
    return t;
}();

constexpr std::array<Utf8Char, 256> TerminalTable = [] {
    std::array<Utf8Char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        // NUL is let through as well, since its picture is a blank, which would take up a cell on
        // the terminal.
        bool asIs = b == 0 || ActsOnTerminal(b);
        t[static_cast<std::size_t>(b)] = Encode(asIs ? static_cast<char32_t>(b) : Shown(b));
    }
    return t;
}();

// The bytes a UTF-8 terminal is sent as they are.
constexpr std::array<bool, 256> AsIsTable = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const Utf8Char& u = TerminalTable[static_cast<std::size_t>(b)];
        t[static_cast<std::size_t>(b)] = u.size == 1 && u.bytes[0] == static_cast<char>(b);
    }
    return t;
}();

} // namespace

char32_t Cp437Shown(std::uint8_t b) {
    return Shown(b);
}

std::string_view Cp437ShownUtf8(std::uint8_t b) {
    return ShownTable[b].view();
}

std::string_view Cp437ForUtf8Terminal(std::uint8_t b) {
    return TerminalTable[b].view();
}

std::size_t Cp437FormsForUtf8Terminal(std::string_view bytes, char* out, std::size_t room,
                                      std::size_t& used) {
    std::size_t n = 0;
    used = 0;
    while (n < bytes.size()) {
        // A run of bytes that go as they are is copied whole.
        std::size_t end = n;
        while (end < bytes.size() && AsIsTable[static_cast<std::uint8_t>(bytes[end])]) {
            ++end;
        }
        // A run longer than the room left is copied in part; the room is then used up and the loop
        // ends below.
        std::size_t same = std::min(end - n, room - used);
        std::memcpy(out + used, bytes.data() + n, same);
        used += same;
        n += same;
        // Past this check the whole run was copied, so bytes[n] is a byte whose form differs from
        // itself.
        if (n == bytes.size() || used == room) {
            break;
        }
        const Utf8Char& form = TerminalTable[static_cast<std::uint8_t>(bytes[n])];
        // A form is never split. With 2 bytes of room left, a 3-byte form waits for the next call
        // and those 2 stay unused.
        if (form.size > room - used) {
            break;
        }
        std::memcpy(out + used, form.bytes, form.size);
        used += form.size;
        ++n;
    }
    // The caller goes on from this index. It is 0 when not even the first form fits; a room of 3
    // is enough for at least one byte.
    return n;
}

char Cp437ForEightBitTerminal(std::uint8_t b) {
    // Ç ü é â ä à å ç ê ë è ï î ì Ä Å, É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    constexpr std::string_view Nearest = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
    // The 32 letters stand in byte order from 128 on, so 155 takes entry 27, 'c'.
    return b >= 128 && b < 160 ? Nearest[b - 128] : static_cast<char>(b);
}

int Cp437FromUnicode(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<int>(cp);
    }
    // The position in the table gives the byte: U+00C7 is entry 0 and gives 128, U+00A0 is the
    // last and gives 255. The control pictures are not searched, so U+263A gives -1.
    for (int i = 0; i < 128; ++i) {
        if (HighHalf[i] == cp) {
            return 128 + i;
        }
    }
    return -1;
}

} // namespace host
