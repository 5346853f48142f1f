#include "host/codec/visible_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* bytes;
    bool utf8;
    const char* shown;
};

} // namespace

TEST(VisibleText, ControlCodesAreWrittenOutAndLettersPass) {
    const Case cases[] = {
        {"Joe \x1b[6n", true, "Joe ^[[6n"},
        {"\x1b]52;c;aGk=\x07", true, "^[]52;c;aGk=^G"},
        {"\x1b]0;TITLE\x07|\x7f|\x01", false, "^[]0;TITLE^G|^?|^A"},
        // One-byte CSI, OSC and ST of an 8-bit terminal.
        {"\x9b"
         "6n\x9d"
         "0;T\x9c",
         false, "M-^[6nM-^]0;TM-^\\"},
        {"\x9b"
         "6n",
         true, "M-^[6n"},
        // U+009B is CSI to a UTF-8 terminal that reads C1 controls.
        {"\xc2\x9b"
         "6n",
         true, "M-BM-^[6n"},
        // Letters pass: UTF-8 ones where the terminal speaks it, bytes from
        // 160 on where it does not.
        {"Caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", true,
         "Caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80"},
        {"Caf\xe9 \xc4", false, "Caf\xe9 \xc4"},
        // A stray or cut-short byte in UTF-8 is not one.
        {"Caf\xe9|\xe2\x94", true, "CafM-i|M-bM-^T"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::VisibleText(c.bytes, c.utf8), c.shown) << c.bytes;
    }
    EXPECT_EQ(host::VisibleText(std::string_view("a\0b", 3), true), "a^@b");
}
