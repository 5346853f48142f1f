// A busy and careless host: 64 calls through tovri.sh at once on one
// gfiles directory, half of them from drop-file directories whose names
// hold blanks, quotes, $( ), backticks, a leading dash and a glob.
#include "tests/e2e/launcher_board.h"
#include "tests/e2e/many_calls.h"
#include "tests/harness/exitinfo_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using harness::LineKind;
using harness::Program;
using harness::Visible;
using namespace std::chrono_literals;

constexpr int Calls = 64;
const std::string Farewell = "And now back to Fenwick Bbs\r\n";
const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold message\x01\r\n";

// Call k's drop-file directory, below the node's drop/.
std::string DropDirName(int k) {
    std::string n = std::to_string(k);
    return k % 2 == 0 ? "node" + n : "-n " + n + " $(touch pwned" + n + ") `touch pwned` ' \" *";
}

// Every call saves its own message and leaves: each ends with 0 and gives
// its host's EXITINFO.BBS back converted; sysop.log has one whole line for
// each caller, auto.msg is one caller's message whole, the run directories
// are gone and nothing in the names ran.
TEST(HostileSetup, SixtyFourCallsAtOnceOnOneGfilesDirectory) {
    doore2e::Board board;
    board.drives.node.Write("c/bbs/gfiles/auto.msg", OldMessage);
    board.drives.node.Write("c/bbs/gfiles/sysop.log", "");
    const std::string exitInfo = harness::QbbsExitInfo();
    std::vector<std::string> drops;
    std::vector<std::unique_ptr<Program>> calls;
    for (int k = 1; k <= Calls; ++k) {
        const std::string drop = "drop/" + DropDirName(k);
        board.drives.node.MakeDir(drop);
        const std::string dorinfo = std::string(k % 3 == 0 ? "dorinfo" : "DORINFO") +
                                    std::to_string(k % 10) + (k % 3 == 0 ? ".def" : ".DEF");
        board.drives.node.Write(
            drop + "/" + dorinfo,
            harness::DorInfo({.first = "CALLER", .last = "K" + std::to_string(k)}));
        board.drives.node.Write(drop + "/EXITINFO.BBS", exitInfo);
        drops.push_back(drop);
        harness::StartOptions opts =
            board.Call({"1", "2", std::to_string(k), board.drives.node / drop}, LineKind::Fd);
        opts.lineBytes = "R WMessage from call " + std::to_string(k) + "\r/ES\rR Q";
        calls.push_back(std::make_unique<Program>(opts));
    }
    e2e::AwaitAll(calls, Farewell, 120s);
    for (int k = 1; k <= Calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        Program& call = *calls[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(call.Wait(60s), 0) << Visible(call.LocalBytes()) << call.ErrorBytes();
        EXPECT_NE(call.LineBytes().find("Your Auto-Message is now saved"), std::string::npos);
        std::string back =
            board.drives.node.Read(drops[static_cast<std::size_t>(k - 1)] + "/EXITINFO.BBS");
        ASSERT_EQ(back.size(), 644u);
        EXPECT_EQ(harness::CommonPartDiff(back, exitInfo), "");
        EXPECT_EQ(back[454], 1) << "the door's conversion, not the host's original";
    }

    e2e::ExpectOneLogLineEach(board.Gfile("sysop.log"), Calls);

    static const std::regex message(
        "Caller K(\\d+) #(\\d+) on \\d\\d-\\d\\d-\\d\\d at "
        "\\d\\d:\\d\\d:\\d\\d\x01\r\n \r\nMessage from call (\\d+)\x01\r\n");
    const std::string msg = board.Gfile("auto.msg");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(msg, m, message)) << Visible(msg);
    EXPECT_TRUE(m[1] == m[2] && m[2] == m[3]) << Visible(msg);
    EXPECT_EQ(board.drives.node.List("c/bbs/gfiles"), "auto.msg\nsysop.log\n");
    EXPECT_EQ(board.Runs(), ".lock\n");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(board.drives.node.Path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("pwned", 0), std::string::npos)
            << entry.path();
    }
}

} // namespace
