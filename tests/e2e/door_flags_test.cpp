// The door's own arguments: --help, --version and --check, which looks at a
// node as the door would use it; every other argument leaves the door as it
// is. The check names each problem as the door itself names it on standard
// error when it meets it.
#include "tests/e2e/door_node.h"
#include "tests/e2e/exit_reports.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using doore2e::DoorNode;
using harness::Count;
using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;

namespace {

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";

struct Answer {
    int code = -1;
    std::string out;
    std::string err;
};

Answer RunDoor(const harness::Node& at, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}, LineKind line = LineKind::None) {
    StartOptions opts = at.Options(line);
    opts.args = args;
    for (const auto& [name, value] : env) {
        opts.env[name] = value;
    }
    opts.closeStdin = true;
    Program door(opts);
    Answer a;
    a.code = door.Wait();
    a.out = door.LocalBytes();
    a.err = door.ErrorBytes();
    return a;
}

std::string Replaced(std::string text, const harness::Node& at) {
    for (auto [mark, by] :
         {std::pair<std::string, std::string>{"<prog>", at.ProgramDir()}, {"<node>", at.Path()}}) {
        for (std::size_t i; (i = text.find(mark)) != std::string::npos;) {
            text.replace(i, mark.size(), by);
        }
    }
    return text;
}

} // namespace

TEST(DoorFlags, HelpAndVersionAnswerAndEnd) {
    harness::Node at = DoorNode(false);
    Answer version = RunDoor(at, {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "tovri4 " TOVRI_VERSION "\n");
    // The first argument decides.
    EXPECT_EQ(RunDoor(at, {"--version", "--help"}).out, version.out);
    Answer help = RunDoor(at, {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: tovri4 [--check | --help | --version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  --check "), std::string::npos) << help.out;
    EXPECT_EQ(help.err + version.err, "");
    EXPECT_EQ(at.List("bbs/gfiles"), ""); // no door ran
}

// Arguments that are none of the door's are ignored as it ignores its
// whole command line: the call runs as without them.
TEST(DoorFlags, OtherArgumentsAreIgnored) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"1", "2", "17"}, {"--bogus"}, {"-h"}, {"x", "--version"}}) {
        SCOPED_TRACE(args[0]);
        harness::Node at = DoorNode(false);
        StartOptions opts = at.Options("Q");
        opts.args = args;
        Program door(opts);
        EXPECT_EQ(door.Wait(), 0);
        EXPECT_NE(door.LocalBytes().find(MenuPrompt), std::string::npos)
            << Visible(door.LocalBytes());
        EXPECT_TRUE(
            door.LocalBytes().ends_with(e2e::HaltReport(0, "Normal Exit") + e2e::ReleaseLine));
    }
}

TEST(DoorCheck, GoodNodeIsZeroWithOneLinePerFinding) {
    harness::Node at = DoorNode(true);
    Answer a = RunDoor(at, {"--check"});
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.out,
              Replaced("tovri4 --check in: <prog>\n"
                       "ok: dorinfo1.def in <prog>: a local call from Joe Caller to Velloran "
                       "Bbs, ANSI on, 60 minutes left\n"
                       "ok: exitinfo.bbs in <prog>: 476 bytes, read as it is\n"
                       "ok: tovri4.cfg in <prog>: the gfiles directory \"C:\\BBS\\GFILES\\\" is "
                       "<node>/bbs/gfiles, writable\n"
                       "ok: auto.msg in <node>/bbs/gfiles: not there yet; the first caller who "
                       "saves makes it\n"
                       "ok: a local call: the line is not used\n"
                       "result: the door would serve a call here\n",
                       at));
    EXPECT_EQ(a.err, "");
}

// A host's DORINFO1.DEF names with escape sequences in them: a report
// request (its answer would be typed into the sysop's shell), the clipboard
// and the window title. The check writes their control codes out, the
// one-byte CSI of an 8-bit terminal too; the letters of code page 437 are
// shown as such where the locale is UTF-8.
TEST(DoorCheck, ControlCodesOfTheDropFileAreWrittenOut) {
    harness::Node at;
    at.ProgramIn("door")
        .Drive('C')
        .DropFiles({.bbsName = "EVIL\x1b]0;OWNED\x07 BBS",
                    .port = "COM\x9b"
                            "6n",
                    .first = "JOE\x1b[6n",
                    .last = "M\x81LLER\x1b]52;c;cm0gLXJmIH4K\x07"})
        .Gfiles("bbs/gfiles", doore2e::GfilesDos)
        .UserNumber("12 ");
    Answer c = RunDoor(at, {"--check"}, {{"LC_ALL", "C"}});
    Answer utf8 = RunDoor(at, {"--check"}, {{"LC_ALL", "C.UTF-8"}});
    for (const Answer& a : {c, utf8}) {
        EXPECT_EQ(a.code, 0) << a.out;
        for (unsigned char b : a.out) {
            EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F && (b < 0x80 || b >= 0xA0)))
                << "byte " << int(b) << " in " << Visible(a.out);
        }
    }
    EXPECT_NE(c.out.find("ok: dorinfo1.def in " + at.ProgramDir() +
                         ": a local call from Joe^[[6n MM-^Aller^[]52;c;cm0glxjmih4k^G to "
                         "Evil^[]0;owned^G Bbs, ANSI off, 60 minutes left\n"),
              std::string::npos)
        << Visible(c.out);
    EXPECT_NE(c.out.find("note: dorinfo1.def in " + at.ProgramDir() +
                         ": line 4 is \"COMM-^[6n\", neither COM0 nor COM1 to COM4"),
              std::string::npos)
        << Visible(c.out);
    EXPECT_NE(utf8.out.find("from Joe^[[6n Müller^[]52;c;"), std::string::npos)
        << Visible(utf8.out);
    EXPECT_NE(utf8.out.find("line 4 is \"COM¢6n\""), std::string::npos) << Visible(utf8.out);
}

// A DORINFO1.DEF of 4 GiB without a line end (a sparse file): the check and
// the door read only what a drop file can hold, so each answers with two
// seconds of processor time where reading it all would take several.
TEST(DoorCheck, AHugeDropFileWithoutLineEndsIsNotReadToItsEnd) {
    harness::Node at = DoorNode(false);
    at.WriteProgramFile("dorinfo1.def", "");
    ASSERT_EQ(truncate((at.ProgramDir() + "/dorinfo1.def").c_str(), 4LL << 30), 0);
    for (const char* keys : {"", "Q"}) {
        SCOPED_TRACE(*keys == '\0' ? "--check" : "the door");
        StartOptions opts = at.Options(keys);
        opts.program = "/bin/sh";
        opts.args = {"-c", "ulimit -t 2 && exec \"$0\" \"$@\"", TOVRI_DOOR_PATH};
        if (*keys == '\0') {
            opts.args.push_back("--check");
            opts.closeStdin = true;
        }
        Program door(opts);
        EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
        if (*keys == '\0') {
            EXPECT_NE(door.LocalBytes().find("note: dorinfo1.def in " + at.ProgramDir() +
                                             ": more than 65536 bytes; the door reads no "
                                             "further, so the lines after them are empty\n"),
                      std::string::npos)
                << Visible(door.LocalBytes());
        } else {
            EXPECT_NE(door.LocalBytes().find(MenuPrompt), std::string::npos)
                << Visible(door.LocalBytes());
        }
    }
}

// A call on the line pays a minute at the door's first check, and the
// door holds minutes in a signed 16-bit field: the check says what the door
// will do with line 12, and a call the time limit would end at once is a
// problem. A local call has no time limit.
TEST(DoorCheck, MinutesLeftAsTheDoorWillUseThem) {
    struct Case {
        const char* port;
        const char* minutes;
        const char* finding; // after "dorinfo1.def in <prog>: "
    } cases[] = {
        {"COM1", "2",
         "ok: a call on COM1 from Joe Caller to Velloran Bbs, ANSI off, 2 minutes left"},
        {"COM1", "32767",
         "ok: a call on COM1 from Joe Caller to Velloran Bbs, ANSI off, 32767 minutes left"},
        {"COM1", "1",
         "problem: a call on COM1 from Joe Caller to Velloran Bbs, ANSI off, 1 minute left, which "
         "the door's first minute check takes, so the time limit would end the call at once with "
         "exit code 2"},
        {"COM1", "0",
         "problem: a call on COM1 from Joe Caller to Velloran Bbs, ANSI off, 0 minutes left, so "
         "the time limit would end the call at once with exit code 2"},
        {"COM1", "65535",
         "problem: a call on COM1 from Joe Caller to Velloran Bbs, ANSI off, -1 minutes left: "
         "line 12 is \"65535\", more than the 32767 minutes the door holds, so the time limit "
         "would end the call at once with exit code 2"},
        {"COM0", "1", "ok: a local call from Joe Caller to Velloran Bbs, ANSI off, 1 minute left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.minutes);
        harness::Node at = DoorNode(false, c.port);
        at.WriteProgramFile("dorinfo1.def", harness::DorInfo({.bbsName = "VELLORAN BBS",
                                                              .port = c.port,
                                                              .first = "JOE",
                                                              .last = "CALLER",
                                                              .timeLeft = c.minutes}));
        Answer a = RunDoor(at, {"--check"}, {{"FOSSIL_COM1", "tcp:127.0.0.1:2323"}});
        std::string finding = c.finding;
        std::size_t colon = finding.find(": ");
        finding.insert(colon + 2, "dorinfo1.def in " + at.ProgramDir() + ": ");
        EXPECT_NE(a.out.find("\n" + finding + "\n"), std::string::npos) << a.out;
        EXPECT_EQ(a.code, finding.starts_with("ok") ? 0 : 1) << a.out;
    }
}

// The check neither opens the line (the bridge hears nothing) nor writes a
// file (a 644-byte EXITINFO.BBS the door would convert stays as it is).
TEST(DoorCheck, OpensNoLineAndWritesNoFile) {
    harness::Node at = DoorNode(false, "COM1");
    std::string qbbs = harness::QbbsExitInfo();
    at.WriteProgramFile("exitinfo.bbs", qbbs);
    int bridge = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bridge, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(bridge, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(bridge, 1), 0);
    ASSERT_EQ(getsockname(bridge, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::string binding = "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    std::string before = at.List("door") + at.List("bbs/gfiles");

    Answer a = RunDoor(at, {"--check"}, {{"FOSSIL_COM1", binding}});
    EXPECT_EQ(a.code, 0) << a.out;
    EXPECT_NE(a.out.find(Replaced("ok: exitinfo.bbs in <prog>: 644 bytes, converted to 476 for the "
                                  "call and back at its end\n",
                                  at)),
              std::string::npos)
        << a.out;
    EXPECT_NE(a.out.find("ok: FOSSIL_COM1=" + binding +
                         ": the door connects there when it starts (not tried now)\n"),
              std::string::npos)
        << a.out;
    pollfd p{bridge, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the check connected to the bridge";
    close(bridge);
    EXPECT_EQ(at.List("door") + at.List("bbs/gfiles"), before);
    EXPECT_EQ(at.Read("door/exitinfo.bbs"), qbbs);
}

// A DORINFO1.DEF saved by an editor as UTF-8 with its signature: the check
// names the mark, which the door reads as part of the BBS name.
TEST(DoorCheck, AByteOrderMarkIsNamedAsSuch) {
    harness::Node at = DoorNode(false);
    at.WriteProgramFile("dorinfo1.def", "\xEF\xBB\xBF" + harness::DorInfo({.port = "COM0"}));
    Answer a = RunDoor(at, {"--check"});
    EXPECT_EQ(a.code, 0) << a.out;
    EXPECT_NE(a.out.find("\nnote: dorinfo1.def in " + at.ProgramDir() +
                         ": begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF) before line 1, "
                         "which the door reads as the start of the BBS name\n"),
              std::string::npos)
        << a.out;
}

// An exitinfo.bbs that is no regular file (here a FIFO; a device alike) is
// refused by its kind, before any open: the check opens it neither for
// writing nor at all, and says the door would be denied it.
TEST(DoorCheck, AnExitInfoThatIsNoFileIsNeverOpened) {
    harness::Node at = DoorNode(false);
    std::string exitInfo = at.ProgramDir() + "/exitinfo.bbs";
    ASSERT_EQ(unlink(exitInfo.c_str()), 0);
    ASSERT_EQ(mkfifo(exitInfo.c_str(), 0644), 0);
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, exitInfo.c_str(), IN_OPEN), 0);
    Answer a = RunDoor(at, {"--check"});
    alignas(inotify_event) char events[4096];
    ssize_t got = read(watch, events, sizeof events);
    close(watch);
    EXPECT_LT(got, 0) << "exitinfo.bbs was opened";
    EXPECT_EQ(a.code, 1);
    EXPECT_NE(a.out.find("\nproblem: exitinfo.bbs in " + at.ProgramDir() +
                         " cannot be read: access denied; the door would end with run-time "
                         "error 5\n"),
              std::string::npos)
        << a.out;
}

namespace {

// A node set up wrong in one way: what the check says of it, and whether
// the door, run there with Q, says the same on standard error.
struct NodeProblem {
    const char* name;
    std::function<void(harness::Node&)> spoil;
    std::map<std::string, std::string> env;
    std::string port = "COM0";
    const char* problem; // its line, <prog> and <node> standing for the directories
    bool doorSaysIt = true;
};

void PrintTo(const NodeProblem& c, std::ostream* os) {
    *os << c.name;
}

class DoorCheckProblems : public testing::TestWithParam<NodeProblem> {};

} // namespace

TEST_P(DoorCheckProblems, NonZeroNamingTheFileOrVariableAndWhereAsTheDoorDoes) {
    const NodeProblem& c = GetParam();
    harness::Node at = DoorNode(false, c.port);
    c.spoil(at);
    std::string problem = Replaced(c.problem, at);
    Answer a = RunDoor(at, {"--check"}, c.env);
    EXPECT_EQ(a.code, 1);
    EXPECT_NE(a.out.find("\nproblem: " + problem + "\n"), std::string::npos) << a.out;
    EXPECT_EQ(Count(a.out, "\nproblem: "), 1u) << a.out;
    EXPECT_TRUE(a.out.ends_with("result: 1 problem: the door would not serve a call here\n"))
        << a.out;

    StartOptions opts = at.Options("Q");
    for (const auto& [name, value] : c.env) {
        opts.env[name] = value;
    }
    Program door(opts);
    door.Wait();
    std::string said = problem.substr(0, problem.find("; "));
    EXPECT_EQ(door.ErrorBytes(), c.doorSaysIt ? "tovri4: " + said + "\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoorCheckProblems,
    testing::Values(
        NodeProblem{"NoDorInfo",
                    [](harness::Node& at) { unlink((at.ProgramDir() + "/dorinfo1.def").c_str()); },
                    {},
                    "COM0",
                    "dorinfo1.def not found in <prog>; the door would end with exit code 5"},
        NodeProblem{"NoExitInfo",
                    [](harness::Node& at) { unlink((at.ProgramDir() + "/exitinfo.bbs").c_str()); },
                    {},
                    "COM0",
                    "exitinfo.bbs not found in <prog>; the door would end with exit code 4"},
        NodeProblem{
            "ShortExitInfo",
            [](harness::Node& at) { at.WriteProgramFile("exitinfo.bbs", std::string(400, '\0')); },
            {},
            "COM0",
            "exitinfo.bbs in <prog> is shorter than a 476-byte record; the door would "
            "end with run-time error 100"},
        NodeProblem{"Com1Unbound",
                    [](harness::Node&) {},
                    {},
                    "COM1",
                    "COM1 has no binding: set FOSSIL_COM1"},
        NodeProblem{"Com2Misspelt",
                    [](harness::Node&) {},
                    {{"FOSSIL_COM2", "tcp:127.0.0.1"}},
                    "COM2",
                    "FOSSIL_COM2=tcp:127.0.0.1 is missing its port"},
        NodeProblem{"LocalCallOnAPortSwitchedOff",
                    [](harness::Node&) {},
                    {{"FOSSIL_COM1", "off"}},
                    "COM0",
                    "FOSSIL_COM1=off: the port is not served, so the door ends at once",
                    false},
        NodeProblem{"NoConfig",
                    [](harness::Node& at) { unlink((at.ProgramDir() + "/tovri4.cfg").c_str()); },
                    {},
                    "COM0",
                    "tovri4.cfg not found in <prog>; the caller's R, W or Q would end the door"},
        NodeProblem{
            "NoGfilesDirectory",
            [](harness::Node& at) { at.WriteProgramFile("tovri4.cfg", "C:\\BBS\\NOWHERE\\\r\n"); },
            {},
            "COM0",
            "the gfiles directory named by tovri4.cfg does not exist: <node>/bbs/NOWHERE"},
        // An empty mapping is an unset drive: the gfiles directory is then
        // looked for under the root, which is said.
        NodeProblem{"GfilesDriveUnmapped",
                    [](harness::Node&) {},
                    {{"DOS_DRIVE_C", ""}},
                    "COM0",
                    "the gfiles directory named by tovri4.cfg does not exist: /BBS/GFILES (C: has "
                    "no DOS_DRIVE_C, so C:\\BBS\\GFILES is /BBS/GFILES)"},
        NodeProblem{
            "GfilesWithoutClosingBackslash",
            [](harness::Node& at) { at.WriteProgramFile("tovri4.cfg", "C:\\BBS\\GFILES\r\n"); },
            {},
            "COM0",
            "tovri4.cfg in <prog> names the gfiles directory \"C:\\BBS\\GFILES\" without "
            "a closing \\, so the door would write <node>/bbs/GFILESsysop.log",
            false}),
    [](const testing::TestParamInfo<NodeProblem>& info) { return std::string(info.param.name); });
