// tovri.sh with the real door and the drop files of today's hosts, no user
// number given: the caller's socket named in DOOR32.SYS becomes the door's
// line, on its own number (low, or high in the launcher's range of spare
// descriptors), with telnet spoken on it; the saved message is headed with
// the name and the number the file gives; DOOR.SYS's and a host's
// DORINFO1.DEF beside a DOOR32.SYS; and a binding given, which wins over
// the file's handle.
#include "tests/e2e/launcher_board.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using doore2e::Board;
using doore2e::SaveMessage;
using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;

const std::string PlainPrompt = "What do you want to do <RWQ> ? ";
const std::string ColourPrompt = ">\x1b[0;1;37;40m ? ";

// The call from node 1, its drop files in drop/node1 and the caller on
// `line` (descriptor `fd`); no user number, no binding unless `binding`.
StartOptions CallFromNode(const Board& board, LineKind line, int fd, const std::string& binding) {
    std::vector<std::string> args = {"1", "2", "", board.NodeDir(1)};
    if (!binding.empty()) {
        args.push_back(binding);
    }
    StartOptions o = board.Call(args, line);
    o.lineFd = fd;
    o.env["FOSSIL_COM1"] = ""; // no binding in the environment
    return o;
}

// The caller saves a message and quits; the header of auto.msg.
std::string SaveAndQuit(Program& call, const Board& board, const std::string& prompt) {
    EXPECT_TRUE(SaveMessage(call, "Hello", prompt)) << Visible(call.LineBytes());
    call.SendLine("Q");
    EXPECT_TRUE(call.AwaitLine("And now back to ")) << Visible(call.LineBytes());
    EXPECT_EQ(call.Wait(), 0) << Visible(call.ErrorBytes());
    std::string msg = board.Gfile("auto.msg");
    return msg.substr(0, msg.find(" on "));
}

} // namespace

// DOOR32.SYS, comm type 2, with the caller's socket as line 2's handle:
// telnet on that descriptor, whatever its number; the header names line
// 7's name (line 6's when 7 is empty) and line 5's number; ANSI colour for
// emulation 1, none for 0.
TEST(LauncherDropFiles, Door32SocketBecomesTheLine) {
    struct Case {
        int fd;
        std::string handle, realName, emulation;
        std::string header;
    } cases[] = {
        {3, "Night Owl", "Jane Smith", "1", "Night Owl #17"},
        {4, "", "Jane Smith", "0", "Jane Smith #17"},
        {9, "zed", "Jane Smith", "1", "Zed #17"},
        {5, " ", "mary ann lee", "0", "Mary Ann Lee #17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("socket on " + std::to_string(c.fd) + ", " + c.header);
        Board board;
        std::filesystem::create_directories(board.NodeDir(1));
        board.drives.node.Write(
            "drop/node1/DOOR32.SYS",
            harness::Door32Sys(
                {{2, std::to_string(c.fd)}, {6, c.realName}, {7, c.handle}, {10, c.emulation}}));
        bool colour = c.emulation == "1";
        Program call(CallFromNode(board, LineKind::Telnet, c.fd, ""));
        ASSERT_TRUE(call.AwaitLine(colour ? ColourPrompt : PlainPrompt))
            << Visible(call.LineBytes()) << Visible(call.ErrorBytes());
        EXPECT_EQ(harness::telnet::Commands(call.LineBytes()), harness::telnet::DoorOffers());
        EXPECT_EQ(call.LineBytes().find('\x1b') != std::string::npos, colour);
        EXPECT_EQ(SaveAndQuit(call, board, colour ? ColourPrompt : PlainPrompt), c.header);
        EXPECT_EQ(board.Runs(), ".lock\n");
    }
}

// DOOR.SYS: line 36's name (line 10's when it is empty), line 26's number,
// GR for colour and NG for none; the caller on the binding the host gives.
TEST(LauncherDropFiles, DoorSysNamesNumberAndGraphics) {
    struct Case {
        std::string alias, graphics, header;
    } cases[] = {
        {"ellie", "GR", "Ellie #3"},
        {"", "NG", "Ellie Ripley #3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Board board;
        std::filesystem::create_directories(board.NodeDir(1));
        board.drives.node.Write("drop/node1/DOOR.SYS",
                                harness::DoorSys({{36, c.alias}, {20, c.graphics}}));
        bool colour = c.graphics == "GR";
        Program call(CallFromNode(board, LineKind::Fd, 3, "fd:3"));
        ASSERT_TRUE(call.AwaitLine(colour ? ColourPrompt : PlainPrompt))
            << Visible(call.LineBytes()) << Visible(call.ErrorBytes());
        EXPECT_EQ(call.LineBytes().find('\x1b') != std::string::npos, colour);
        EXPECT_EQ(SaveAndQuit(call, board, colour ? ColourPrompt : PlainPrompt), c.header);
    }
}

// A host's DORINFO1.DEF beside its DOOR32.SYS: DORINFO's names and
// graphics, DOOR32.SYS's number and socket.
TEST(LauncherDropFiles, DorInfoWithDoor32) {
    Board board;
    board.Drop(1, "DORINFO1.DEF", {.first = "JOHN", .last = "DOE"});
    board.drives.node.Write("drop/node1/door32.sys",
                            harness::Door32Sys({{2, "6"}, {5, "42"}, {7, "Night Owl"}}));
    Program call(CallFromNode(board, LineKind::Telnet, 6, ""));
    ASSERT_TRUE(call.AwaitLine(PlainPrompt)) << Visible(call.LineBytes());
    EXPECT_EQ(harness::telnet::Commands(call.LineBytes()), harness::telnet::DoorOffers());
    EXPECT_EQ(SaveAndQuit(call, board, PlainPrompt), "John Doe #42");
}

// A binding given wins over DOOR32.SYS's handle, which names another
// socket of the caller's: the door talks on the binding's descriptor
// alone, and the other gets nothing.
TEST(LauncherDropFiles, AGivenBindingWinsOverTheHandle) {
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
    fcntl(other[0], F_SETFL, O_NONBLOCK);
    Board board;
    std::filesystem::create_directories(board.NodeDir(1));
    board.drives.node.Write("drop/node1/DOOR32.SYS", harness::Door32Sys({{2, "7"}, {10, "0"}}));
    StartOptions o = CallFromNode(board, LineKind::Fd, 3, "fd:3");
    o.moreFds[7] = other[1];
    Program call(o);
    close(other[1]);
    ASSERT_TRUE(call.AwaitLine(PlainPrompt)) << Visible(call.LineBytes());
    EXPECT_EQ(harness::telnet::Commands(call.LineBytes()), "");
    EXPECT_EQ(SaveAndQuit(call, board, PlainPrompt), "Jz #17");
    std::string onOther;
    harness::ReadReady(other[0], onOther);
    EXPECT_EQ(onOther, "");
    close(other[0]);
}

// A host that grants 65535 minutes (DOOR32.SYS hosts write it for no
// limit): the door takes its own largest count, 32767, and the call goes
// on to the menu, where the 16-bit field would have held -1 and ended it
// at once with exit code 2.
TEST(LauncherDropFiles, MinutesAboveTheDoorsRangeAreItsLargest) {
    Board board;
    std::filesystem::create_directories(board.NodeDir(1));
    board.drives.node.Write("drop/node1/DOOR32.SYS",
                            harness::Door32Sys({{2, "7"}, {9, "65535"}, {10, "0"}}));
    Program call(CallFromNode(board, LineKind::Fd, 3, "fd:3"));
    ASSERT_TRUE(call.AwaitLine(PlainPrompt)) << Visible(call.LineBytes());
    call.SendLine("Q");
    EXPECT_EQ(call.Wait(), 0) << Visible(call.LineBytes());
}

// A host that starts the door program itself with the path of its drop
// file (as Windows hosts do): the launcher mode lays the call out from
// that file alone (a DORINFO1.DEF beside it is another door's) with the
// program's own directory as the program directory (drive C mapped as
// the installer found it), and the EXITINFO.BBS
// beside it goes back replaced whole.
TEST(LauncherDropFiles, TheDoorProgramLaunchesTheDropFileItIsGiven) {
    Board board;
    board.Drop(1, "DORINFO1.DEF", {.first = "JOHN", .last = "DOE"});
    board.drives.node.Write("drop/node1/DOOR32.SYS",
                            harness::Door32Sys({{2, "5"}, {7, "Night Owl"}, {10, "0"}}));
    board.drives.node.Write("drop/node1/EXITINFO.BBS", std::string(476, '\0'));
    StartOptions o;
    o.program = board.program + "/tovri4";
    o.args = {"--drop", board.NodeDir(1) + "/DOOR32.SYS"};
    o.directory = board.NodeDir(1);
    o.line = LineKind::Telnet;
    o.lineFd = 5;
    o.env["FOSSIL_COM1"] = "";
    // tovri4.cfg names the gfiles directory on drive C, as tovri.sh maps it.
    o.env["DOS_DRIVE_C"] = board.drives.C();
    Program call(o);
    ASSERT_TRUE(call.AwaitLine(PlainPrompt))
        << Visible(call.LineBytes()) << Visible(call.ErrorBytes());
    EXPECT_EQ(harness::telnet::Commands(call.LineBytes()), harness::telnet::DoorOffers());
    EXPECT_EQ(SaveAndQuit(call, board, PlainPrompt), "Night Owl #17");
    EXPECT_EQ(board.Runs(), ".lock\n");
    EXPECT_EQ(board.drives.node.List("drop/node1"), "DOOR32.SYS\nDORINFO1.DEF\nEXITINFO.BBS\n");
    EXPECT_EQ(board.drives.node.Read("drop/node1/EXITINFO.BBS").size(), 476u);
}

// What the launcher mode does not take ends it before anything is made: a
// flag it does not know (2, with its usage), a file that is no drop file
// (6, naming it).
TEST(LauncherDropFiles, TheLauncherModeRefusesWhatItDoesNotTake) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string said;
    } cases[] = {
        {{"--drop", ".", "--node", "1"},
         2,
         "tovri4 --drop: no such flag: --node\nusage: tovri4 --drop PATH"},
        {{"--drop", ".", "--user"},
         2,
         "tovri4 --drop: --user needs a value\nusage: tovri4 --drop PATH"},
        {{"--drop", "notes.txt"},
         6,
         "tovri4 --drop: the drop file notes.txt is none the door reads"},
        // A backslash is part of a name here, never a separator.
        {{"--drop", "a\\DOOR32.SYS"},
         6,
         "tovri4 --drop: the drop file a\\DOOR32.SYS is none the door reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Board board;
        std::filesystem::create_directories(board.NodeDir(1));
        board.drives.node.Write("drop/node1/notes.txt", "not a drop file\r\n");
        board.drives.node.Write("drop/node1/a\\DOOR32.SYS", harness::Door32Sys());
        StartOptions o;
        o.program = board.program + "/tovri4";
        o.args = c.args;
        o.directory = board.NodeDir(1);
        o.line = LineKind::Fd;
        Program call(o);
        EXPECT_EQ(call.Wait(), c.code);
        EXPECT_EQ(call.ErrorBytes().rfind(c.said, 0), 0u) << Visible(call.ErrorBytes());
        EXPECT_EQ(call.LineBytes(), "");
        EXPECT_FALSE(board.drives.node.Exists("d/doors/msg/run"));
    }
}
