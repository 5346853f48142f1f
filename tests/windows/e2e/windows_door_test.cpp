// The Windows programs under wine, run the way a Windows host runs them:
// the test host (tests/windows/test_host.cpp) takes the call on loopback,
// hands the door the caller's socket as an inherited handle, and this test
// plays the caller on the other end. Run by `make windows-test`, which
// sets wine up; elsewhere these tests are skipped.
#include "tests/e2e/editor_door.h"
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/node.h"
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using harness::Visible;
using linee2e::MenuOnLine;
using linee2e::MenuPrompt;

const std::string WindowsBin = TOVRI_WINDOWS_BIN;

bool WineSetUp() {
    return std::getenv("WINEPREFIX") != nullptr;
}

// The door started by the test host with its COM1 bound to the handle.
harness::StartOptions WindowsCall(const harness::Node& node) {
    harness::StartOptions opts = node.Options(harness::LineKind::WindowsHost);
    opts.program = WindowsBin + "/tovri4.exe";
    opts.windowsHost = WindowsBin + "/tovri4-test-host.exe";
    opts.windowsEnv = {"FOSSIL_COM1=handle:{handle}"};
    return opts;
}

class WindowsDoor : public testing::Test {
  protected:
    void SetUp() override {
        if (!WineSetUp()) {
            GTEST_SKIP() << "the Windows programs run under wine by make windows-test";
        }
    }
};

TEST_F(WindowsDoor, MenuReadAndQuitOverTheInheritedSocket) {
    harness::Node node = linee2e::LineNode();
    node.WriteGfile("auto.msg", editor_e2e::OldMessage);
    harness::Program door(WindowsCall(node));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt, 60s)) << Visible(door.LineBytes());
    EXPECT_EQ(Visible(door.LineBytes()), Visible(MenuOnLine()));
    door.SendLine("R");
    ASSERT_TRUE(door.AwaitLine("Press any key", 20s)) << Visible(door.LineBytes());
    EXPECT_NE(door.LineBytes().find("Someone #1 on 01-01-99 at 00:00:00"), std::string::npos)
        << Visible(door.LineBytes());
    door.SendLine(" ");
    ASSERT_TRUE(door.AwaitLine(MenuPrompt, 20s, door.LineBytes().size()));
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(30s), 0);
    EXPECT_NE(door.LineBytes().find("And now back to The Blue-Green Board\r\n"), std::string::npos)
        << Visible(door.LineBytes());
    // The local copy carries what the caller saw.
    EXPECT_NE(door.LocalBytes().find(MenuOnLine()), std::string::npos)
        << Visible(door.LocalBytes());
}

// What both calls that type "a", a colour code, "b" and sixteen words
// save: the colour code stored, the words wrapped at the line's end.
void ExpectTheColouredWrappedMessage(const harness::Node& node) {
    using namespace harness::editor;
    editor_e2e::ExpectMessage(
        node.Gfile("auto.msg"),
        editor_e2e::FileLines({"a\x03\x05"
                               "b" +
                                   Hard,
                               Times(14, "word ") + "word", "wording" + Hard}));
}

TEST_F(WindowsDoor, WritesAMessageWithAColourCodeAndWordWrap) {
    using namespace harness::editor;
    harness::Node node = editor_e2e::EditorNode(true);
    const std::string words15 = Times(15, "word ");
    harness::Program door(WindowsCall(node));
    ASSERT_TRUE(door.AwaitLine("? ", 60s)) << Visible(door.LineBytes());
    door.SendLine("Wa" + CtrlP + "5b\r" + words15 + "word" + "ing\r" + "/ES\rQ");
    EXPECT_EQ(door.Wait(60s), 0) << Visible(door.LineBytes());
    // The word being typed is rubbed out at the end of the line and carried.
    EXPECT_NE(door.LineBytes().find(words15 + "word" + "\b\b\b\b    \r\n"), std::string::npos)
        << Visible(door.LineBytes());
    ExpectTheColouredWrappedMessage(node);
}

// The caller of the node `makeNode` gives hangs up at the menu (its
// prompt `prompt`) or in the editor: the door ends at once with 1, and an
// auto message being written never replaces the old one, which stays
// whole; `after` checks what else the call's end leaves.
void HangUpAtTheMenuAndInTheEditor(
    const std::function<harness::Node()>& makeNode,
    const std::function<harness::StartOptions(const harness::Node&)>& call,
    const std::string& prompt, const std::function<void(const harness::Node&)>& after = {}) {
    for (const char* keys : {"", "Whalf a message\r"}) {
        harness::Node node = makeNode();
        node.WriteGfile("auto.msg", editor_e2e::OldMessage);
        harness::Program door(call(node));
        ASSERT_TRUE(door.AwaitLine(prompt, 60s)) << Visible(door.LineBytes());
        if (*keys != '\0') {
            door.SendLine(keys);
            ASSERT_TRUE(door.AwaitLine("half a message\r\n", 20s)) << Visible(door.LineBytes());
        }
        door.HangUp();
        EXPECT_EQ(door.Wait(20s), 1) << keys;
        EXPECT_TRUE(linee2e::EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
        EXPECT_EQ(Visible(node.Gfile("auto.msg")), Visible(editor_e2e::OldMessage)) << keys;
        EXPECT_EQ(node.List("gfiles"), "auto.msg\n") << keys; // no temporary left
        if (after) {
            after(node);
        }
    }
}

// The caller hangs up: the door ends at once with 1, and an auto message
// being written never replaces the old one, which stays whole.
TEST_F(WindowsDoor, AHangUpEndsTheDoorWithOneAndLeavesAutoMsgWhole) {
    HangUpAtTheMenuAndInTheEditor([] { return editor_e2e::EditorNode(); }, WindowsCall, "? ");
}

// Waits until a temporary stands beside auto.msg in gfiles/: the new
// message written whole, the door at its replace. False after `timeout`.
bool TemporaryBesideAutoMsg(const harness::Node& node, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (node.List("gfiles") == "auto.msg\n") {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Another process holds auto.msg open while the caller saves (a reader on
// another node, a virus scanner). Under wine a replace fails while anyone
// holds the target open, whatever its sharing, and the door's replace
// tries again for about two seconds: released meanwhile, the save lands;
// held throughout, the save ends as a run-time error with access denied
// (5). Either way auto.msg is whole, new or old, and no temporary stays.
TEST_F(WindowsDoor, ASaveWhileAnotherProcessHoldsAutoMsgLandsOrLeavesItWhole) {
    using namespace harness::editor;
    for (bool released : {true, false}) {
        harness::Node node = editor_e2e::EditorNode();
        node.WriteGfile("auto.msg", editor_e2e::OldMessage);
        harness::StartOptions hold;
        hold.program = "/usr/bin/wine";
        hold.args = {harness::WinePath(WindowsBin + "/tovri4-hold-file.exe"),
                     harness::WinePath(node.GfilesDir() + "/auto.msg")};
        harness::Program holder(hold);
        ASSERT_TRUE(holder.AwaitLocal("held", 60s)) << holder.ErrorBytes();
        harness::Program door(WindowsCall(node));
        ASSERT_TRUE(door.AwaitLine("? ", 60s)) << Visible(door.LineBytes());
        door.SendLine("Wnew message\r/ES\r");
        ASSERT_TRUE(TemporaryBesideAutoMsg(node, 30s)) << Visible(door.LineBytes());
        if (released) {
            // Held a little longer, so that the first replace usually fails
            // (the temporary is still being synced when it appears), and let
            // go well within the replace's two seconds of retries.
            std::this_thread::sleep_for(300ms);
            holder.CloseLocal();
            EXPECT_EQ(holder.Wait(20s), 0);
            ASSERT_TRUE(door.AwaitLine("Your Auto-Message is now saved", 20s))
                << Visible(door.LineBytes()) << door.ErrorBytes();
            door.SendLine("Q");
            EXPECT_EQ(door.Wait(30s), 0) << Visible(door.LineBytes());
            editor_e2e::ExpectMessage(node.Gfile("auto.msg"),
                                      editor_e2e::FileLines({"new message" + Hard}));
        } else {
            EXPECT_EQ(door.Wait(30s), 5) << Visible(door.LineBytes());
            EXPECT_EQ(door.LineBytes().find("now saved"), std::string::npos)
                << Visible(door.LineBytes());
            EXPECT_NE(door.ErrorBytes().find("auto.msg"), std::string::npos) << door.ErrorBytes();
            EXPECT_EQ(Visible(node.Gfile("auto.msg")), Visible(editor_e2e::OldMessage));
            holder.CloseLocal();
            EXPECT_EQ(holder.Wait(20s), 0);
        }
        // No temporary stays (the normal end adds its line to sysop.log).
        EXPECT_EQ(node.List("gfiles"), released ? "auto.msg\nsysop.log\n" : "auto.msg\n")
            << "released: " << released;
    }
}

// No time left: the door's watch ends the call with 2 at its first look.
TEST_F(WindowsDoor, NoTimeLeftEndsTheCallWithTwo) {
    harness::Node node = linee2e::LineNode("COM1", "0");
    harness::Program door(WindowsCall(node));
    EXPECT_EQ(door.Wait(60s), 2) << Visible(door.LineBytes());
    EXPECT_NE(door.LocalBytes().find("Time Limit Exceeded"), std::string::npos)
        << Visible(door.LocalBytes());
}

// The installer's dialogue from a pipe, as a script runs it: the files it
// writes, as on every platform.
TEST_F(WindowsDoor, TheInstallerTakesItsKeysFromAPipe) {
    using namespace install_test;
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    harness::StartOptions opts;
    opts.program = "/usr/bin/wine";
    opts.args = {harness::WinePath(WindowsBin + "/tovri4-install.exe")};
    opts.directory = drives.node.Path();
    opts.env = drives.Env();
    opts.stdinBytes = ExampleKeys;
    opts.closeStdin = true;
    harness::Program installer(opts);
    EXPECT_EQ(installer.Wait(60s), 0) << installer.ErrorBytes();
    const std::string dialogue =
        Header + Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Y') +
        ExampleAfterYes(true);
    EXPECT_EQ(Visible(installer.LocalBytes().substr(0, dialogue.size())), Visible(dialogue));
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
    EXPECT_EQ(drives.node.Read("d/doors/msg/exitinfo.bbs"), PlacedExitInfo);
    // No shell script here: the closing words give the line a Windows host
    // runs, the door beside the installer with the program directory.
    EXPECT_FALSE(drives.node.Exists("c/bbs/tovri.sh"));
    const std::string local = installer.LocalBytes();
    EXPECT_NE(local.find("tovri4.exe\" --drop <path of DOOR32.SYS> --program-dir \""),
              std::string::npos)
        << Visible(local);
    EXPECT_NE(local.find("msg\"\r\n"), std::string::npos) << Visible(local);
}

// --- the launcher mode, as a Windows host runs it: `tovri4.exe --drop
// <node>\DOOR32.SYS`, the door's COM1 bound to the handle on its line 2.

// A node as a Windows host leaves it for a call: the program directory
// (tovri4.cfg naming gfiles/, the 476-byte EXITINFO.BBS of zeros) and the
// host's node1/ with DOOR32.SYS for John Doe, user 12, ANSI on, `minutes`
// left, which the test host completes with the socket's handle.
harness::Node DropNode(const std::string& minutes = "60") {
    harness::Node node;
    node.ProgramIn("door").Gfiles().WriteProgramFile("exitinfo.bbs", harness::EmptyExitInfo());
    node.MakeDir("node1");
    node.Write(
        "node1/DOOR32.SYS",
        harness::Door32Sys(
            {{4, "The Blue-Green Board"}, {5, "12"}, {6, "John Doe"}, {7, ""}, {9, minutes}}));
    return node;
}

harness::StartOptions DropCall(const harness::Node& node) {
    harness::StartOptions opts = node.Options(harness::LineKind::WindowsHost);
    opts.program = WindowsBin + "/tovri4.exe";
    opts.windowsHost = WindowsBin + "/tovri4-test-host.exe";
    opts.windowsDropFile = node / "node1/DOOR32.SYS";
    opts.args = {"--drop", harness::WinePath(node / "node1") + "\\DOOR32.SYS", "--program-dir",
                 harness::WinePath(node.ProgramDir())};
    return opts;
}

// What a call leaves in the program directory's run/: its lock alone.
void ExpectRunDirectoryGone(const harness::Node& node) {
    EXPECT_EQ(node.List("door/run"), ".lock\n");
}

// A whole call: the menu, R, W with a colour code and a wrapped word, /ES
// and Q; the message saved, the run directory gone, and the host's
// EXITINFO.BBS beside DOOR32.SYS given back as the door converted it.
TEST_F(WindowsDoor, TheLauncherModeRunsACallFromDoor32Sys) {
    using namespace harness::editor;
    harness::Node node = DropNode();
    node.WriteGfile("auto.msg", editor_e2e::OldMessage);
    const std::string original = harness::QbbsExitInfo();
    node.Write("node1/EXITINFO.BBS", original);
    harness::Program call(DropCall(node));
    ASSERT_TRUE(call.AwaitLine(MenuPrompt, 60s)) << Visible(call.LineBytes()) << call.ErrorBytes();
    EXPECT_EQ(Visible(call.LineBytes()), Visible(MenuOnLine()));
    call.SendLine("R");
    ASSERT_TRUE(call.AwaitLine("Press any key", 20s)) << Visible(call.LineBytes());
    EXPECT_NE(call.LineBytes().find("Someone #1 on 01-01-99 at 00:00:00"), std::string::npos)
        << Visible(call.LineBytes());
    std::size_t from = call.LineBytes().size();
    call.SendLine(" ");
    ASSERT_TRUE(call.AwaitLine(MenuPrompt, 20s, from));
    const std::string words15 = Times(15, "word ");
    from = call.LineBytes().size();
    call.SendLine("Wa" + CtrlP + "5b\r" + words15 + "word" + "ing\r" + "/ES\r");
    ASSERT_TRUE(call.AwaitLine(MenuPrompt, 20s, from)) << Visible(call.LineBytes());
    EXPECT_NE(call.LineBytes().find(words15 + "word" + "\b\b\b\b    \r\n", from), std::string::npos)
        << Visible(call.LineBytes());
    call.SendLine("Q");
    EXPECT_EQ(call.Wait(30s), 0) << call.ErrorBytes();
    EXPECT_NE(call.LineBytes().find("And now back to The Blue-Green Board\r\n"), std::string::npos)
        << Visible(call.LineBytes());
    ExpectTheColouredWrappedMessage(node);
    ExpectRunDirectoryGone(node);
    EXPECT_EQ(node.List("node1"), "DOOR32.SYS\nEXITINFO.BBS\n");
    std::string back = node.Read("node1/EXITINFO.BBS");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, original), "");
    EXPECT_EQ(back[454], 1) << "the door's conversion, not the host's original";
    EXPECT_EQ(call.ErrorBytes(), "");
}

// The caller hangs up at the menu or in the editor: the door ends at once
// with 1, the launcher with it, the old message whole and the run
// directory gone.
TEST_F(WindowsDoor, AHangUpThroughTheLauncherModeEndsWithOne) {
    HangUpAtTheMenuAndInTheEditor([] { return DropNode(); }, DropCall, MenuPrompt,
                                  ExpectRunDirectoryGone);
}

// DOOR32.SYS gives no minutes left: the door's watch ends the call with 2.
TEST_F(WindowsDoor, TheLauncherModeTakesTheTimeLimitFromDoor32Sys) {
    harness::Node node = DropNode("0");
    harness::Program call(DropCall(node));
    EXPECT_EQ(call.Wait(60s), 2) << Visible(call.LineBytes()) << call.ErrorBytes();
    EXPECT_NE(call.LocalBytes().find("Time Limit Exceeded"), std::string::npos)
        << Visible(call.LocalBytes());
    ExpectRunDirectoryGone(node);
}

// A call that cannot go on says why and ends with the launcher's code or
// the door's, its run directory gone: a DOOR32.SYS the launcher cannot use
// (5, on standard error), and a door that finds no EXITINFO.BBS (4, its
// line in the log that --log names, through the relay).
TEST_F(WindowsDoor, TheLauncherModeSaysWhyACallCannotGoOn) {
    struct Case {
        const char* name;
        bool badDropFile;
        int code;
        std::string said;
    };
    for (const Case& c :
         {Case{"comm type 7", true, 5, "\\DOOR32.SYS: line 1 (the comm type) is not 0, 1 or 2\n"},
          Case{"no EXITINFO.BBS", false, 4, "tovri4: exitinfo.bbs not found in "}}) {
        SCOPED_TRACE(c.name);
        harness::Node node = DropNode();
        harness::StartOptions opts = DropCall(node);
        if (c.badDropFile) {
            node.Write("node1/DOOR32.SYS", harness::Door32Sys({{1, "7"}}));
        } else {
            std::filesystem::remove(node.ProgramDir() + "/exitinfo.bbs");
            opts.args.insert(opts.args.end(), {"--log", "tovri4.log"});
        }
        harness::Program call(opts);
        EXPECT_EQ(call.Wait(60s), c.code) << call.ErrorBytes();
        std::string said = c.badDropFile ? call.ErrorBytes() : node.Read("door/tovri4.log");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (!c.badDropFile) {
            EXPECT_EQ(call.ErrorBytes(), "");
        }
        ExpectRunDirectoryGone(node);
    }
}

} // namespace
