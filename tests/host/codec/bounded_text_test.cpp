// Bounded byte texts cut a longer value at their maximum, without error.
#include "host/codec/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

// Holds the bounded texts to their rule that whatever exceeds the maximum is dropped from the end,
// whether it comes by construction, by conversion, by appending or by concatenation. The later
// tests check that bytes are counted by length and not up to a NUL, that they read as 0 to 255,
// and that editing only ever shortens.
TEST(BoundedText, ALongerValueIsCutAtTheMaximum) {
    const std::string forty(40, 'n');
    EXPECT_EQ(Text<35>(forty).view(), std::string(35, 'n'));
    EXPECT_EQ(Text<8>("XX--XX--XX").view(), "XX--XX--");
    EXPECT_EQ(Str255(std::string(300, 'z')).size(), 255u);
    EXPECT_EQ(Text<10>("short").view(), "short");
    // From a wider text to a narrower one.
    Text<20> date("Sat, Dec 21, 2024 and more");
    EXPECT_EQ(date, "Sat, Dec 21, 2024 an");
    // The source is already cut to 20 and is cut again to 10, in the middle of the day number.
    Text<10> time(date);
    EXPECT_EQ(time, "Sat, Dec 2");
}

TEST(BoundedText, AppendingPastTheMaximumDropsTheRest) {
    // A first name of 30 and a last name of 10 make a 35-character user name.
    Text<35> name(std::string(30, 'F'));
    name += ' ';
    name += "Lastname10";
    // 30 letters and the space make 31, which leaves room for four bytes of the last name.
    EXPECT_EQ(name.view(), std::string(30, 'F') + " Last");
    EXPECT_TRUE(name.full());
    name.push_back('x');
    EXPECT_EQ(name.size(), 35u);

    Str255 s(std::string(254, 'a'));
    s += "\r\n";
    EXPECT_EQ(s.size(), 255u);
    // An append is not all or nothing: the CR fills byte 255 and only the LF is lost.
    EXPECT_EQ(s.back(), '\r');
}

TEST(BoundedText, ConcatenationGivesAtMost255) {
    Text<35> user("Joe Caller");
    Str255 line = Str255(" [> ") + user + " entered";
    EXPECT_EQ(line, " [> Joe Caller entered");
    Str255 big(std::string(250, 'g'));
    EXPECT_EQ((big + std::string_view("auto.msg")).view(), std::string(250, 'g') + "auto.");
    // The operand is cut to "cdef" first, but the sum is not held to its maximum of 4.
    EXPECT_EQ(("ab" + Text<4>("cdefg")).view(), "abcdef");
    EXPECT_EQ((Text<3>("ab") + 'c').view(), "abc");
}

TEST(BoundedText, EmbeddedNulIsAnOrdinaryByte) {
    const std::string withNul("a\0b\0", 4);
    Text<8> t(withNul);
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(t.view(), withNul);
    EXPECT_EQ(t.at(1), 0);
    // The length is given because a plain literal would end at its leading NUL.
    t += std::string_view("\0c", 2);
    EXPECT_EQ(t.view(), std::string("a\0b\0\0c", 6));
}

TEST(BoundedText, HighBytesReadAsUnsigned) {
    Text<4> rule("\xC4\xFE");
    // As a signed char this byte would be -60.
    EXPECT_EQ(rule.at(0), 196);
    EXPECT_EQ(rule.back(), 254);
}

TEST(BoundedText, EditingInPlace) {
    Str255 s("Hello, world");
    s.erase(5, 7);
    EXPECT_EQ(s, "Hello");
    s.erase(10); // past the end: nothing
    EXPECT_EQ(s, "Hello");
    s.pop_back();
    EXPECT_EQ(s, "Hell");
    s.resize(2);
    EXPECT_EQ(s, "He");
    s.resize(50); // never grows
    EXPECT_EQ(s, "He");
    EXPECT_EQ(Str255("abcdef").substr(2, 3), "cde");
    // A start past the end gives an empty text, where std::string would throw.
    EXPECT_EQ(Str255("abc").substr(5), "");
    s.clear();
    EXPECT_TRUE(s.empty());
}
