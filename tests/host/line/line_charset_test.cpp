// The caller's UTF-8 read back to code page 437: whole characters, those
// split between reads, characters code page 437 lacks and broken sequences;
// and the keys of a caller whose host converts only the output, where every
// byte that is no such character stays as it came.
#include "host/line/line_charset.h"
#include "tests/harness/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using host::detail::CallerCharset;
using host::detail::DecodeUtf8;
using host::detail::DecodeUtf8Keys;
using host::detail::Utf8Decoder;

namespace {

// Runs tables of byte sequences through the two decoders, which take a byte at a time and keep an
// unfinished character in a Utf8Decoder. DecodeUtf8 drops what code page 437 lacks, DecodeUtf8Keys
// hands it on unchanged. The remaining tests cover the choice of charset from the environment and
// the opposite direction, where a door's bytes become what the caller receives, singly and as a
// run into a buffer of limited room.
struct DecodeCase {
    const char* name;
    std::string utf8;
    // In the Keys table this also holds bytes passed on undecoded, so it is not code page 437
    // throughout.
    std::string cp437;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// DecodeCase. It prints the name in place of the raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The decoder is the caller's, so a character begun in one call can be finished in the next.
std::string Decode(Utf8Decoder& d, std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        int b = DecodeUtf8(d, static_cast<std::uint8_t>(c));
        // A negative result means there is no byte to give, because the character is unfinished or
        // was dropped. 0 has to pass, since NUL is an ordinary byte.
        if (b >= 0) {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string DecodeKeys(Utf8Decoder& d, std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // One byte can release up to four: after F0 9F 98 is held, 80 completes a character that
        // code page 437 lacks, and all four come out together.
        std::uint8_t keys[4];
        std::size_t n = DecodeUtf8Keys(d, static_cast<std::uint8_t>(c), keys);
        out.append(reinterpret_cast<const char*>(keys), n);
    }
    return out;
}

// Two fixtures over the same parameter type, so that each decoder runs its own table only.
class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};
class Utf8KeysDecoding : public testing::TestWithParam<DecodeCase> {};

} // namespace

TEST_P(Utf8Decoding, GivesTheCodePageBytes) {
    const DecodeCase& c = GetParam();
    Utf8Decoder whole;
    EXPECT_EQ(Decode(whole, c.utf8), c.cp437);
    // Split after every byte, with a fresh call for each piece.
    Utf8Decoder split;
    std::string out;
    for (char b : c.utf8) {
        // Only the decoder lasts from one piece to the next: C3 gives nothing, then A9 gives 82.
        out += Decode(split, std::string(1, b));
    }
    EXPECT_EQ(out, c.cp437);
}

// The byte that breaks a sequence is read anew and not lost with it: E2 C3 A9 drops the E2 and
// still gives 82 for C3 A9. Overlong forms must not turn into the character they spell, as C0 AF
// would into a slash. ED A0 80 is a surrogate and F4 90 80 80 lies one past U+10FFFF, so both are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decoding,
    testing::Values(
        DecodeCase{"Ascii", std::string("ab\r\0\x1b[A\x7f", 8), std::string("ab\r\0\x1b[A\x7f", 8)},
        DecodeCase{"TwoBytes", "caf\xC3\xA9 \xC2\xA0", "caf\x82 \xFF"},
        DecodeCase{"ThreeBytes", "\xE2\x94\x80\xE2\x95\x94\xE2\x96\x91", "\xC4\xC9\xB0"},
        DecodeCase{"OutsideCodePage437",
                   "a\xE2\x82\xAC"
                   "b\xF0\x9F\x98\x80"
                   "c\xC2\x80",
                   "abc"},
        DecodeCase{"ThePicturesAreNotCharacters", "\xE2\x98\xBA!", "!"},
        DecodeCase{"StrayContinuationBytes",
                   "\x80\xBF"
                   "a\xA9",
                   "a"},
        DecodeCase{"CutShortByAscii", "\xC3\r\xE2\x94x", "\rx"},
        DecodeCase{"CutShortByALead", "\xE2\xC3\xA9", "\x82"},
        DecodeCase{"OverlongForms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAFz", "z"},
        DecodeCase{"SurrogatesAndPastTheLast",
                   "\xED\xA0\x80\xF4\x90\x80\x80\xF5\xFF"
                   "y",
                   "y"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST_P(Utf8KeysDecoding, GivesTheCodePageBytesAndTheRestAsTheyCame) {
    const DecodeCase& c = GetParam();
    Utf8Decoder whole;
    EXPECT_EQ(DecodeKeys(whole, c.utf8), c.cp437);
    Utf8Decoder split;
    std::string out;
    for (char b : c.utf8) {
        // Held bytes must survive between calls here too, or a broken sequence would lose its
        // beginning.
        out += DecodeKeys(split, std::string(1, b));
    }
    EXPECT_EQ(out, c.cp437);
}

// C4 B0 is well-formed UTF-8 for U+0130, which code page 437 lacks, so a caller who sends code
// page 437 itself still gets both bytes through. In the cut-short row F0 9F 98 comes out when C3
// arrives, and C3 A9 then gives 82. The final F4 90 needs no further byte, as 90 already rules out
// a character.
INSTANTIATE_TEST_SUITE_P(
    Keys, Utf8KeysDecoding,
    testing::Values(
        DecodeCase{"Ascii", std::string("ab\r\0\x1b[A\x7f", 8), std::string("ab\r\0\x1b[A\x7f", 8)},
        DecodeCase{"CodePage437Characters", "Caf\xC3\xA9 \xE2\x94\x80\xC2\xA0", "Caf\x82 \xC4\xFF"},
        // A caller whose terminal sends code page 437 itself.
        DecodeCase{"CodePage437Bytes", "Caf\x82 \xC4\xB0\xFF", "Caf\x82 \xC4\xB0\xFF"},
        DecodeCase{"OutsideCodePage437",
                   "a\xE2\x82\xAC"
                   "b\xF0\x9F\x98\x80"
                   "c\xC2\x80\xE2\x98\xBA",
                   "a\xE2\x82\xAC"
                   "b\xF0\x9F\x98\x80"
                   "c\xC2\x80\xE2\x98\xBA"},
        DecodeCase{"CutShort", "\xC3\r\xE2\x94x\xF0\x9F\x98\xC3\xA9",
                   "\xC3\r\xE2\x94x\xF0\x9F\x98\x82"},
        DecodeCase{"OverlongFormsAndSurrogates", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90",
                   "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(CallerCharset, TakenFromFossilCharset) {
    // A null value stands for the variable being unset, which must give the same as an empty one.
    // Case and the first hyphen do not matter, but the rest must match exactly: "UTF8 " with its
    // space falls back to Cp437.
    struct {
        const char* value;
        CallerCharset charset;
    } cases[] = {{nullptr, CallerCharset::Cp437},         {"", CallerCharset::Cp437},
                 {"CP437", CallerCharset::Cp437},         {"cp437", CallerCharset::Cp437},
                 {"UTF-8", CallerCharset::Utf8},          {"utf-8", CallerCharset::Utf8},
                 {"Utf8", CallerCharset::Utf8},           {"UTF8 ", CallerCharset::Cp437},
                 {"UTF-8-KEYS", CallerCharset::Utf8Keys}, {"utf8-keys", CallerCharset::Utf8Keys},
                 {"Utf-8-Keys", CallerCharset::Utf8Keys}, {"UTF-8-KEY", CallerCharset::Cp437}};
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            harness::UnsetEnv("FOSSIL_CHARSET");
        } else {
            harness::SetEnv("FOSSIL_CHARSET", c.value);
        }
        // The variable changes from row to row, so the charset has to be read afresh on each call.
        EXPECT_EQ(host::detail::CallersCharset(), c.charset) << (c.value ? c.value : "unset");
    }
    // Later tests in this process must not inherit the last row's value.
    harness::UnsetEnv("FOSSIL_CHARSET");
}

TEST(CallerCharset, TheDoorsBytesAsTheCallerGetsThem) {
    using host::detail::CallerBytes;
    EXPECT_EQ(CallerBytes(false, 0xC4), "\xC4");
    EXPECT_EQ(CallerBytes(false, 0x01), "\x01");
    EXPECT_EQ(CallerBytes(true, 0xC4), "─");
    // A control byte that has only a picture is sent as that picture, while CR and ESC below stay
    // single bytes because they act on the terminal.
    EXPECT_EQ(CallerBytes(true, 0x01), "☺");
    EXPECT_EQ(CallerBytes(true, 0xFF), "\xC2\xA0");
    EXPECT_EQ(CallerBytes(true, '\r'), "\r");
    EXPECT_EQ(CallerBytes(true, 27), "\x1b");
    EXPECT_EQ(CallerBytes(true, 'A'), "A");
}

// A run of bytes as one: the forms of every byte in order, cut at the last
// whole form that fits, wherever the plain runs between the others end.
TEST(CallerCharset, ARunTakesEachBytesFormWhileTheFormsFit) {
    using host::detail::CallerBytes;
    using host::detail::CallerForms;
    std::string every;
    for (int b = 0; b < 256; ++b) {
        // Appended one by one, since the run begins with a NUL.
        every += static_cast<char>(b);
    }
    for (const std::string& bytes :
         {every, std::string("Hi \x01 there\xC4\xC4!\r\n"), std::string("plain text only")}) {
        for (bool utf8 : {false, true}) {
            std::string whole;
            for (char c : bytes) {
                whole += CallerBytes(utf8, static_cast<std::uint8_t>(c));
            }
            // Each room from nothing to the full length is tried, so the cut also falls inside a
            // form. In UTF-8 "Hi " and the picture of 01 need 3 + 3 bytes: with room 5 three bytes
            // are taken, with room 6 four.
            for (std::size_t room = 0; room <= whole.size(); ++room) {
                // The buffer is exactly as large as the room, so a form must not be started unless
                // all of it fits.
                std::string out(room, '?');
                std::size_t used = 0;
                // The result counts the bytes taken from the input, used the bytes written; they
                // part as soon as a form is longer than one byte.
                std::size_t n = CallerForms(utf8, bytes, out.data(), room, used);
                std::string expected;
                std::size_t taken = 0;
                for (; taken < bytes.size(); ++taken) {
                    std::string_view form =
                        CallerBytes(utf8, static_cast<std::uint8_t>(bytes[taken]));
                    // The first form that does not fit ends the run, even if a later, shorter one
                    // would still fit, so that no byte is skipped.
                    if (expected.size() + form.size() > room) {
                        break;
                    }
                    expected += form;
                }
                ASSERT_EQ(n, taken) << "utf8 " << utf8 << ", room " << room;
                ASSERT_EQ(out.substr(0, used), expected) << "utf8 " << utf8 << ", room " << room;
            }
        }
    }
}
