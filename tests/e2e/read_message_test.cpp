// R in the main menu with the real door: the stored auto message as the
// caller and the sysop see it, byte for byte.
#include "tests/e2e/door_node.h"

#include <gtest/gtest.h>

using namespace doore2e;
using harness::Fixture;
using harness::Program;
using harness::Visible;

namespace {

// The colours fixture as ShowMsgLine shows it: colour codes acted on with
// graphics, dropped without; the hard return's cell and the last character
// of the wrapped line rubbed out.
std::vector<std::string> ColoursShown(bool g) {
    return {
        Shown("John Smith #12 on 02-03-93 at 21:05:07\x01"),
        Shown(" "),
        Shown(Colour(g, Yellow) + "Yellow " + Colour(g, LightCyan) + "cyan\x01", Colour(g, Grey)),
        Shown("\x02" + Colour(g, White) + "Centred title\x01", Colour(g, Grey)),
        Shown("A line that word wrap broke"),
        Shown("Typo\b\bed\x01"),
        Shown("one\ntwo\x01"),
        Shown(Colour(g, BlinkRed) + "Blink" + Colour(g, Grey) + " grey\x01"),
    };
}

// R, any key for the pause, then Q: typed at the local keyboard by a local
// caller, or sent on the line by a caller on COM1.
struct ReadRun {
    int code;
    std::string local;
    std::string line;
};

ReadRun ReadAndQuit(const harness::Node& at, bool onLine = false, const std::string& keys = "R Q") {
    Program door(onLine ? at.Options("", LineKind::Fd) : at.Options(keys));
    if (onLine) {
        door.SendLine(keys);
    }
    int code = door.Wait();
    return {code, door.LocalBytes(), door.LineBytes()};
}

struct Viewing {
    bool graphics;
    bool onLine;
};

void PrintTo(const Viewing& v, std::ostream* os) {
    *os << (v.graphics ? "graphics" : "no graphics") << (v.onLine ? ", on the line" : ", local");
}

class ReadColours : public testing::TestWithParam<Viewing> {};

} // namespace

TEST_P(ReadColours, ShowsTheStoredLinesWithTheirColourCodesAndMarks) {
    bool g = GetParam().graphics;
    bool onLine = GetParam().onLine;
    harness::Node at = DoorNode(g, onLine ? "COM1" : "COM0");
    at.WriteGfile("auto.msg", Fixture("automsg/colours.msg"));
    ReadRun run = ReadAndQuit(at, onLine);
    EXPECT_EQ(run.code, 0) << Visible(run.local);
    std::string expected = Viewer(g, ColoursShown(g));
    std::string seen = AfterChoice(run.local, 'R').substr(0, expected.size());
    EXPECT_EQ(seen, expected) << Visible(seen) << "\nwanted\n" << Visible(expected);
    if (onLine) {
        // The caller gets the same bytes as the local copy.
        seen = AfterChoice(run.line, 'R').substr(0, expected.size());
        EXPECT_EQ(seen, expected) << Visible(seen) << "\nwanted\n" << Visible(expected);
    } else {
        EXPECT_EQ(run.line, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Graphics, ReadColours,
                         testing::Values(Viewing{false, false}, Viewing{true, false},
                                         Viewing{false, true}, Viewing{true, true}),
                         [](const testing::TestParamInfo<Viewing>& info) {
                             return std::string(info.param.graphics ? "On" : "Off") +
                                    (info.param.onLine ? "OnTheLine" : "Local");
                         });

TEST(ReadMessage, ABellInTheMessageSoundsAtTheCallersEndOnly) {
    harness::Node at = DoorNode(false, "COM1");
    at.WriteGfile("auto.msg", "ding\x07!\x01\r\n");
    ReadRun run = ReadAndQuit(at, true);
    EXPECT_EQ(run.code, 0);
    std::string onLine = Viewer(false, {Shown("ding\x07!\x01")});
    std::string local = Viewer(false, {Shown("ding!\x01")});
    EXPECT_EQ(AfterChoice(run.line, 'R').substr(0, onLine.size()), onLine) << Visible(run.line);
    EXPECT_EQ(AfterChoice(run.local, 'R').substr(0, local.size()), local) << Visible(run.local);
}

// How the lines of auto.msg are read: only CR ends a line, a LF after it is
// skipped, a Ctrl-Z ends the file, a long line keeps its first 255 bytes.
struct FileCase {
    const char* what;
    std::string file;
    std::vector<std::string> lines; // the lines shown
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadFileLines : public testing::TestWithParam<FileCase> {};

TEST_P(ReadFileLines, ShowsTheLinesAsRead) {
    const FileCase& c = GetParam();
    harness::Node at = DoorNode(false);
    at.WriteGfile("auto.msg", c.file);
    ReadRun run = ReadAndQuit(at);
    EXPECT_EQ(run.code, 0) << Visible(run.local);
    std::vector<std::string> shown;
    for (const auto& l : c.lines) {
        shown.push_back(Shown(l));
    }
    std::string expected = Viewer(false, shown);
    std::string seen = AfterChoice(run.local, 'R').substr(0, expected.size());
    EXPECT_EQ(seen, expected) << Visible(seen) << "\nwanted\n" << Visible(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileLines,
    testing::Values(
        FileCase{"LongLineCutTo255",
                 std::string(255, 'a') + std::string(45, 'b') + "\r\nnext\r\n",
                 {std::string(255, 'a'), "next"}},
        FileCase{"CtrlZEndsTheFile",
                 "before\r\n\x1a"
                 "after\r\n",
                 {"before"}},
        FileCase{"CtrlZInsideALine",
                 "bef\x1a"
                 "ore\r\nafter\r\n",
                 {"bef"}},
        FileCase{"LoneCrEndsALine", "one\rtwo\r\n", {"one", "two"}},
        FileCase{"LoneLfBelongsToTheLine", "one\ntwo\r\n\nthree\r\n", {"one\ntwo", "\nthree"}},
        FileCase{"LastLineWithoutCr", "one\r\nlast", {"one", "last"}},
        FileCase{"EmptyFile", "", {}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.what); });

TEST(ReadMessage, TheFirstMessageOfTheRunBeginsLightGreyLikeEveryLaterOne) {
    harness::Node at = DoorNode(true);
    at.WriteGfile("auto.msg", "\x03\x05"
                              "yellow\x01\r\n");
    Program door(at.Options("R R Q"));
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    std::vector<std::string> lines = {Shown(Yellow + "yellow\x01", Grey)};
    std::string first = AfterChoice(door.LocalBytes(), 'R');
    EXPECT_EQ(first.substr(0, Viewer(true, lines).size()), Viewer(true, lines)) << Visible(first);
    std::string second = AfterChoice(first, 'R');
    EXPECT_EQ(second.substr(0, Viewer(true, lines).size()), Viewer(true, lines)) << Visible(second);
}

TEST(ReadMessage, AMissingAutoMsgIsNamedInLightRedAndTheMenuComesBack) {
    for (bool g : {false, true}) {
        harness::Node at = DoorNode(g);
        Program door(at.Options("RQ"));
        EXPECT_EQ(door.Wait(), 0);
        std::string after = AfterChoice(door.LocalBytes(), 'R');
        std::string expected = "\r\n" + Colour(g, LightRed) +
                               "C:\\BBS\\GFILES\\auto.msg not found!!\r\n\r\n" + Colour(g, Cyan) +
                               "What would you like to do? \r\n";
        EXPECT_EQ(after.substr(0, expected.size()), expected) << Visible(after);
        EXPECT_EQ(at.List("bbs/gfiles"), "sysop.log\n"); // nothing made for the message
    }
}

TEST(ReadMessage, AMissingGfilesDirectoryReadsAsAMissingAutoMsg) {
    harness::Node at = DoorNode(false);
    at.WriteProgramFile("tovri4.cfg", "C:\\NOWHERE\\\r\n");
    Program door(at.Options("RQ"));
    // The normal end then fails on sysop.log: path not found.
    EXPECT_EQ(door.Wait(), 3);
    std::string after = AfterChoice(door.LocalBytes(), 'R');
    std::string expected = "\r\nC:\\NOWHERE\\auto.msg not found!!\r\n\r\nWhat would you";
    EXPECT_EQ(after.substr(0, expected.size()), expected) << Visible(after);
}

TEST(ReadMessage, FindsAutoMsgWhateverTheCaseOfItsName) {
    harness::Node at = DoorNode(false);
    at.WriteGfile("AUTO.MSG", "upper case name\r\n");
    ReadRun run = ReadAndQuit(at);
    EXPECT_EQ(run.code, 0);
    std::string expected = Viewer(false, {Shown("upper case name")});
    EXPECT_EQ(AfterChoice(run.local, 'R').substr(0, expected.size()), expected)
        << Visible(run.local);
}
