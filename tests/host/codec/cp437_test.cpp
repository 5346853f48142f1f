// The one code page 437 table: the characters of bytes 32 to 255 as the
// system's own converter has them, the pictures of the control bytes, what a UTF-8 terminal
// gets, and the way back from Unicode.
#include "host/codec/cp437.h"
#include "tests/harness/system_cp437.h"

#include <gtest/gtest.h>

#include <string>

TEST(Cp437, TheCharactersAreTheSystemsOwn) {
    for (int b = 32; b < 256; ++b) {
        if (b == 127) {
            continue; // a control byte: the converters have no picture for it
        }
        auto u = static_cast<std::uint8_t>(b);
        EXPECT_EQ(host::Cp437ShownUtf8(u), harness::SystemCp437Utf8(u)) << "byte " << b;
        EXPECT_EQ(host::Cp437FromUnicode(host::Cp437Shown(u)), b) << "byte " << b;
    }
}

TEST(Cp437, EveryControlByteHasItsPicture) {
    EXPECT_EQ(host::Cp437ShownUtf8(0x00), " ");
    EXPECT_EQ(host::Cp437ShownUtf8(0x01), "☺");
    EXPECT_EQ(host::Cp437ShownUtf8(0x0D), "♪");
    EXPECT_EQ(host::Cp437ShownUtf8(0x1B), "←");
    EXPECT_EQ(host::Cp437ShownUtf8(0x1F), "▼");
    EXPECT_EQ(host::Cp437ShownUtf8(0x7F), "⌂");
    EXPECT_EQ(host::Cp437ShownUtf8(0xC4), "─");
    EXPECT_EQ(host::Cp437ShownUtf8(0xFF), "\u00A0");
}

TEST(Cp437, AUtf8TerminalGetsTheBytesThatActAsTheyAre) {
    for (int b = 0; b < 256; ++b) {
        auto u = static_cast<std::uint8_t>(b);
        bool acts = b == 0 || (b >= 7 && b <= 13) || b == 27;
        std::string expected =
            acts ? std::string(1, static_cast<char>(b)) : std::string(host::Cp437ShownUtf8(u));
        EXPECT_EQ(host::Cp437ForUtf8Terminal(u), expected) << "byte " << b;
    }
}

TEST(Cp437, OnlyItsCharactersComeBack) {
    EXPECT_EQ(host::Cp437FromUnicode(U'A'), 'A');
    EXPECT_EQ(host::Cp437FromUnicode(0x01), 1);
    EXPECT_EQ(host::Cp437FromUnicode(U'é'), 0x82);
    EXPECT_EQ(host::Cp437FromUnicode(0x00A0), 0xFF);
    EXPECT_EQ(host::Cp437FromUnicode(U'☺'), -1); // a picture, not a character
    EXPECT_EQ(host::Cp437FromUnicode(U'€'), -1);
    EXPECT_EQ(host::Cp437FromUnicode(0x1F600), -1);
    EXPECT_EQ(host::Cp437FromUnicode(0x80), -1);
}
