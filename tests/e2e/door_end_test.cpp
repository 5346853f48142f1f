// Q in the main menu with the real door: the sysop-log line, the farewell,
// the exit code and the report on the local side.
#include "tests/e2e/door_node.h"

#include <gtest/gtest.h>

using namespace doore2e;
using harness::Program;
using harness::Visible;

namespace {

// Runs the real door up to its Q choice and compares what it leaves behind: the bytes after the
// choice, the exit code, standard error and sysop.log. Farewell builds the expected goodbye with
// or without colour codes, and the tests add the halt report where the local side shows it.
// QuitHeld starts a door with keys typed ahead and a held clock, and passes on whether holding
// worked. ExpectLogLine needs that answer to choose between an exact time and a check of its form.
std::string Farewell(bool g) {
    return Colour(g, White) + Clear(g) + "\r\n\r\n\r\n\r\n\r\n\r\n" + Colour(g, LightGreen) +
           "Thanks for using this Vantor utility by Kaldoren \r\n"
           "\r\n"
           "And now back to Velloran Bbs\r\n"
           "\r\n";
}

const std::string NormalReport = e2e::HaltReport(0, "Normal Exit");

// The log line of JOE CALLER at `time`; without a frozen clock any time of
// the same form.
void ExpectLogLine(const std::string& line, const std::string& time, bool frozen) {
    if (frozen) {
        EXPECT_EQ(line, " [> Joe Caller entered a velloran at " + time + "\r\n");
        return;
    }
    const std::string head = " [> Joe Caller entered a velloran at ";
    // The 10 characters are eight for the time, as in 14:05:09, and two for the line end. The
    // ASSERT comes first because the indexing of t below relies on that length.
    ASSERT_EQ(line.size(), head.size() + 10) << Visible(line);
    EXPECT_EQ(line.substr(0, head.size()), head);
    std::string t = line.substr(head.size(), 8);
    EXPECT_TRUE(std::isdigit(t[0]) && std::isdigit(t[1]) && t[2] == ':' && std::isdigit(t[3]) &&
                std::isdigit(t[4]) && t[5] == ':' && std::isdigit(t[6]) && std::isdigit(t[7]))
        << t;
    EXPECT_EQ(line.substr(head.size() + 8), "\r\n");
}

// The door run with `keys` typed ahead and its clock held at `when`, to its
// normal end; its local bytes in `local`. Whether the clock was held.
bool QuitHeld(const harness::Node& at, const std::string& keys, const std::string& when,
              std::string* local = nullptr) {
    auto options = at.Options(keys);
    // The clock is set up in the options, so this has to come before the Program is started from
    // them.
    bool frozen = HoldClock(options, when);
    Program door(options);
    // Waiting for the end first means the local bytes read below include the farewell and the halt
    // report.
    EXPECT_EQ(door.Wait(), 0);
    if (local != nullptr) {
        *local = door.LocalBytes();
    }
    return frozen;
}

class QuitTest : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(QuitTest, AppendsOneLogLineSaysFarewellAndEndsWithZero) {
    bool g = GetParam();
    harness::Node at = DoorNode(g);
    at.WriteGfile("sysop.log", "An earlier line\r\n");
    std::string local;
    bool frozen = QuitHeld(at, "Q", "2024-12-21 14:05:09", &local);
    std::string log = at.Gfile("sysop.log");
    // "An earlier line" and its line end make 17 bytes. This shows that the old text was kept, and
    // it stops the test before substr(17) could throw on a shorter log.
    ASSERT_EQ(log.substr(0, 17), "An earlier line\r\n");
    ExpectLogLine(log.substr(17), "14:05:09", frozen);
    // The whole rest of the output is compared, so anything extra between the farewell, the report
    // and the release line fails too.
    EXPECT_EQ(AfterChoice(local, 'Q'), Farewell(g) + NormalReport + ReleaseLine) << Visible(local);
}

INSTANTIATE_TEST_SUITE_P(Graphics, QuitTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

TEST(Quit, CreatesAMissingSysopLogHoldingTheOneLine) {
    harness::Node at = DoorNode(false);
    bool frozen = QuitHeld(at, "Q", "2024-12-21 09:05:03");
    // The listing is compared whole, so a second file left in the directory would fail as well.
    EXPECT_EQ(at.List("bbs/gfiles"), "sysop.log\n");
    ExpectLogLine(at.Gfile("sysop.log"), "09:05:03", frozen);
}

TEST(Quit, WritesTheSameLineAfterReadingTheMessage) {
    harness::Node at = DoorNode(false);
    at.WriteGfile("auto.msg", "a message\r\n");
    bool frozen = QuitHeld(at, "R Q", "2024-12-21 23:59:59");
    ExpectLogLine(at.Gfile("sysop.log"), "23:59:59", frozen);
    EXPECT_EQ(at.Gfile("auto.msg"), "a message\r\n");
}

TEST(Quit, WithoutTovri4CfgEndsWithSevenNoFarewellAndTheLogUntouched) {
    // Runs with and without a log, because an untouched log means two things: an existing one
    // keeps its bytes, and a missing one isn't created.
    for (bool logThere : {true, false}) {
        harness::Node at = DoorNode(true);
        if (logThere) {
            at.WriteGfile("sysop.log", "An earlier line\r\n");
        }
        // The node is set up with the file, so it is removed before the door starts; if that
        // fails, the rest would test the wrong case.
        ASSERT_EQ(unlink((at.ProgramDir() + "/tovri4.cfg").c_str()), 0);
        Program door(at.Options("Q"));
        EXPECT_EQ(door.Wait(), 7);
        EXPECT_EQ(AfterChoice(door.LocalBytes(), 'Q'),
                  e2e::HaltReport(7, "TOVRI4.CFG not found. Please consult the docs.") +
                      ReleaseLine)
            << Visible(door.LocalBytes());
        // The report on the local side names the file in capitals without a place, while standard
        // error adds the directory that was searched.
        EXPECT_EQ(door.ErrorBytes(), "tovri4: tovri4.cfg not found in " + at.ProgramDir() + "\n");
        if (logThere) {
            EXPECT_EQ(at.Gfile("sysop.log"), "An earlier line\r\n");
        } else {
            EXPECT_EQ(at.List("bbs/gfiles"), "");
        }
    }
}

TEST(Quit, WithoutTheGfilesDirectoryARunTimeErrorAndNoFarewell) {
    harness::Node at = DoorNode(false);
    // Replaces the configuration with one that names a directory the node doesn't have.
    at.WriteProgramFile("tovri4.cfg", "C:\\BBS\\NOWHERE\\\r\n");
    Program door(at.Options("Q"));
    // The exit code is the number of the run-time error, the same 3 that the report's head is
    // built with.
    EXPECT_EQ(door.Wait(), 3);
    std::string after = AfterChoice(door.LocalBytes(), 'Q');
    const std::string head =
        e2e::RunTimeReportHead(3) + "Address of error:\r\n  Segment: 6\r\n  Offset:  ";
    // Compares just the beginning, up to "Offset:", so the test doesn't depend on the value that
    // follows.
    EXPECT_EQ(after.substr(0, head.size()), head) << Visible(after);
    EXPECT_EQ(after.find("Thanks"), std::string::npos);
    EXPECT_EQ(door.ErrorBytes(),
              "tovri4: the gfiles directory named by tovri4.cfg does not exist: " + at.Path() +
                  "/bbs/NOWHERE\n");
}

TEST(Quit, OnTheLineTheCallerGetsTheFarewellAndNothingOfTheReport) {
    for (bool g : {false, true}) {
        harness::Node at = DoorNode(g, "COM1");
        // No keys are typed ahead here; the choice comes from the caller over the line instead.
        auto options = at.Options("", LineKind::Fd);
        bool frozen = HoldClock(options, "2024-12-21 14:05:09");
        Program door(options);
        // Sent in lower case, while the output is searched for a capital Q on both sides.
        door.SendLine("q");
        EXPECT_EQ(door.Wait(), 0);
        // The line must end with the farewell. The halt report and the release line are expected
        // on the local side alone, in the next check.
        EXPECT_EQ(AfterChoice(door.LineBytes(), 'Q'), Farewell(g)) << Visible(door.LineBytes());
        EXPECT_EQ(AfterChoice(door.LocalBytes(), 'Q'), Farewell(g) + NormalReport + ReleaseLine)
            << Visible(door.LocalBytes());
        ExpectLogLine(at.Gfile("sysop.log"), "14:05:09", frozen);
    }
}
