// The installer at a terminal: a pty the test plays as the sysop's console.
// Keys must arrive one by one without the terminal's own echo (raw mode),
// and the terminal's modes must come back when the installer ends.
#include "tests/harness/caller_harness.h"
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <termios.h>

using harness::Visible;
using namespace install_test;

namespace {

// The installer on a pty as its controlling terminal (standard input and
// output, the screen as written); standard error stays a pipe of its own.
harness::StartOptions AtTerminal(const Drives& drives) {
    harness::StartOptions opts;
    opts.program = TOVRI_INSTALL_PATH;
    opts.directory = drives.node.Path();
    opts.env = drives.Env();
    opts.terminal = true;
    opts.errorsApart = true;
    opts.exactScreen = true;
    return opts;
}

// The terminal's modes as they were before the installer ran.
bool ModesRestored(const harness::Program& installer) {
    return harness::SameModes(installer.TerminalModes(), installer.TerminalModesAtStart());
}

// Line editing and echo are off while the installer runs.
bool RawNow(const harness::Program& installer) {
    return (installer.TerminalModes().c_lflag & (ICANON | ECHO)) == 0;
}

// At its end the host layer gives the terminal its own colours back.
const std::string TerminalColoursBack = "\x1b[0m";

const std::string DrivePrompt = "files to be located (C,D,E,F,G or H) : ";

} // namespace

TEST(InstallerTerminal, KeysOneByOneWithoutEchoThenModesRestored) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    harness::Program installer(AtTerminal(drives));
    ASSERT_TRUE(installer.AwaitLocal(DrivePrompt)) << Visible(installer.LocalBytes());
    // A single key, no Enter: taken at once, shown only as the installer's
    // own upper-case line. Cursor up (0 and scan code 72, an "H") is ignored.
    installer.SendLocal("\x1b[A");
    installer.SendLocal("d");
    std::string askDir = "What directory would you like the program files in? : ";
    ASSERT_TRUE(installer.AwaitLocal(DrivePrompt + "D\r\n\r\n" + askDir))
        << Visible(installer.LocalBytes());
    EXPECT_TRUE(RawNow(installer));
    // The terminal's backspace key sends DEL.
    installer.SendLocal("doorx\x7fs\\msg\r");
    ASSERT_TRUE(installer.AwaitLocal("doorx\b \bs\\msg\r\n\r\n"))
        << Visible(installer.LocalBytes());
    installer.SendLocal("e");
    installer.SendLocal("other\r");
    ASSERT_TRUE(installer.AwaitLocal("Is this correct? YNQ ")) << Visible(installer.LocalBytes());
    installer.SendLocal("n");
    // After the pause the screen is cleared and the questions start again.
    std::string cleared = "\x1b[0;37;40m\x1b[2J\x1b[H";
    ASSERT_TRUE(installer.AwaitLocal(TryAgain + cleared + "\r\nEnter the hard drive letter"))
        << Visible(installer.LocalBytes());
    installer.SendLocal("D");
    installer.SendLocal("doors\\msg\r");
    installer.SendLocal("c");
    installer.SendLocal("bbs\r");
    ASSERT_TRUE(
        installer.AwaitLocal("You want the TOVRI files in D:\\DOORS\\MSG\r\nIs this correct? YNQ "))
        << Visible(installer.LocalBytes());
    installer.SendLocal("Y");
    EXPECT_EQ(installer.Wait(), 0) << installer.ErrorBytes();
    EXPECT_EQ(installer.LocalBytes(),
              Header +
                  Questions('D', "doorx\b \bs\\msg", "DOORS\\MSG", 'E', "other", "OTHER", 'N') +
                  TryAgain + cleared +
                  Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Y') +
                  ExampleAfterYes(true) + ExampleHostText(drives.node.Path()) + TerminalColoursBack)
        << Visible(installer.LocalBytes());
    EXPECT_TRUE(ModesRestored(installer));
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
}

// A run-time error ends the installer too with the terminal as it was.
TEST(InstallerTerminal, ModesRestoredAfterRunTimeError) {
    Drives drives;
    drives.node.MakeDir("d/doors");
    harness::Program installer(AtTerminal(drives));
    ASSERT_TRUE(installer.AwaitLocal(DrivePrompt)) << Visible(installer.LocalBytes());
    installer.SendLocal(ExampleKeys);
    EXPECT_EQ(installer.Wait(), 3);
    EXPECT_NE(installer.ErrorBytes().find("cannot write C:\\bbs\\TOVRI.BAT: path not found"),
              std::string::npos)
        << installer.ErrorBytes();
    EXPECT_TRUE(ModesRestored(installer));
}
