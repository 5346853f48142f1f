// The door on a pty, the way most hosts run a native door: over stdio with
// the pty as its controlling terminal, or on the pty's path. The host leaves
// the pty cooked; the door must still pass every byte as it is.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/pty.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <termios.h>

using harness::LineKind;
using harness::Program;
using harness::SameModes;
using harness::StartOptions;
using harness::Visible;
using namespace linee2e;

namespace {

// Runs the door over several line bindings and checks three things against each other: the bytes
// at the caller's end, the local copy and the exit status. The parameter is the binding, so one
// test body covers both the pty on stdio and the pty by path. Tests that type or signal first wait
// for the menu, and final output is judged after Wait. Socket, TCP and refused-path cases follow,
// which set the start options by hand where a binding alone is not enough.
class LineTtyE2E : public ::testing::TestWithParam<LineKind> {};

} // namespace

TEST_P(LineTtyE2E, EightBitMenuNoEchoAndTheModesBackAtTheEnd) {
    // The space after \x80 is needed: B is a hex digit and would otherwise be read as part of the
    // escape. Only ASCII letters change case, so CAF\x82 is expected as Caf\x82.
    harness::Node node = LineNode("COM1", "60", "CAF\x82 \xff\x80 BBS");
    Program door(node.Options(GetParam()));
    const std::string menu = MenuOnLine("Caf\x82 \xff\x80 Bbs");
    ASSERT_TRUE(door.AwaitLine(menu)) << Visible(door.LineBytes());
    // Equality over the whole stream also catches output processing: a pty still cooked would turn
    // each "\r\n" into "\r\r\n".
    EXPECT_EQ(door.LineBytes(), menu) << Visible(door.LineBytes());
    ASSERT_TRUE(door.AwaitLocal(menu)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes(), menu) << Visible(door.LocalBytes());

    // A CR and an 8-bit byte arrive as they are, unechoed: the menu takes
    // neither, then takes the q.
    door.SendLine("\r\x82q");
    EXPECT_EQ(door.Wait(), 0);
    const std::string& line = door.LineBytes();
    // substr throws when its start is past the end, so a short stream has to stop the test here.
    // The 15 bytes are the 12 of Fg(14), ESC[0;1;33;40m, plus "Q\r\n".
    ASSERT_GE(line.size(), menu.size() + 15);
    EXPECT_EQ(line.substr(menu.size(), 15), Fg(14) + "Q\r\n") << Visible(line);
    EXPECT_NE(door.LocalBytes().find("Normal Exit\r\n"), std::string::npos);

    termios before{}, after{};
    ASSERT_TRUE(door.PtyModes(after));
    ASSERT_TRUE(door.PtyModesAtStart(before));
    EXPECT_TRUE(SameModes(after, before));
    // SameModes would also hold for a pty that was raw from the start; this shows that the modes
    // given back are cooked ones.
    EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST_P(LineTtyE2E, ClosingThePtyIsALostCarrier) {
    harness::Node node = LineNode();
    Program door(node.Options(GetParam()));
    ASSERT_TRUE(door.HangUpAfter(MenuPrompt)) << Visible(door.LineBytes());
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
}

TEST_P(LineTtyE2E, AFatalSignalStillGivesThePtyItsModesBack) {
    harness::Node node = LineNode();
    Program door(node.Options(GetParam()));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    termios before{}, during{}, after{};
    // Read only after the prompt has arrived, when the door has already set up its line.
    ASSERT_TRUE(door.PtyModes(during));
    EXPECT_EQ(during.c_lflag & ICANON, 0u); // raw while the door runs
    door.Signal(SIGABRT);                   // no exit chain for this one
    // Death by a signal is reported as 128 plus its number, so it can't be mistaken for the door's
    // own exit status of 1.
    EXPECT_EQ(door.Wait(), 128 + SIGABRT);
    ASSERT_TRUE(door.PtyModes(after));
    ASSERT_TRUE(door.PtyModesAtStart(before));
    EXPECT_TRUE(SameModes(after, before));
}

INSTANTIATE_TEST_SUITE_P(Bindings, LineTtyE2E, ::testing::Values(LineKind::StdioPty, LineKind::Pty),
                         [](const auto& info) {
                             // Any kind but Pty is named Stdio, so a third binding needs its own
                             // name here: gtest rejects duplicate test names.
                             return info.param == LineKind::Pty ? std::string("Path")
                                                                : std::string("Stdio");
                         });

TEST(LineStdioE2E, OverASocketTheLocalCopyGoesToStandardError) {
    harness::Node node = LineNode();
    StartOptions opts = node.Options(LineKind::StdioSocket);
    // The explicit length keeps the leading NUL; built from the literal alone, the string would be
    // empty.
    opts.lineBytes = std::string("\0q", 2);
    Program door(opts);
    EXPECT_EQ(door.Wait(), 0);
    // Only the start of both streams is compared, because exit text follows the echoed key.
    const std::string expected = MenuOnLine() + Fg(14) + "Q\r\n";
    EXPECT_EQ(door.LineBytes().substr(0, expected.size()), expected) << Visible(door.LineBytes());
    EXPECT_EQ(door.LocalBytes().substr(0, expected.size()), expected) << Visible(door.LocalBytes());
    EXPECT_NE(door.LocalBytes().find("Normal Exit\r\n"), std::string::npos);
}

TEST(LineTcpE2E, TheDoorConnectsToTheBridge) {
    harness::Node node = LineNode();
    Program door(node.Options(LineKind::Tcp));
    ASSERT_TRUE(door.AwaitLine(MenuOnLine())) << Visible(door.LineBytes());
    // Plain TCP carries the menu alone, without the offers that come first on a telnet line.
    EXPECT_EQ(door.LineBytes(), MenuOnLine());
    door.SendLine("r");
    ASSERT_TRUE(door.AwaitLine(MenuOnLine() + Fg(14) + "R\r\n")) << Visible(door.LineBytes());
    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
}

TEST(LineTcpE2E, NoBridgeIsALostCarrier) {
    harness::Node node = LineNode();
    StartOptions opts = node.Options(LineKind::Fd);
    // Set after Options so that this address is the one the door gets; the test relies on nothing
    // listening on port 1.
    opts.env["FOSSIL_COM1"] = "tcp:127.0.0.1:1";
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
    EXPECT_NE(door.ErrorBytes().find("FOSSIL_COM1=tcp:127.0.0.1:1: cannot connect"),
              std::string::npos)
        << door.ErrorBytes();
}

TEST(LineStdioE2E, WithStandardErrorOnTheLineTooTheLocalCopyGoesNowhere) {
    harness::Node node = LineNode();
    StartOptions opts = node.Options(LineKind::StdioPty);
    opts.stderrOnLine = true;
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuOnLine())) << Visible(door.LineBytes());
    door.SendLine("q");
    EXPECT_EQ(door.Wait(), 0);
    // The caller sees the call once and no exit report.
    const std::string& line = door.LineBytes();
    // The search starts at 1 to step over the menu expected at 0; a hit further on would be the
    // local copy.
    EXPECT_EQ(line.find(MenuOnLine(), 1), std::string::npos) << Visible(line);
    EXPECT_EQ(line.find("Program terminated"), std::string::npos) << Visible(line);
    EXPECT_EQ(line.find("De-initializing"), std::string::npos) << Visible(line);
    EXPECT_EQ(door.LocalBytes(), "");
}

namespace {

// A tty path that names no terminal: a file the caller's keys would be
// read from and the menu written into, or a device that is no terminal.
struct NotATerminal {
    const char* name;
    bool regularFile; // a file in the node; else `path` itself
    // Relative to the node's directory for a regular file, otherwise used as it stands.
    const char* path;
};

// gtest finds this by argument-dependent lookup; without it a failure would print the struct's raw
// bytes.
void PrintTo(const NotATerminal& t, std::ostream* os) {
    *os << t.name;
}

class LineNotATerminalE2E : public ::testing::TestWithParam<NotATerminal> {};

} // namespace

TEST_P(LineNotATerminalE2E, IsAPortWithoutCarrierAndNeverTouched) {
    const NotATerminal& t = GetParam();
    harness::Node node = LineNode();
    const std::string keys = "RWQ\r\n";
    const std::string path = t.regularFile ? node / t.path : std::string(t.path);
    if (t.regularFile) {
        // The file must exist before the door starts, so that it is refused for not being a
        // terminal and not for being absent.
        node.Write(t.path, keys);
    }
    StartOptions opts = node.Options(LineKind::None);
    opts.env["FOSSIL_COM1"] = path;
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
    // The full text is compared, so any further error output fails the test too.
    EXPECT_EQ(door.ErrorBytes(), "tovri4: FOSSIL_COM1=" + path + ": not a terminal device\n");
    // /dev/null keeps nothing that is written to it, so only the regular file can show that its
    // contents were left alone.
    if (t.regularFile) {
        EXPECT_EQ(Visible(node.Read(t.path)), Visible(keys));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LineNotATerminalE2E,
                         ::testing::Values(NotATerminal{"RegularFile", true, "line.txt"},
                                           NotATerminal{"DevNull", false, "/dev/null"}),
                         [](const auto& info) { return std::string(info.param.name); });
