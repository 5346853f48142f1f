// The door at the sysop's terminal (a pseudo-terminal here) in local mode:
// keys come in raw, cursor keys as PC keys, and the terminal's modes are
// given back however the door ends.
#include "tests/e2e/door_node.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

using doore2e::SysopNode;
using harness::Program;
using harness::SameModes;
using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string Prompt = "What do you want to do <RWQ> ? ";

// The door at the sysop's terminal, no line bound.
harness::StartOptions AtTerminal(const harness::Node& node) {
    harness::StartOptions opts = node.Options();
    opts.terminal = true;
    return opts;
}

} // namespace

TEST(LocalTerminal, CursorKeysAreIgnoredAtTheMenuAndRAndQWork) {
    harness::Node node = SysopNode();
    Program door(AtTerminal(node));
    termios before = door.TerminalModesAtStart();
    ASSERT_TRUE(door.AwaitLocal("Welcome to the Corvalis Door v4 for Vantor"))
        << Visible(door.LocalBytes());
    ASSERT_TRUE(door.AwaitLocal(Prompt)) << Visible(door.LocalBytes());
    termios during = door.TerminalModes();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);

    // Cursor up is 0 and 72, an "H" to the menu: not one of its letters.
    door.SendLocal("\x1b[A");
    door.SendLocal("r");
    ASSERT_TRUE(door.AwaitLocal(Prompt + "R")) << Visible(door.LocalBytes());
    std::size_t afterR = door.LocalBytes().find(Prompt + "R") + Prompt.size() + 1;
    // The menu comes back (the blank answers the viewer's key prompt).
    door.SendLocal(" ");
    ASSERT_TRUE(door.AwaitLocal(Prompt, 10s, afterR)) << Visible(door.LocalBytes());
    door.SendLocal("q");
    ASSERT_TRUE(door.AwaitLocal("Program terminated")) << Visible(door.LocalBytes());
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    EXPECT_TRUE(SameModes(door.TerminalModes(), before));
    EXPECT_NE(node.Read("gfiles/sysop.log").find(" entered a velloran at "), std::string::npos);
}

TEST(LocalTerminal, ModesAreGivenBackWhenTheHostEndsTheDoor) {
    harness::Node node = SysopNode();
    Program door(AtTerminal(node));
    termios before = door.TerminalModesAtStart();
    ASSERT_TRUE(door.AwaitLocal(Prompt)) << Visible(door.LocalBytes());
    EXPECT_FALSE(SameModes(door.TerminalModes(), before));
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(SameModes(door.TerminalModes(), before));
    EXPECT_NE(door.LocalBytes().find("Carrier Lost!"), std::string::npos)
        << Visible(door.LocalBytes());
}

TEST(LocalTerminal, ModesAreGivenBackAfterARunTimeError) {
    harness::Node node = SysopNode();
    node.WriteProgramFile("tovri4.cfg", node / "no-such-gfiles/\r\n");
    Program door(AtTerminal(node));
    termios before = door.TerminalModesAtStart();
    ASSERT_TRUE(door.AwaitLocal(Prompt)) << Visible(door.LocalBytes());
    door.SendLocal("Q"); // sysop.log in a directory that is not there: path not found
    EXPECT_EQ(door.Wait(), 3) << Visible(door.LocalBytes());
    EXPECT_TRUE(SameModes(door.TerminalModes(), before));
    EXPECT_NE(door.LocalBytes().find("Run-time error occurred"), std::string::npos)
        << Visible(door.LocalBytes());
}

TEST(LocalTerminal, ModesAreGivenBackWhenASignalKillsTheDoor) {
    harness::Node node = SysopNode();
    Program door(AtTerminal(node));
    termios before = door.TerminalModesAtStart();
    ASSERT_TRUE(door.AwaitLocal(Prompt)) << Visible(door.LocalBytes());
    door.Signal(SIGABRT);
    EXPECT_EQ(door.Wait(), 128 + SIGABRT);
    EXPECT_TRUE(SameModes(door.TerminalModes(), before));
}
