// What the door says on standard error about a node set up wrong, on top of
// its own texts on the console, which stay as they are: a caller's port
// without a usable binding, a descriptor limit too low to look for the drop
// file, and nothing at all where standard error is the console itself.
#include "tests/e2e/door_node.h"
#include "tests/e2e/exit_reports.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

using doore2e::DoorNode;
using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;

namespace {

struct BindingProblem {
    const char* name;
    const char* binding; // "" leaves FOSSIL_COM1 unset
    const char* line;    // on standard error, after "tovri4: "
};

void PrintTo(const BindingProblem& c, std::ostream* os) {
    *os << c.name;
}

class BindingProblems : public testing::TestWithParam<BindingProblem> {};

} // namespace

// A caller on COM1 whose port cannot reach him: the door ends as designed
// ("Carrier Lost!", exit code 1) and standard error says why, once.
TEST_P(BindingProblems, CarrierLostAndOneLineNamingTheVariable) {
    const BindingProblem& c = GetParam();
    harness::Node at = DoorNode(false, "COM1");
    StartOptions opts = at.Options(LineKind::None);
    if (*c.binding != '\0') {
        opts.env["FOSSIL_COM1"] = c.binding;
    }
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(door.LocalBytes().ends_with(e2e::HaltReport(1, "Carrier Lost!") + e2e::ReleaseLine))
        << Visible(door.LocalBytes());
    EXPECT_EQ(door.ErrorBytes(), std::string("tovri4: ") + c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BindingProblems,
    testing::Values(
        BindingProblem{"Unbound", "", "COM1 has no binding: set FOSSIL_COM1"},
        BindingProblem{"TcpWithoutPort", "tcp:127.0.0.1",
                       "FOSSIL_COM1=tcp:127.0.0.1 is missing its port"},
        BindingProblem{"TcpWithoutHost", "tcp::2323", "FOSSIL_COM1=tcp::2323 is missing its host"},
        BindingProblem{"TcpPortOutOfRange", "tcp:localhost:65536",
                       "FOSSIL_COM1=tcp:localhost:65536: 65536 is not a port number (1 to 65535)"},
        BindingProblem{"TelnetWithoutNumber", "telnet:abc",
                       "FOSSIL_COM1=telnet:abc: abc is not a descriptor number"},
        BindingProblem{"FdEmpty", "fd:", "FOSSIL_COM1=fd: is missing its descriptor number"}),
    [](const testing::TestParamInfo<BindingProblem>& info) {
        return std::string(info.param.name);
    });

// With the descriptor limit at 5 the drop file's directory cannot be opened
// for the search: the door reports it as designed ("Dorinfo?.Def not found",
// exit code 5), and standard error names the real cause.
TEST(SetupProblems, DescriptorLimitIsNamedAsTheCause) {
    harness::Node at = DoorNode(false);
    StartOptions opts = at.Options();
    opts.program = "/bin/sh";
    // Below the limit only what the door opens itself: nothing the test
    // runner left open.
    opts.args = {"-c", "exec 3>&- 4>&- && ulimit -n 5 && exec \"$0\"", TOVRI_DOOR_PATH};
    Program door(opts);
    EXPECT_EQ(door.Wait(), 5);
    EXPECT_EQ(door.LocalBytes(), e2e::HaltReport(5, "Dorinfo?.Def not found") + e2e::ReleaseLine)
        << Visible(door.LocalBytes());
    EXPECT_EQ(door.ErrorBytes(), "tovri4: cannot search " + at.ProgramDir() +
                                     " for dorinfo1.def: too many open files (the descriptor "
                                     "limit is 5)\n");
}

// Standard error on the sysop's terminal together with the console: the
// screen holds the door's own texts and nothing more.
TEST(SetupProblems, NothingMoreWhereStandardErrorIsTheConsole) {
    harness::Node at = DoorNode(false, "COM1");
    StartOptions opts = at.Options(LineKind::None);
    opts.terminal = true;
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_NE(door.LocalBytes().find("Carrier Lost!"), std::string::npos)
        << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes().find("tovri4:"), std::string::npos) << Visible(door.LocalBytes());
}

// Under stdio the console is standard error, the host's log where that is a
// file or a pipe: the line joins the console's bytes there, just before the
// door's own report; at a terminal the screen keeps the door's bytes alone.
TEST(SetupProblems, UnderStdioTheLineJoinsALoggedConsoleButNotATerminal) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "the console a terminal" : "the console a pipe");
        harness::Node at = DoorNode(false, "COM1");
        std::filesystem::remove(at.ProgramDir() + "/exitinfo.bbs");
        StartOptions opts = at.Options(LineKind::StdioSocket);
        opts.terminal = terminal;
        opts.exactScreen = true;
        Program door(opts);
        EXPECT_EQ(door.Wait(), 4);
        const std::string line = "tovri4: exitinfo.bbs not found in " + at.ProgramDir() + "\n";
        const std::string report = e2e::HaltReport(4, "Exitinfo.bbs not found");
        if (terminal) {
            EXPECT_EQ(door.LocalBytes().find("tovri4:"), std::string::npos)
                << Visible(door.LocalBytes());
        } else {
            EXPECT_TRUE(door.LocalBytes().ends_with(line + report + e2e::ReleaseLine))
                << Visible(door.LocalBytes());
        }
    }
}
