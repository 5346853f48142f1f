// tovri4.cfg and usernum.tvr: the first line of each, read afresh.
#include "door/handoff_files.h"
#include "tests/harness/bytes_shown.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using harness::NodeDir;

namespace {

// Both files are found by their bare names in the current directory.
class HandoffFiles : public ::testing::Test {
  protected:
    // The old directory is saved before the change because TearDown goes back to it; node, a
    // member, is destroyed only after that, when the process has already left its directory.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        before = buf;
        ASSERT_EQ(chdir(node.Path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(before.c_str()), 0); }
    NodeDir node;
    std::string before;
};

} // namespace

TEST_F(HandoffFiles, FirstLineOfTheConfigWhateverItsLineEnd) {
    struct Case {
        // The literal with \x1a is split in two, since the hex escape would otherwise take in the
        // "a" of "after" as another digit.
        const char* bytes;
        const char* line;
    } cases[] = {
        {"C:\\BBS\\gfiles\\\r\n", "C:\\BBS\\gfiles\\"},
        {"C:\\BBS\\gfiles\\\r\nSECOND\r\n", "C:\\BBS\\gfiles\\"},
        {"/srv/bbs/gfiles/\nSECOND\n", "/srv/bbs/gfiles/"},
        {"C:\\\\BBS\\gfiles\\\rSECOND", "C:\\\\BBS\\gfiles\\"},
        {"C:\\BBS\\gfiles", "C:\\BBS\\gfiles"},
        {"C:\\X\\\x1a"
         "after",
         "C:\\X\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        node.Write("tovri4.cfg", c.bytes);
        // The stale value shows up a reader that returns without setting the path, which matters
        // most for the empty file: it counts as a successful read of an empty line, with result 0.
        GfilesPath = "stale";
        EXPECT_EQ(TryReadGfilesPath(), 0);
        EXPECT_EQ(GfilesPath, c.line) << harness::Visible(c.bytes);
        GfilesPath = "stale";
        ReadGfilesPath();
        EXPECT_EQ(GfilesPath, c.line) << harness::Visible(c.bytes);
    }
}

TEST_F(HandoffFiles, ReadAfreshEachTime) {
    node.Write("TOVRI4.CFG", "C:\\ONE\\\r\n");
    ReadGfilesPath();
    EXPECT_EQ(GfilesPath, "C:\\ONE\\");
    node.Write("TOVRI4.CFG", "C:\\TWO\\\r\n");
    EXPECT_EQ(TryReadGfilesPath(), 0);
    EXPECT_EQ(GfilesPath, "C:\\TWO\\");
}

TEST_F(HandoffFiles, LongLineCutTo255) {
    node.Write("tovri4.cfg", std::string(300, 'g') + "\r\n");
    ReadGfilesPath();
    EXPECT_EQ(GfilesPath, std::string(255, 'g'));
}

// The Try form hands back 2 and leaves the process running, while the plain form ends it with exit
// code 2, so that call runs in a death test's child.
TEST_F(HandoffFiles, MissingConfigIsTestedByTheEndAndARunTimeErrorElsewhere) {
    EXPECT_EQ(TryReadGfilesPath(), 2);
    EXPECT_EXIT(ReadGfilesPath(), ::testing::ExitedWithCode(2), "Runtime error 2");
}

TEST_F(HandoffFiles, UserNumberIsTheFirstLineWhole) {
    // A file left over from an interrupted run keeps the old number first.
    node.Write("usernum.tvr", "17 \r\n42 \r\n");
    // The line is kept as text: the blank after 17 stays, and "abc" is accepted without any check
    // for digits.
    ReadUserNumber();
    EXPECT_EQ(UserNumber, "17 ");
    node.Write("usernum.tvr", "abc\n");
    ReadUserNumber();
    EXPECT_EQ(UserNumber, "abc");
}

TEST_F(HandoffFiles, MissingUserNumberIsARunTimeError) {
    EXPECT_EXIT(ReadUserNumber(), ::testing::ExitedWithCode(2), "Runtime error 2");
}
