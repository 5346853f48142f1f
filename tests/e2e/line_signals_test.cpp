// Signals from the host: SIGHUP, SIGTERM, SIGINT and SIGQUIT end the door
// as a lost carrier through the whole exit chain; SIGPIPE never kills it.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <termios.h>

using harness::LineKind;
using harness::Program;
using harness::Visible;
using namespace linee2e;

namespace {

// One row of the table below: which signal is sent, how the caller is attached and which port the
// drop file names. A row with LineKind::None names COM0, a local call; the others put a caller on
// COM1.
struct Ending {
    const char* name;
    int signal;
    LineKind line;
    const char* port;
    bool atTerminal = false; // the sysop's console a terminal in raw mode
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class LineSignalsE2E : public ::testing::TestWithParam<Ending> {};

} // namespace

TEST_P(LineSignalsE2E, EndsAsALostCarrierThroughTheWholeExitChain) {
    const Ending& e = GetParam();
    harness::Node node = LineNode(e.port);
    // A 644-byte EXITINFO.BBS: the exit chain must convert it back.
    node.Write("exitinfo.bbs", harness::QbbsExitInfo());
    harness::StartOptions opts = node.Options(e.line);
    opts.terminal = e.atTerminal;
    Program door(opts);
    // The prompt is awaited on the local side because the COM0 rows have no line to read. At a
    // terminal the bare words are enough; MenuPrompt would also demand its exact colour sequences.
    ASSERT_TRUE(door.AwaitLocal(e.atTerminal ? "What do you want to do" : MenuPrompt))
        << Visible(door.LocalBytes());
    // Proves that the door shrank the file from 644 bytes at its start. Without this, the 644
    // checked at the end could also mean that the file was never converted.
    ASSERT_EQ(node.Read("exitinfo.bbs").size(), 476u);
    door.Signal(e.signal);
    // An exit code of 1 is the door's own halt, so the signal was turned into a lost carrier and
    // did not kill the process.
    EXPECT_EQ(door.Wait(), 1);
    const std::string& local = door.LocalBytes();
    // The raw-mode console gets looser checks: an empty ModesDiff means its modes are back, and
    // the report is searched for anywhere, not matched as the last bytes.
    if (e.atTerminal) {
        EXPECT_EQ(harness::ModesDiff(door.TerminalModes(), door.TerminalModesAtStart()), "");
        EXPECT_NE(local.find("Carrier Lost!"), std::string::npos) << Visible(local);
        EXPECT_EQ(node.Read("exitinfo.bbs").size(), 644u);
        return;
    }
    // CarrierLostReport does not fit here, since the conversion line comes between the halt report
    // and the release line. The exact tail also fixes the order of these steps.
    const std::string tail = e2e::HaltReport(1, "Carrier Lost!") +
                             "\xFE Converting EXITINFO.BBS to QuickBBS 2.64 format\r\n" +
                             ReleaseLine;
    // Keeps the subtraction below from wrapping around when the output is shorter than the tail.
    ASSERT_GE(local.size(), tail.size());
    EXPECT_EQ(local.substr(local.size() - tail.size()), tail) << Visible(local);
    EXPECT_EQ(node.Read("exitinfo.bbs").size(), 644u);
    termios before{}, after{};
    // Rows for which PtyModes has nothing to give skip this block; for the others the local, input
    // and output flags must be as they were at the start.
    if (door.PtyModes(after)) {
        ASSERT_TRUE(door.PtyModesAtStart(before));
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
}

// Signals and bindings are shared out, not fully crossed: SIGHUP runs on Fd, None and Pty, SIGTERM
// on Telnet, None and StdioPty.
INSTANTIATE_TEST_SUITE_P(
    Signals, LineSignalsE2E,
    ::testing::Values(Ending{"HupRemote", SIGHUP, LineKind::Fd, "COM1"},
                      Ending{"TermRemote", SIGTERM, LineKind::Telnet, "COM1"},
                      Ending{"TermLocal", SIGTERM, LineKind::None, "COM0"},
                      Ending{"HupLocal", SIGHUP, LineKind::None, "COM0"},
                      Ending{"TermStdioPty", SIGTERM, LineKind::StdioPty, "COM1"},
                      Ending{"HupTtyPath", SIGHUP, LineKind::Pty, "COM1"},
                      Ending{"IntRemote", SIGINT, LineKind::Fd, "COM1"},
                      Ending{"QuitRemote", SIGQUIT, LineKind::Telnet, "COM1"},
                      Ending{"IntLocal", SIGINT, LineKind::None, "COM0"},
                      Ending{"QuitLocal", SIGQUIT, LineKind::None, "COM0"},
                      Ending{"IntStdioPty", SIGINT, LineKind::StdioPty, "COM1"},
                      Ending{"QuitTtyPath", SIGQUIT, LineKind::Pty, "COM1"},
                      Ending{"IntAtTheTerminal", SIGINT, LineKind::None, "COM0", true},
                      Ending{"QuitAtTheTerminal", SIGQUIT, LineKind::Fd, "COM1", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The default action of SIGPIPE ends a process, so a q that is still answered with exit code 0
// shows that the door outlived it.
TEST(LineSignalsE2E2, SigpipeIsIgnored) {
    harness::Node node = LineNode();
    Program door(node.Options(LineKind::Fd));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt));
    door.Signal(SIGPIPE);
    door.SendLine("q");
    EXPECT_EQ(door.Wait(), 0);
}
