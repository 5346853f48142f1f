// The door at the sysop's terminal (a pseudo-terminal here) in local mode:
// keys come in raw, cursor keys as PC keys, and the terminal's modes are
// given back however the door ends.
#include "tests/e2e/pty_session.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

using harness::NodeDir;
using harness::Visible;
using ptytest::Pty;
using ptytest::SameModes;
using namespace std::chrono_literals;

namespace {

void LayOutNode(const NodeDir& node, const std::string& gfiles) {
    node.Write("dorinfo1.def", harness::DorInfo("", "COM0", "SYSOP", "", "0"));
    node.Write("exitinfo.bbs", std::string(476, '\0'));
    node.MakeDir("gfiles");
    node.Write("gfiles/sysop.log", "");
    node.Write("gfiles/auto.msg", "Sysop #1 on 01-02-24 at 10:11:12\x01\r\n \r\nHello\x01\r\n");
    node.Write("tovri4.cfg", gfiles + "\r\n");
    node.Write("usernum.tvr", "1 \r\n");
}

const std::string Prompt = "What do you want to do <RWQ> ? ";

void StartDoor(Pty& pty, const NodeDir& node) {
    pty.Start(TOVRI_DOOR_PATH, node.Path(), {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}});
}

} // namespace

TEST(LocalTerminal, CursorKeysAreIgnoredAtTheMenuAndRAndQWork) {
    NodeDir node;
    LayOutNode(node, node.Path() + "/gfiles/");
    Pty pty;
    termios before = pty.Modes();
    StartDoor(pty, node);
    ASSERT_TRUE(pty.Await("Welcome to the Corvalis Door v4 for Vantor")) << Visible(pty.Screen());
    ASSERT_TRUE(pty.Await(Prompt)) << Visible(pty.Screen());
    termios during = pty.Modes();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);

    // Cursor up is 0 and 72, an "H" to the menu: not one of its letters.
    pty.Send("\x1b[A");
    pty.Send("r");
    ASSERT_TRUE(pty.Await(Prompt + "R")) << Visible(pty.Screen());
    std::size_t afterR = pty.Screen().find(Prompt + "R") + Prompt.size() + 1;
    // The menu comes back (the blank answers the viewer's key prompt).
    pty.Send(" ");
    ASSERT_TRUE(pty.Await(Prompt, 10s, afterR)) << Visible(pty.Screen());
    pty.Send("q");
    ASSERT_TRUE(pty.Await("Program terminated")) << Visible(pty.Screen());
    EXPECT_EQ(pty.Wait(), 0) << Visible(pty.Screen());
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_NE(node.Read("gfiles/sysop.log").find(" entered a velloran at "), std::string::npos);
}

TEST(LocalTerminal, ModesAreGivenBackWhenTheHostEndsTheDoor) {
    NodeDir node;
    LayOutNode(node, node.Path() + "/gfiles/");
    Pty pty;
    termios before = pty.Modes();
    StartDoor(pty, node);
    ASSERT_TRUE(pty.Await(Prompt)) << Visible(pty.Screen());
    EXPECT_FALSE(SameModes(pty.Modes(), before));
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.Wait(), 1);
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_NE(pty.Screen().find("Carrier Lost!"), std::string::npos) << Visible(pty.Screen());
}

TEST(LocalTerminal, ModesAreGivenBackAfterARunTimeError) {
    NodeDir node;
    LayOutNode(node, node.Path() + "/no-such-gfiles/");
    Pty pty;
    termios before = pty.Modes();
    StartDoor(pty, node);
    ASSERT_TRUE(pty.Await(Prompt)) << Visible(pty.Screen());
    pty.Send("Q"); // sysop.log in a directory that is not there: path not found
    EXPECT_EQ(pty.Wait(), 3) << Visible(pty.Screen());
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_NE(pty.Screen().find("Run-time error occurred"), std::string::npos)
        << Visible(pty.Screen());
}

TEST(LocalTerminal, ModesAreGivenBackWhenASignalKillsTheDoor) {
    NodeDir node;
    LayOutNode(node, node.Path() + "/gfiles/");
    Pty pty;
    termios before = pty.Modes();
    StartDoor(pty, node);
    ASSERT_TRUE(pty.Await(Prompt)) << Visible(pty.Screen());
    pty.Signal(SIGINT);
    EXPECT_EQ(pty.Wait(), 128 + SIGINT);
    EXPECT_TRUE(SameModes(pty.Modes(), before));
}
