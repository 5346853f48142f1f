// The door under the hosts that sysops use on Linux, each played by the
// test exactly as the README's recipe sets it up: a stdio door on a pty, a
// door handed the raw telnet socket, a door that connects back to a local
// port, and a serial line with a modem (a pty standing in for the serial
// device); the drop files such hosts write; and tovri.sh as WWIV 5.9,
// ENiGMA½ and Synchronet 3.22a start it, with the drop files' bytes their
// writers make (tests/fixtures/dropfiles/<host>).
#include "tests/e2e/exit_reports.h"
#include "tests/e2e/launcher_board.h"
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/child.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/node.h"
#include "tests/harness/pty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <libtelnet.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using harness::Count;
using harness::NodeDir;
using harness::Visible;
using namespace std::chrono_literals;

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";
const std::string Farewell = "And now back to Fenwick Bbs\r\n";

// A node for a remote caller without ANSI, and the files the normal end needs.
harness::Node HostNode() {
    harness::Node node;
    node.DropFiles().Gfiles();
    return node;
}

// The door started by a host: `fds` gives the descriptors it inherits
// (child number -> the host's descriptor); unlisted standard descriptors
// are /dev/null.
class HostedDoor {
  public:
    HostedDoor(const NodeDir& node, std::map<std::string, std::string> env,
               std::map<int, int> fds) {
        std::map<std::string, std::string> all = harness::DoorEnvironment();
        for (const auto& [k, v] : env) {
            all[k] = v;
        }
        harness::ChildSetup setup;
        setup.directory = node.Path();
        setup.fds = std::move(fds);
        setup.nullStdio = true;
        setup.newSession = true;
        door_ = harness::StartProgram(setup, TOVRI_DOOR_PATH, {}, all);
    }

    int Wait(std::chrono::milliseconds timeout = 20s) { return door_.Wait(timeout); }

  private:
    harness::Child door_;
};

// Reads what `fd` has into `into` until `needle` is there (or time-out).
bool ReadUntil(int fd, std::string& into, std::string_view needle,
               std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (into.find(needle) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            return into.find(needle) != std::string::npos;
        }
        into.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void WriteAll(int fd, std::string_view bytes) {
    ASSERT_TRUE(harness::WriteAll(fd, bytes)) << errno;
}

struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ADD_FAILURE() << "cannot listen: " << errno;
        }
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
    int Connect() const {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ADD_FAILURE() << "cannot connect: " << errno;
        }
        return c;
    }
    int Accept(std::chrono::milliseconds timeout = 10s) const {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
            return -1;
        }
        return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

// The menu as a caller without ANSI sees it, from the banner on.
std::string MenuScreen() {
    return "Fossil installed\r\n\f"
           "            Welcome to the Corvalis Door v4 for Vantor\r\n"
           "                                 By Kaldoren\r\n"
           "\r\n\r\n\r\n"
           "What would you like to do? \r\n"
           "\r\n"
           "<R>ead OLD Auto Message\r\n"
           "<W>rite NEW Auto Message\r\n"
           "<Q>uit to Fenwick Bbs\r\n"
           "\r\n" +
           MenuPrompt;
}

// A stdio door: the host runs the door on the caller's pty, standard input
// and output both, and leaves that pty in cooked mode; FOSSIL_COM1=stdio.
// The door's local copy and report go to standard error, here a pipe.
TEST(HostRecipes, StdioDoorOnAPty) {
    harness::Node node = HostNode();
    harness::Pty caller;
    termios cooked = caller.Modes();
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    {
        HostedDoor door(node, {{"FOSSIL_COM1", "stdio"}},
                        {{0, caller.Slave()}, {1, caller.Slave()}, {2, err[1]}});
        close(err[1]);
        const std::string& line = caller.Screen();
        ASSERT_TRUE(caller.Await(MenuPrompt)) << Visible(line);
        // 8-bit clean and untranslated: CR LF arrive as the door sent them.
        EXPECT_EQ(line, MenuScreen()) << Visible(line);
        // A key counts without a line end, and is not echoed by the pty.
        caller.Send("Q");
        ASSERT_TRUE(caller.Await(Farewell)) << Visible(line);
        EXPECT_EQ(door.Wait(), 0);
        std::string local;
        ReadUntil(err[0], local, "De-initializing FOSSIL\r\n");
        EXPECT_NE(local.find(MenuScreen()), std::string::npos) << Visible(local);
        EXPECT_NE(local.find("Halt code = 0\r\nNormal Exit\r\n"), std::string::npos)
            << Visible(local);
        EXPECT_EQ(line.find("Halt code"), std::string::npos) << Visible(line);
    }
    termios after = caller.Modes();
    EXPECT_EQ(after.c_lflag, cooked.c_lflag);
    EXPECT_EQ(after.c_iflag, cooked.c_iflag);
    EXPECT_EQ(after.c_oflag, cooked.c_oflag);
    close(err[0]);
}

// A telnet client as the caller has it: answers the door's offers.
struct TelnetCaller {
    int fd;
    telnet_t* t = nullptr;
    std::string data;
    static constexpr telnet_telopt_t Options[] = {
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {-1, 0, 0},
    };
    explicit TelnetCaller(int socketFd) : fd(socketFd) {
        t = telnet_init(Options, OnEvent, 0, this);
    }
    ~TelnetCaller() {
        telnet_free(t);
        close(fd);
    }
    static void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
        auto& self = *static_cast<TelnetCaller*>(user);
        if (ev->type == TELNET_EV_DATA) {
            self.data.append(ev->data.buffer, ev->data.size);
        } else if (ev->type == TELNET_EV_SEND) {
            WriteAll(self.fd, std::string_view(ev->data.buffer, ev->data.size));
        }
    }
    // Reads until `needle` has come at or after offset `from` of the data.
    bool Await(std::string_view needle, std::chrono::milliseconds timeout = 10s,
               std::size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (data.find(needle, from) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            char buf[4096];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            telnet_recv(t, buf, static_cast<std::size_t>(n));
        }
        return data.find(needle, from) != std::string::npos;
    }
    void Type(std::string_view keys) { telnet_send(t, keys.data(), keys.size()); }
};

// A host that listens for telnet itself and hands the door the caller's
// socket as descriptor N: FOSSIL_COM1=telnet:N.
TEST(HostRecipes, RawTelnetSocketHandedToTheDoor) {
    harness::Node node = HostNode();
    Listener host;
    TelnetCaller caller(host.Connect());
    int accepted = host.Accept();
    ASSERT_GE(accepted, 0);
    HostedDoor door(node, {{"FOSSIL_COM1", "telnet:5"}}, {{5, accepted}});
    close(accepted);
    ASSERT_TRUE(caller.Await(MenuPrompt)) << Visible(caller.data);
    EXPECT_EQ(caller.data, MenuScreen()) << Visible(caller.data);
    caller.Type("Q");
    EXPECT_TRUE(caller.Await(Farewell)) << Visible(caller.data);
    EXPECT_EQ(door.Wait(), 0);
}

// A host that bridges the caller to a local port for socket-mode doors:
// the door connects there, FOSSIL_COM1=tcp:127.0.0.1:PORT.
TEST(HostRecipes, DoorConnectsBackToALocalPort) {
    harness::Node node = HostNode();
    Listener bridge;
    HostedDoor door(node, {{"FOSSIL_COM1", "tcp:127.0.0.1:" + std::to_string(bridge.port)}}, {});
    int caller = bridge.Accept();
    ASSERT_GE(caller, 0);
    std::string line;
    ASSERT_TRUE(ReadUntil(caller, line, MenuPrompt)) << Visible(line);
    EXPECT_EQ(line, MenuScreen()) << Visible(line);
    // The bridge closes when the caller hangs up: a lost carrier.
    close(caller);
    EXPECT_EQ(door.Wait(), 1);
}

// A serial line with a modem: the host names the device, FOSSIL_COM1=
// /dev/ttyS0 say; here a pty's slave stands in for it and the test, on the
// master, is the modem with the caller behind it.
TEST(HostRecipes, SerialLineThroughItsDevicePath) {
    harness::Node node = HostNode();
    harness::Pty modem;
    termios before = modem.Modes();
    {
        HostedDoor door(node, {{"FOSSIL_COM1", modem.Name()}}, {});
        const std::string& line = modem.Screen();
        ASSERT_TRUE(modem.Await(MenuPrompt)) << Visible(line);
        EXPECT_EQ(line, MenuScreen()) << Visible(line);
        modem.Send("Q");
        ASSERT_TRUE(modem.Await(Farewell)) << Visible(line);
        EXPECT_EQ(door.Wait(), 0);
    }
    termios after = modem.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The modem hangs up: the device reads end, and the door ends as a lost
// carrier.
TEST(HostRecipes, SerialLineHangUpIsALostCarrier) {
    harness::Node node = HostNode();
    harness::Pty modem;
    HostedDoor door(node, {{"FOSSIL_COM1", modem.Name()}}, {});
    ASSERT_TRUE(modem.Await(MenuPrompt)) << Visible(modem.Screen());
    modem.CloseSlave();
    modem.CloseMaster();
    EXPECT_EQ(door.Wait(), 1);
}

// Drop files as Linux hosts write them: capital names, LF line ends, and a
// graphics value of 2 (ANSI colour as RBBS defines the line), which turns
// the colours on; values near it do not.
TEST(HostRecipes, LinuxHostDropFiles) {
    for (auto [graphics, colour] :
         {std::pair{"2", true}, {"0", false}, {" 2", false}, {"3", false}}) {
        SCOPED_TRACE(std::string("line 10 '") + graphics + "'");
        NodeDir node;
        std::string dorinfo = harness::DorInfo({.graphics = graphics});
        for (std::size_t at; (at = dorinfo.find("\r\n")) != std::string::npos;) {
            dorinfo.replace(at, 2, "\n");
        }
        node.Write("DORINFO1.DEF", dorinfo);
        node.Write("EXITINFO.BBS", std::string(476, '\0'));
        harness::StartOptions opts;
        opts.directory = node.Path();
        opts.line = harness::LineKind::Fd;
        harness::Program door(opts);
        // In colour the prompt's last colour change comes just before " ? ".
        ASSERT_TRUE(door.AwaitLine(colour ? ">\x1b[0;1;37;40m ? " : MenuPrompt))
            << Visible(door.LineBytes());
        if (colour) {
            EXPECT_NE(door.LineBytes().find("\x1b[2J"), std::string::npos)
                << Visible(door.LineBytes());
            EXPECT_EQ(door.LineBytes().find('\f'), std::string::npos);
        } else {
            EXPECT_EQ(door.LineBytes(), MenuScreen()) << Visible(door.LineBytes());
            EXPECT_EQ(door.LineBytes().find('\x1b'), std::string::npos);
        }
        door.HangUp();
        EXPECT_EQ(door.Wait(), 1);
        EXPECT_EQ(node.List(), "DORINFO1.DEF\nEXITINFO.BBS\n");
    }
}

// The host's drop files `names` as its writer makes them, from
// tests/fixtures/dropfiles/<host>, in node `n`'s directory.
std::string HostDropFiles(const doore2e::Board& board, int n, const std::string& host,
                          const std::vector<std::string>& names) {
    std::filesystem::create_directories(board.NodeDir(n));
    for (const std::string& name : names) {
        board.drives.node.Write("drop/node" + std::to_string(n) + "/" + name,
                                harness::Fixture("dropfiles/" + host + "/" + name));
    }
    return board.NodeDir(n);
}

const std::string ColourPromptEnd = ">\x1b[0;1;37;40m ? ";

// The command the installer's closing words give for "your BBS runs, for
// each caller", run exactly as shown through the shell, with USERNUMBER
// and DROPDIR filled in and the caller on the pty, in the environment the
// host has (no FOSSIL_COM1), for a DORINFO1.DEF of a call on COM1: it
// reaches the menu and saves under the caller's number.
TEST(HostRecipes, TheInstallersHostLineReachesTheMenu) {
    doore2e::Board board;
    std::string node = board.Drop(1, "DORINFO1.DEF", {}); // a plain path: no word to quote
    install_test::InstallRun again =
        install_test::RunInstaller(board.drives, install_test::ExampleKeys);
    ASSERT_EQ(again.code, 0) << again.errors;
    const std::string intro = "your BBS runs, for each caller:\r\n";
    std::size_t at = again.screen.find(intro);
    ASSERT_NE(at, std::string::npos) << Visible(again.screen);
    at += intro.size();
    std::string command = again.screen.substr(at, again.screen.find("\r\n", at) - at);
    command.erase(0, command.find_first_not_of(' '));
    for (auto [word, value] :
         {std::pair<std::string, std::string>{"USERNUMBER", "17"}, {"DROPDIR", node}}) {
        std::size_t w = command.find(word);
        ASSERT_NE(w, std::string::npos) << command;
        command.replace(w, word.size(), value);
    }
    SCOPED_TRACE(command);
    harness::StartOptions host;
    host.program = "/bin/sh";
    host.args = {"-c", command};
    host.directory = board.bbs;
    host.line = harness::LineKind::StdioPty;
    host.env["FOSSIL_COM1"] = ""; // bound by the command alone
    harness::Program door(host);
    ASSERT_TRUE(door.AwaitLine(MenuPrompt))
        << Visible(door.LineBytes()) << Visible(door.LocalBytes());
    ASSERT_TRUE(doore2e::SaveMessage(door, "As shown", MenuPrompt)) << Visible(door.LineBytes());
    EXPECT_EQ(board.Gfile("auto.msg").rfind("John Doe #17 on ", 0), 0u)
        << Visible(board.Gfile("auto.msg"));
    door.SendLine("Q");
    ASSERT_TRUE(door.AwaitLine(Farewell)) << Visible(door.LineBytes());
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(board.Runs(), ".lock\n");
}

// WWIV 5.9: a chain of type STDIO run in the node's temp directory, where
// WWIV writes dorinfo1.def, door32.sys and chain.txt (lower case); the
// command line as the README gives it, through the shell as WWIV runs it.
// The user number is door32.sys's line 5, which the launcher takes. The shell
// gives way to the launcher (exec), and the door's local copy goes to a log.
TEST(HostRecipes, Wwiv59StdioChain) {
    doore2e::Board board;
    std::string temp = HostDropFiles(board, 1, "wwiv", {"dorinfo1.def", "chain.txt"});
    // WWIV writes door32.sys beside them, whose line 5 gives the number.
    board.drives.node.Write("drop/node1/door32.sys", harness::Door32Sys());
    const std::string log = board.program + "/tovri4-local.log";
    harness::StartOptions chain;
    chain.program = "/bin/sh";
    chain.args = {"-c", "FOSSIL_COM1=stdio exec " + board.launcher + " 1 2 2>>" + log};
    chain.directory = temp;
    chain.line = harness::LineKind::StdioPty;
    chain.env["FOSSIL_COM1"] = ""; // bound by the command line alone
    harness::Program door(chain);
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    EXPECT_EQ(door.LineBytes(), MenuScreen()) << Visible(door.LineBytes());
    ASSERT_TRUE(doore2e::SaveMessage(door, "Hello from WWIV", MenuPrompt))
        << Visible(door.LineBytes());
    EXPECT_EQ(board.Gfile("auto.msg").rfind("John Doe #17 on ", 0), 0u)
        << Visible(board.Gfile("auto.msg"));
    door.SendLine("Q");
    ASSERT_TRUE(door.AwaitLine(Farewell)) << Visible(door.LineBytes());
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_NE(board.Gfile("sysop.log").find("John Doe"), std::string::npos);
    EXPECT_EQ(board.Runs(), ".lock\n");
    EXPECT_EQ(board.drives.node.List("drop/node1"), "chain.txt\ndoor32.sys\ndorinfo1.def\n");
    // The local copy of the whole call, the farewell and the exit report.
    std::string local = board.drives.node.Read("d/doors/msg/tovri4-local.log");
    EXPECT_NE(local.find(Farewell), std::string::npos) << Visible(local);
    EXPECT_NE(local.find("Normal Exit"), std::string::npos) << Visible(local);
}

// ENiGMA½'s abracadabra module, io: stdio, dropFileType DOOR32: door32.sys
// in drop/node2/ (lower case, CR LF, its handle -1 and ANSI on), the
// launcher started from its own directory with the drop-file directory as
// an argument and `env: { FOSSIL_COM1: "stdio" }` as its whole environment.
// When the caller hangs up ENiGMA½ sends SIGHUP to the launcher alone and
// keeps the pty open.
TEST(HostRecipes, EnigmaStdio) {
    doore2e::Board board;
    std::string drop = HostDropFiles(board, 2, "enigma", {"door32.sys"});
    harness::StartOptions stdio =
        board.Call({"1", "2", "-", drop, "", "tovri4.log"}, harness::LineKind::StdioPty);
    stdio.onlyEnv = true;
    harness::Program door(stdio);
    // In colour: the prompt's last colour change comes just before " ? ".
    ASSERT_TRUE(door.AwaitLine(ColourPromptEnd)) << Visible(door.LineBytes());
    ASSERT_TRUE(doore2e::SaveMessage(door, "Hello from ENiGMA", ColourPromptEnd))
        << Visible(door.LineBytes());
    EXPECT_EQ(board.Gfile("auto.msg").rfind("Ellie #3 on ", 0), 0u)
        << Visible(board.Gfile("auto.msg"));
    door.Signal(SIGHUP);
    EXPECT_EQ(door.Wait(10s), 1);
    EXPECT_EQ(board.Runs(), ".lock\n");
    EXPECT_EQ(board.drives.node.List("drop/node2"), "door32.sys\n");
    // The log holds the call's local copy and its end.
    std::string log = board.drives.node.Read("d/doors/msg/tovri4.log");
    EXPECT_NE(log.find("Hello from ENiGMA"), std::string::npos) << Visible(log);
    EXPECT_TRUE(log.ends_with(e2e::HaltReport(1, "Carrier Lost!") + e2e::ReleaseLine))
        << Visible(log);
}

// ENiGMA½'s abracadabra module, io: socket: the door connects back to the
// port ENiGMA½ opened, named in the fifth argument, in an empty environment.
TEST(HostRecipes, EnigmaSocket) {
    doore2e::Board board;
    Listener bridge;
    std::string drop = HostDropFiles(board, 3, "enigma", {"door32.sys"});
    harness::StartOptions socket =
        board.Call({"1", "2", "-", drop, "tcp:127.0.0.1:" + std::to_string(bridge.port)},
                   harness::LineKind::None);
    socket.args.push_back("tovri4.log");
    socket.onlyEnv = true;
    harness::Program door(socket);
    int caller = bridge.Accept();
    ASSERT_GE(caller, 0);
    std::string line;
    ASSERT_TRUE(ReadUntil(caller, line, ColourPromptEnd)) << Visible(line);
    EXPECT_NE(line.find("uit to Fenwick Bbs"), std::string::npos) << Visible(line);
    WriteAll(caller, "Q");
    ASSERT_TRUE(ReadUntil(caller, line, "And now back to Fenwick Bbs")) << Visible(line);
    close(caller);
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_NE(board.Gfile("sysop.log").find("Ellie entered"), std::string::npos);
    EXPECT_EQ(board.Runs(), ".lock\n");
    EXPECT_EQ(board.drives.node.Read("d/doors/msg/tovri4.log"), ""); // nothing went wrong
}

// The README's script for Synchronet, beside the launcher: the settings
// Synchronet's command line cannot carry, then the launcher.
std::string SynchronetEntry(const doore2e::Board& board) {
    const std::string script = board.bbs + "/tovri-sbbs.sh";
    board.drives.node.Write("c/bbs/tovri-sbbs.sh", "#!/bin/sh\n"
                                                   "FOSSIL_CHARSET=UTF-8-KEYS\n"
                                                   "TOVRI4_BBS='Fenwick BBS'\n"
                                                   "export FOSSIL_CHARSET TOVRI4_BBS\n"
                                                   "exec " +
                                                       board.launcher + " \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    return script;
}

// Synchronet 3.22a, a native program of I/O Method Socket with the
// DOOR32.SYS drop file in the node directory: Synchronet writes it in
// capitals with LF line ends, comm type 2, its software's name on line 4
// and the socket's number as its handle (here 23, %H), and runs the
// README's command line split at its blanks with standard input, output
// and error on /dev/null. The socket is Synchronet's own relay, which
// speaks telnet with the caller itself: the door, bound raw, sends no
// telnet command; the farewell names the board TOVRI4_BBS gives; the log
// keeps the call's local copy and exit report. A hang-up is the relay
// closing.
TEST(HostRecipes, SynchronetSocket) {
    doore2e::Board board;
    std::string node = HostDropFiles(board, 1, "synchronet", {"DOOR32.SYS"});
    const std::string command = SynchronetEntry(board) + " 1 2 - " + node + "/ fd:23 tovri4.log";
    for (bool hangUp : {false, true}) {
        SCOPED_TRACE(hangUp ? "the caller hangs up" : "the caller writes and quits");
        Listener host;
        int relay = host.Connect();
        int accepted = host.Accept();
        ASSERT_GE(accepted, 0);
        std::vector<std::string> args;
        for (std::size_t at = 0, blank; at <= command.size(); at = blank + 1) {
            blank = std::min(command.find(' ', at), command.size());
            args.push_back(command.substr(at, blank - at));
        }
        const std::string program = args.front();
        args.erase(args.begin());
        harness::ChildSetup setup;
        setup.directory = board.program;
        setup.fds = {{23, accepted}};
        setup.nullStdio = true;
        harness::Child door =
            harness::StartProgram(setup, program, args, harness::DoorEnvironment());
        close(accepted);
        std::string line;
        ASSERT_TRUE(ReadUntil(relay, line, linee2e::MenuPrompt)) << Visible(line);
        EXPECT_EQ(line, linee2e::MenuOnLine("Fenwick Bbs")) << Visible(line);
        if (hangUp) {
            close(relay);
            EXPECT_EQ(door.Wait(10s), 1);
        } else {
            // The prompt comes again once the message is saved.
            std::string more;
            WriteAll(relay, "WHello from Synchronet\r/ES\r");
            ASSERT_TRUE(ReadUntil(relay, more, linee2e::MenuPrompt, 20s)) << Visible(more);
            WriteAll(relay, "Q");
            EXPECT_TRUE(ReadUntil(relay, more, "And now back to Fenwick Bbs\r\n")) << Visible(more);
            line += more;
            EXPECT_EQ(door.Wait(20s), 0);
            close(relay);
            EXPECT_EQ(board.Gfile("auto.msg").rfind("Night Owl #17 on ", 0), 0u)
                << Visible(board.Gfile("auto.msg"));
        }
        EXPECT_EQ(line.find('\xFF'), std::string::npos) << Visible(line);
        EXPECT_EQ(board.Runs(), ".lock\n");
    }
    std::string log = board.drives.node.Read("d/doors/msg/tovri4.log");
    std::size_t quit = log.find(e2e::HaltReport(0, "Normal Exit"));
    std::size_t lost = log.find(e2e::HaltReport(1, "Carrier Lost!"));
    EXPECT_NE(quit, std::string::npos) << Visible(log);
    EXPECT_NE(lost, std::string::npos) << Visible(log);
    EXPECT_LT(quit, lost) << Visible(log);
    EXPECT_EQ(Count(log, "Welcome to the Corvalis Door v4 for Vantor"), 2u) << Visible(log);
}

// Synchronet 3.22a runs a native program of I/O Method Standard with the
// caller's pty (its controlling terminal, in cooked mode) as standard input
// and output and a pipe as standard error, which it logs and, with Binary
// I/O off, also sends to the caller, each line's CR as a NUL. A command
// line holding any of < > | ; " goes through /bin/bash -c, any other is
// split at its blanks and run itself. When the caller hangs up it sends
// SIGHUP to the process it started, and leaves the pty open meanwhile.
class SynchronetCall {
  public:
    SynchronetCall(const std::string& command, const std::string& startDir) {
        pty_.Cook();
        if (pipe2(err_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
        }
        fcntl(err_[0], F_SETFL, O_NONBLOCK);
        std::string program = "/bin/bash";
        std::vector<std::string> args = {"-c", command};
        if (command.find_first_of("<>|;\"") == std::string::npos) {
            args.clear();
            for (std::size_t at = 0, blank; at <= command.size(); at = blank + 1) {
                blank = std::min(command.find(' ', at), command.size());
                args.push_back(command.substr(at, blank - at));
            }
            program = args.front();
            args.erase(args.begin());
        }
        harness::ChildSetup setup;
        setup.directory = startDir;
        setup.fds = {{0, pty_.Slave()}, {1, pty_.Slave()}, {2, err_[1]}};
        setup.terminal = pty_.Slave();
        started_ = harness::StartProgram(setup, program, args, harness::DoorEnvironment());
        close(err_[1]);
    }
    ~SynchronetCall() { close(err_[0]); }

    // What the caller has received: the pty's bytes and standard error's.
    const std::string& Caller() const { return caller_; }
    // Whether `needle` comes, at `from` or later.
    bool Await(std::string_view needle, std::size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (caller_.find(needle, from) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            Pump(50);
        }
        return caller_.find(needle, from) != std::string::npos;
    }
    void Type(std::string_view keys) { WriteAll(pty_.Master(), keys); }
    void HangUp() { started_.SignalLeader(SIGHUP); }
    int Wait(std::chrono::milliseconds timeout = 20s) {
        return started_.Wait(timeout, [this] { Pump(10); });
    }

  private:
    void Pump(int ms) {
        pollfd p[2] = {{pty_.Master(), POLLIN, 0}, {err_[0], POLLIN, 0}};
        if (poll(p, 2, ms) <= 0) {
            return;
        }
        std::string bytes;
        harness::ReadReady(pty_.Master(), caller_);
        harness::ReadReady(err_[0], bytes);
        std::replace(bytes.begin(), bytes.end(), '\r', '\0');
        caller_ += bytes;
    }

    harness::Pty pty_;
    int err_[2] = {-1, -1};
    harness::Child started_;
    std::string caller_;
};

// Synchronet 3.22a, the README's recipe: Native, I/O Method Standard,
// DORINFO#.DEF in the node directory (%n, with its slash), which it writes
// in capitals with LF line ends and line 10 "1" for an ANSI caller, beside
// an EXITINFO.BBS of 903 bytes. With the log named on the command line (or
// standard error sent there by a line that begins with exec) the caller
// gets each screen once and nothing of standard error; the log holds every
// call's local copy and exit report; a SIGHUP to the process Synchronet
// started ends the door, and the run directory goes. Synchronet converts
// the door's output for a UTF-8 caller but passes the keys on as typed: a
// "Café" typed in UTF-8 is stored in code page 437, and comes back as it
// is stored.
TEST(HostRecipes, Synchronet322Standard) {
    doore2e::Board board;
    std::string node = board.NodeDir(1);
    std::filesystem::create_directories(node);
    std::string dorinfo = harness::DorInfo({.graphics = "1"});
    for (std::size_t at; (at = dorinfo.find("\r\n")) != std::string::npos;) {
        dorinfo.replace(at, 2, "\n");
    }
    board.drives.node.Write("drop/node1/DORINFO1.DEF", dorinfo);
    const std::string entry = SynchronetEntry(board);
    const std::string exitInfo = harness::QbbsExitInfo() + std::string(903 - 644, '\0');
    const std::string welcome = "Welcome to the Corvalis Door v4 for Vantor";
    const std::string prompt = ">\x1b[0;1;37;40m ? ";
    for (const std::string& command :
         {entry + " 1 2 17 " + node + "/ stdio tovri4.log",
          "exec " + entry + " 1 2 17 " + node + "/ stdio 2>>" + board.program + "/tovri4.log"}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(board.program + "/tovri4.log");
        for (bool hangUp : {false, true}) {
            SCOPED_TRACE(hangUp ? "the caller hangs up" : "the caller writes, reads and quits");
            board.drives.node.Write("drop/node1/EXITINFO.BBS", exitInfo);
            SynchronetCall call(command, board.program);
            ASSERT_TRUE(call.Await(prompt)) << Visible(call.Caller());
            std::size_t prompts = 1;
            if (hangUp) {
                call.HangUp();
                EXPECT_EQ(call.Wait(10s), 1);
            } else {
                std::size_t from = call.Caller().size();
                call.Type("WCaf\xC3\xA9\r/ES\r");
                ASSERT_TRUE(call.Await(prompt, from)) << Visible(call.Caller());
                const std::string message = board.Gfile("auto.msg");
                EXPECT_NE(message.find("\r\nCaf\x82"), std::string::npos) << Visible(message);
                EXPECT_EQ(message.find('\xC3'), std::string::npos) << Visible(message);
                from = call.Caller().size();
                call.Type("R");
                ASSERT_TRUE(call.Await("Press any key to continue", from))
                    << Visible(call.Caller());
                EXPECT_NE(call.Caller().find("Caf\x82", from), std::string::npos)
                    << Visible(call.Caller());
                from = call.Caller().size();
                call.Type(" ");
                ASSERT_TRUE(call.Await(prompt, from)) << Visible(call.Caller());
                call.Type("Q");
                ASSERT_TRUE(call.Await(Farewell)) << Visible(call.Caller());
                EXPECT_EQ(call.Wait(), 0);
                prompts = 3;
                // The output as designed: Synchronet converts it.
                EXPECT_EQ(call.Caller().find('\xC3'), std::string::npos) << Visible(call.Caller());
            }
            EXPECT_EQ(Count(call.Caller(), welcome), 1u) << Visible(call.Caller());
            EXPECT_EQ(Count(call.Caller(), prompt), prompts) << Visible(call.Caller());
            EXPECT_EQ(call.Caller().find('\0'), std::string::npos) << Visible(call.Caller());
            EXPECT_EQ(call.Caller().find("Halt code"), std::string::npos);
            EXPECT_EQ(board.Runs(), ".lock\n");
            EXPECT_EQ(board.drives.node.Read("drop/node1/EXITINFO.BBS"), exitInfo);
        }
        std::string log = board.drives.node.Read("d/doors/msg/tovri4.log");
        EXPECT_EQ(Count(log, welcome), 2u) << Visible(log);
        std::size_t quit = log.find(e2e::HaltReport(0, "Normal Exit"));
        std::size_t lost = log.find(e2e::HaltReport(1, "Carrier Lost!"));
        EXPECT_NE(quit, std::string::npos) << Visible(log);
        EXPECT_NE(lost, std::string::npos) << Visible(log);
        EXPECT_LT(quit, lost) << Visible(log);
    }
}

} // namespace
