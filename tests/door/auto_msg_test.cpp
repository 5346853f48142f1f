// The auto message: the display of one stored line, the status flash, the
// clock texts and the save of auto.msg, each run in a child process with its
// local copy captured.
#include "door/auto_msg.h"
#include "door/auto_msg_save.h"
#include "door/msg_line.h"

#include "doorkit/caller_info.h"
#include "doorkit/clock_texts.h"
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/child.h"
#include "tests/harness/fake_clock.h"
#include "tests/harness/scratch_mount.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using harness::ChildRun;
using harness::Returned;
using harness::RunInChild;
using harness::Visible;

namespace {

const std::string Dot = ".\b \b";   // the full stop rubbed out again
const std::string RubOut = "\b \b"; // DoorBackChar(' ')
// In these ANSI sequences 0 resets, 1 is bright and 5 blinks; 30 to 37 give the text colour and 40
// the black background. White and grey share 37 and differ by the bright 1 alone.
const std::string AnsiGrey = "\x1b[0;0;37;40m";
const std::string AnsiWhite = "\x1b[0;1;37;40m";
const std::string AnsiYellow = "\x1b[0;1;33;40m";
const std::string AnsiCyan = "\x1b[0;1;36;40m";
const std::string AnsiBlinkRed = "\x1b[1;5;31;40m";

std::string Repeat(const std::string& s, std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) {
        r += s;
    }
    return r;
}

// A local caller; the output colour as the test wants it.
void LocalCaller(bool graphics, ColorAttr current) {
    // These are globals of the door. The tests call this inside the child, so one test's caller
    // does not reach the next.
    CallerInfo.LocalMode = true;
    CallerInfo.Graphics = graphics;
    DoorState.CurrentColor = current;
}

void SetClock(int year, int month, int day, int hour, int minute, int second) {
    harness::FakeClock::Set(harness::Reading(year, month, day, 0, hour, minute, second));
}

// Runs in the child, whose variables are gone once it ends, and hands the count and the colour to
// the parent through standard error, as standard output carries the local copy. The form is "3
// 0,7,0": the count, then background, foreground and blink.
void ReportState() {
    std::string s = std::to_string(ShownChars) + " " + std::to_string(MsgColor.Background) + "," +
                    std::to_string(MsgColor.Foreground) + "," + std::to_string(MsgColor.Blink);
    if (write(STDERR_FILENO, s.data(), s.size()) < 0) {
        _exit(1);
    }
}

// The count is not the length of what is shown: a backspace takes one off, a line feed adds
// nothing, and a closing 0x01 counts without being sent. "Typo", two backspaces, "ed" and the mark
// give 4 - 2 + 2 + 1 = 5.
struct LineCase {
    const char* what;
    std::string line;
    bool graphics;
    std::string shown; // the local copy
    int counted;       // what ShownChars went up by
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of LineCase; a
// failure then names the case by its text.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

class ShowMsgLineTest : public testing::TestWithParam<LineCase> {};

} // namespace

// The count starts at 100 and the 100 is taken off again, which shows that ShowMsgLine adds to it:
// "abc" brings it to 103 and 3 is reported, where a count set afresh would give -97. The colour
// must be back at 0,7,0 after each line.
TEST_P(ShowMsgLineTest, ShowsTheLineAndCountsItsCells) {
    const LineCase& c = GetParam();
    ChildRun run = RunInChild([&] {
        LocalCaller(c.graphics, ColorAttr{0, 7, 0});
        ShownChars = 100;
        ShowMsgLine(Str255(c.line));
        ShownChars = static_cast<std::int16_t>(ShownChars - 100);
        ReportState();
    });
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(run.out, c.shown) << Visible(run.out);
    EXPECT_EQ(run.err, std::to_string(c.counted) + " 0,7,0");
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x03cyan" would
// read the c as part of the number. The long lines show that the closing full stop depends on the
// line's own columns, not on the count: 79 letters and the hard return count 80 and get none, 80
// letters count 80 as well and get one. The 100 that ShownChars starts from has no part in it
// either, as 159 letters (80 + 79) again get none.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShowMsgLineTest,
    testing::Values(
        LineCase{"plain", "abc", true, Dot + "abc" + Dot, 3},
        LineCase{"empty", "", true, Dot + Dot, 0},
        LineCase{"colour codes",
                 "\x03\x05Yellow \x03\x03"
                 "cyan\x01",
                 true, Dot + AnsiYellow + "Yellow " + AnsiCyan + "cyan" + AnsiGrey + Dot, 12},
        LineCase{"colour codes without graphics",
                 "\x03\x05Yellow \x03\x03"
                 "cyan\x01",
                 false, Dot + "Yellow cyan" + Dot, 12},
        LineCase{"digit 8 is blinking red, not a backspace",
                 "\x03\x08"
                 "Blink",
                 true, Dot + AnsiBlinkRed + "Blink" + AnsiGrey + Dot, 5},
        LineCase{"digits 1 and 2 are colours, not marks", "\x03\x02W\x03\x01g", true,
                 Dot + AnsiWhite + "W" + AnsiGrey + "g" + Dot, 2},
        LineCase{"a colour digit 1 at the end is no mark", "a\x03\x01", true, Dot + "a" + Dot, 1},
        LineCase{"digit above 9 skipped, colour kept",
                 "a\x03\x0c"
                 "b",
                 true, Dot + "ab" + Dot, 2},
        LineCase{"colour mark as the last byte", "ab\x03", true, Dot + "ab" + Dot, 2},
        // The mark is counted but not sent, and a colour code just before it
        // changes nothing that shows.
        LineCase{"colour code before the mark", "ab\x03\x05\x01", true, Dot + "ab" + Dot, 3},
        LineCase{"a mark inside the line is shown",
                 "a\x01"
                 "b\x01",
                 true,
                 Dot +
                     "a\x01"
                     "b" +
                     Dot,
                 4},
        LineCase{"embedded backspaces",
                 "Typo\x08\x08"
                 "ed\x01",
                 true, Dot + "Typo\b\bed" + Dot, 5},
        LineCase{"line feed", "one\ntwo\x01", true, Dot + "one\ntwo" + Dot, 7},
        LineCase{"centred line",
                 "\x02"
                 "Centre\x01",
                 true,
                 Dot +
                     "\x02"
                     "Centre" +
                     Dot,
                 8},
        LineCase{"other control bytes shown unchanged", std::string("a\x07\0b", 4), true,
                 Dot + std::string("a\x07\0b", 4) + Dot, 4},
        // Where the closing full stop would land in column 80 it is not sent,
        // nor its erase; the colour it brings still comes.
        LineCase{"79 columns: no closing full stop", std::string(79, 'w'), true,
                 Dot + std::string(79, 'w'), 79},
        LineCase{"79 columns and the hard return", std::string(79, 'w') + "\x01", true,
                 Dot + std::string(79, 'w'), 80},
        LineCase{"79 columns in colour", "\x03\x05" + std::string(79, 'y'), true,
                 Dot + AnsiYellow + std::string(79, 'y') + AnsiGrey, 79},
        LineCase{"79 columns with a backspace inside", std::string(79, 'w') + "\bx", true,
                 Dot + std::string(79, 'w') + "\bx", 79},
        LineCase{"159 columns: the second row's column 80", std::string(159, 'w'), true,
                 Dot + std::string(159, 'w'), 159},
        LineCase{"78 columns", std::string(78, 'w'), true, Dot + std::string(78, 'w') + Dot, 78},
        LineCase{"80 columns", std::string(80, 'w'), true, Dot + std::string(80, 'w') + Dot, 80}),
    [](const testing::TestParamInfo<LineCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a test name, and no name twice.
        // "line feed" becomes "line_feed"; two texts that differ in punctuation alone would clash.
        std::string name;
        for (char ch : std::string(info.param.what)) {
            // isalnum is undefined for a negative char, hence the cast.
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

namespace {

// Each colour digit and the sequence its colour sends, from light grey.
struct DigitCase {
    int digit;
    std::string sequence; // "" for light grey itself
};

// Kept beside DigitCase for the same lookup by type as the PrintTo above.
void PrintTo(const DigitCase& c, std::ostream* os) {
    *os << "digit " << c.digit;
}

class ColourDigitTest : public testing::TestWithParam<std::tuple<DigitCase, bool>> {};

} // namespace

// The byte after the mark is the digit whatever it is (1, 2 and 8 are marks
// and a backspace elsewhere): it is never shown and counts no cell, and
// without graphics the colour does not change.
TEST_P(ColourDigitTest, SelectsItsColourAndTheDigitByteShowsNothing) {
    const auto& [c, graphics] = GetParam();
    ChildRun run = RunInChild([&] {
        LocalCaller(graphics, ColorAttr{0, 7, 0});
        ShownChars = 100;
        // Built from a list of characters, so that digit 0 puts a real zero byte in the line; a C
        // string would end there.
        ShowMsgLine(Str255(std::string{'\x03', static_cast<char>(c.digit), 'x'}));
        ShownChars = static_cast<std::int16_t>(ShownChars - 100);
        ReportState();
    });
    ASSERT_EQ(run.code, Returned) << run.err;
    std::string shown = Dot + "x" + Dot;
    // A colour change shows as two sequences: the digit's own before the x, and grey again before
    // the closing full stop. Digit 1 picks the grey already in use and sends neither, and without
    // graphics no digit does.
    if (graphics && !c.sequence.empty()) {
        shown = Dot + c.sequence + "x" + AnsiGrey + Dot;
    }
    EXPECT_EQ(Visible(run.out), Visible(shown));
    EXPECT_EQ(run.err, "1 0,7,0");
}

// Combine pairs each of the ten digits with graphics off and on, which makes 20 tests.
INSTANTIATE_TEST_SUITE_P(
    Digits, ColourDigitTest,
    testing::Combine(testing::Values(DigitCase{0, "\x1b[0;1;32;40m"}, DigitCase{1, ""},
                                     DigitCase{2, AnsiWhite}, DigitCase{3, AnsiCyan},
                                     DigitCase{4, "\x1b[0;0;32;40m"}, DigitCase{5, AnsiYellow},
                                     DigitCase{6, "\x1b[0;0;30;46m"},
                                     DigitCase{7, "\x1b[0;0;31;40m"}, DigitCase{8, AnsiBlinkRed},
                                     DigitCase{9, "\x1b[0;1;34;40m"}),
                     testing::Bool()),
    [](const auto& info) {
        return "Digit" + std::to_string(std::get<0>(info.param).digit) +
               (std::get<1>(info.param) ? "Graphics" : "NoGraphics");
    });

// Two colours are at work. The output stands at white (15), so grey is sent before the opening
// full stop; MsgColor is yellow (14), so the x comes in yellow. The first line leaves both at
// grey, and the second therefore sends no sequence at all.
TEST(ShowMsgLine, StartsInLightGreyFromAnyColourAndTakesTheColourAnEntryLeft) {
    ChildRun run = RunInChild([] {
        LocalCaller(true, ColorAttr{0, 15, 0});
        MsgColor = ColorAttr{0, 14, 0}; // as a line entry may leave it
        ShowMsgLine(Str255("x"));
        ShowMsgLine(Str255("y"));
        ReportState();
    });
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(run.out, AnsiGrey + Dot + AnsiYellow + "x" + AnsiGrey + Dot + Dot + "y" + Dot)
        << Visible(run.out);
    EXPECT_EQ(run.err, "2 0,7,0"); // the count runs on across lines
}

// Three characters take three rub-outs, each clearing the last one still shown. No sequence
// follows them, so the output stays white for whatever comes next.
TEST(FlashStatus, ShowsTheTextInWhiteAndRubsItOutFromTheRight) {
    ChildRun run = RunInChild([] {
        LocalCaller(true, ColorAttr{0, 7, 0});
        FlashStatus("Hi!");
    });
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(run.out, AnsiWhite + "Hi!" + Repeat(RubOut, 3)) << Visible(run.out);
}

TEST(ClockTexts, TwoDigitsPadsToTwoAndKeepsLongerNumbers) {
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(59), "59");
    EXPECT_EQ(TwoDigits(100), "100");
    EXPECT_EQ(TwoDigits(65535), "65535");
}

// The date goes month, day, year, and the year keeps its last two digits, so 2000 gives "00".
TEST(ClockTexts, DateAndTimeFromTheClock) {
    harness::FakeClock clock;
    SetClock(1993, 2, 3, 21, 5, 7);
    EXPECT_EQ(DateText(), "02-03-93");
    EXPECT_EQ(TimeText(), "21:05:07");
    SetClock(2000, 12, 31, 9, 5, 3);
    EXPECT_EQ(DateText(), "12-31-00");
    EXPECT_EQ(TimeText(), "09:05:03");
    SetClock(2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(TimeText(), "00:00:00");
}

// 0xC4 is the single horizontal line of code page 437; 79 of them stop one short of an 80-column
// row.
TEST(ClockTexts, TheRuleIs79HorizontalLines) {
    EXPECT_EQ(RuleText(), std::string(79, '\xC4'));
}

// The save, in a node directory with its gfiles directory.
namespace {

const std::string OldMessage = "Old Caller #3 on 01-01-93 at 10:00:00\x01\r\n \r\nold line\x01\r\n";
const std::string SavingText = "Saving your Auto-Message......";
const std::string SavedText = "Your Auto-Message is now saved";

std::vector<Str255> Lines(std::initializer_list<std::string> lines) {
    std::vector<Str255> v;
    for (const auto& l : lines) {
        v.emplace_back(l);
    }
    return v;
}

// The directory then holds gfiles, tovri4.cfg and usernum.tvr, the two files SaveWithout takes
// away one at a time. The 12 is the number the saved headers show as "#12".
harness::Node SaveNode() {
    harness::Node node;
    node.Gfiles().UserNumber("12");
    return node;
}

// Saves `lines` as JOHN SMITH on 3 February 1993 at 21:05:07.
ChildRun Save(const harness::Node& at, const std::vector<Str255>& lines,
              const std::function<void()>& before = {}) {
    return RunInChild(
        [&] {
            // The output is white (15) already, so the status texts need no colour sequence and
            // the expected output below can leave it out.
            LocalCaller(true, ColorAttr{0, 15, 0});
            CallerInfo.UserName = "JOHN SMITH";
            SetClock(1993, 2, 3, 21, 5, 7);
            // Comes after the caller and the clock are set and just before the save. It runs in
            // the child, so a resource limit or a change of user made here does not touch the test
            // program.
            if (before) {
                before();
            }
            SaveAutoMessage(lines);
        },
        at.Path());
}

// Both texts are 30 characters long, hence 30 rub-outs for each; a change to either text must
// change its count too.
const std::string SaveOutput =
    "\r\n" + SavingText + Repeat(RubOut, 30) + SavedText + Repeat(RubOut, 30);
// What a failed save shows: the first text comes and is rubbed out, and the second never appears.
const std::string FailedSaveOutput = "\r\n" + SavingText + Repeat(RubOut, 30);

} // namespace

// The lines go into the file byte for byte: marks, colour codes, backspaces and the line feed
// stay, and the 160 letters are neither split nor given a mark. The save adds the header, a line
// of one space, and a carriage return and line feed after each line. The name JOHN SMITH is
// written as "John Smith".
TEST(SaveAutoMessage, WritesHeaderBlankLineAndTheLinesAsStored) {
    harness::Node at = SaveNode();
    at.Write("gfiles/auto.msg", OldMessage);
    std::string centred = "\x02"
                          "Centred\x01";
    std::string coloured = "\x03\x05"
                           "Hi \x03\x08"
                           "there\x01";
    std::string wrapped = std::string(160, 'w');
    std::string typed = "Typo\x08\x08"
                        "ed\nnext\x01";
    ChildRun run = Save(at, Lines({centred, coloured, wrapped, typed}));
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(run.out, SaveOutput) << Visible(run.out);
    EXPECT_EQ(at.Gfile("auto.msg"), "John Smith #12 on 02-03-93 at 21:05:07\x01\r\n"
                                    " \r\n" +
                                        centred + "\r\n" + coloured + "\r\n" + wrapped + "\r\n" +
                                        typed + "\r\n")
        << Visible(at.Gfile("auto.msg"));
    // The listing must show auto.msg alone: no working file may stay beside it.
    EXPECT_EQ(at.List("gfiles"), "auto.msg\n");
}

// The number is the text of the first line up to its line end. "7 " keeps its space, so two spaces
// stand before "on", and the 12 on the second line is not used.
TEST(SaveAutoMessage, UserNumberIsTheFirstLineExactlyAsTheBatchFileEchoedIt) {
    harness::Node at = SaveNode();
    at.Write("usernum.tvr", "7 \r\n12 \r\n"); // left over from an interrupted run
    ChildRun run = Save(at, Lines({"x"}));
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(at.Gfile("auto.msg"), "John Smith #7  on 02-03-93 at 21:05:07\x01\r\n \r\nx\r\n");
}

// Both saves run in one child, with the clock moved past midnight between them. The second message
// is the shorter one, so a tail left from the first would show. In "Ann O'neil" the letter after
// the apostrophe stays small.
TEST(SaveAutoMessage, ASecondSaveReplacesTheFirstWithItsOwnDateAndTime) {
    harness::Node at = SaveNode();
    ChildRun run = RunInChild(
        [] {
            LocalCaller(false, ColorAttr{0, 15, 0});
            CallerInfo.UserName = "ann o'neil";
            SetClock(1999, 12, 31, 23, 59, 58);
            SaveAutoMessage(Lines({"first message", "two lines"}));
            SetClock(2000, 1, 1, 0, 0, 1);
            SaveAutoMessage(Lines({"second"}));
        },
        at.Path());
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(at.Gfile("auto.msg"),
              "Ann O'neil #12 on 01-01-00 at 00:00:01\x01\r\n \r\nsecond\r\n");
    EXPECT_EQ(at.List("gfiles"), "auto.msg\n");
}

// The new message goes under the name already there. The listing would show a second file if the
// save had made a lower-case auto.msg next to it.
TEST(SaveAutoMessage, FindsAndReplacesTheFileWhateverItsCase) {
    harness::Node at = SaveNode();
    at.Write("gfiles/AUTO.MSG", OldMessage);
    ChildRun run = Save(at, Lines({"new"}));
    ASSERT_EQ(run.code, Returned) << run.err;
    EXPECT_EQ(at.List("gfiles"), "AUTO.MSG\n");
    EXPECT_EQ(at.Read("gfiles/AUTO.MSG"),
              "John Smith #12 on 02-03-93 at 21:05:07\x01\r\n \r\nnew\r\n");
}

// A reader that has the old file open while the save runs, as another node
// may, keeps reading the old message whole; the name then gives the new one.
TEST(SaveAutoMessage, AReaderSeesTheOldMessageOrTheNewWholeNeverAPart) {
    harness::Node at = SaveNode();
    at.Write("gfiles/auto.msg", OldMessage);
    // Opened before the save and held across it. The descriptor stays with the file it opened, so
    // the old text is still there only if the save puts a new file under the name; writing into
    // the old one would show here.
    int held = open((at.GfilesDir() + "/auto.msg").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ChildRun run = Save(at, Lines({"new message"}));
    ASSERT_EQ(run.code, Returned) << run.err;
    std::string seen(4096, '\0');
    ssize_t n = pread(held, seen.data(), seen.size(), 0);
    close(held);
    // Checked before the resize: a failed read gives -1, which as a size would be enormous.
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, OldMessage);
    EXPECT_EQ(at.Gfile("auto.msg"),
              "John Smith #12 on 02-03-93 at 21:05:07\x01\r\n \r\nnew message\r\n");
}

// Every failure ends the door as a run-time error with the DOS error number
// and leaves the old message exactly as it was and nothing else behind.
namespace {

// The exit code carries the error number: 2 for file not found, 3 for path not found, 5 for access
// denied and 101 for a disk write error.
void ExpectFailedSave(const ChildRun& run, int code) {
    EXPECT_EQ(run.code, code) << run.err;
    EXPECT_EQ(run.out, FailedSaveOutput) << Visible(run.out);
}

} // namespace

// Without one of the hand-off files: file not found.
class SaveWithout : public testing::TestWithParam<const char*> {};

// The parameter names the file removed before the save. The first status text is expected all the
// same, as in the other failures.
TEST_P(SaveWithout, FailsAsFileNotFound) {
    harness::Node at = SaveNode();
    at.Write("gfiles/auto.msg", OldMessage);
    ASSERT_EQ(unlink((at / GetParam()).c_str()), 0);
    ExpectFailedSave(Save(at, Lines({"new"})), 2);
    EXPECT_EQ(at.Gfile("auto.msg"), OldMessage);
    EXPECT_EQ(at.List("gfiles"), "auto.msg\n");
}

INSTANTIATE_TEST_SUITE_P(SaveAutoMessageFails, SaveWithout,
                         testing::Values("tovri4.cfg", "usernum.tvr"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "tovri4.cfg" ? "Tovri4Cfg"
                                                                            : "UsernumTvr";
                         });

TEST(SaveAutoMessageFails, WithoutTheGfilesDirectoryAsPathNotFound) {
    harness::Node at = SaveNode();
    // Points the configuration at a directory that does not exist. The save must fail and not make
    // it, which the full listing below confirms.
    at.Write("tovri4.cfg", at / "nowhere/\r\n");
    ExpectFailedSave(Save(at, Lines({"new"})), 3);
    EXPECT_FALSE(at.Exists("nowhere"));
    EXPECT_EQ(at.List(), "gfiles\ntovri4.cfg\nusernum.tvr\n");
}

TEST(SaveAutoMessageFails, OnAFullDiskAsDiskWriteError) {
    harness::Node at = SaveNode();
    harness::ScratchMount mount;
    // The mount comes before auto.msg is written, as a mount hides what the directory held until
    // then. Where none can be made the test is skipped, not failed.
    if (!mount.Tmpfs(at.GfilesDir(), "64k")) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    at.Write("gfiles/auto.msg", OldMessage);
    // Fill what is left of the disk.
    ASSERT_TRUE(harness::FillDisk(at.GfilesDir() + "/filler"));
    ExpectFailedSave(Save(at, Lines({"a new message that finds no room", "and a second line"})),
                     101);
    EXPECT_EQ(at.Gfile("auto.msg"), OldMessage);
    // Only the old message and the filler may be left, so whatever the save began to write has
    // been removed.
    EXPECT_EQ(at.List("gfiles"), "auto.msg\nfiller\n");
}

TEST(SaveAutoMessageFails, WhenTheFileSizeLimitStopsTheWriteAsDiskWriteError) {
    harness::Node at = SaveNode();
    at.Write("gfiles/auto.msg", OldMessage);
    // The whole file would take 448 bytes: 41 for the header, 3 for the blank line and 202 for
    // each of the two lines. The limit of 100 therefore falls inside the first of them.
    ChildRun run = Save(at, Lines({std::string(200, 'x'), std::string(200, 'y')}), [] {
        // The signal would end the child by default; ignored, it lets the write fail with an error
        // the save can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ExpectFailedSave(run, 101);
    EXPECT_EQ(at.Gfile("auto.msg"), OldMessage);
    EXPECT_EQ(at.List("gfiles"), "auto.msg\n");
}

TEST(SaveAutoMessageFails, InAReadOnlyDirectoryAsAccessDenied) {
    harness::Node at = SaveNode();
    at.Write("gfiles/auto.msg", OldMessage);
    harness::ScratchMount mount;
    // Made after auto.msg is written, since nothing can be written there afterwards. A read-only
    // mount holds for root too, so this test needs no change of user.
    if (!mount.ReadOnly(at.GfilesDir())) {
        GTEST_SKIP() << "no read-only bind mount can be made here";
    }
    ExpectFailedSave(Save(at, Lines({"new"})), 5);
    EXPECT_EQ(at.Gfile("auto.msg"), OldMessage);
    EXPECT_EQ(at.List("gfiles"), "auto.msg\n");
}

TEST(SaveAutoMessageFails, WhenAutoMsgIsReadOnlyAsAccessDenied) {
    harness::Node at = SaveNode();
    at.Write("gfiles/auto.msg", OldMessage);
    // Root writes any file: the save runs as an ordinary user then, in a
    // directory that user may write in.
    chmod(at.Path().c_str(), 0755);
    // With the directory open to all, the system would let that user rename a new file over a
    // read-only one. The refusal must therefore come from the mode of auto.msg itself.
    chmod(at.GfilesDir().c_str(), 0777);
    chmod((at.GfilesDir() + "/auto.msg").c_str(), 0444);
    ChildRun run = Save(at, Lines({"new"}), [] {
        // The group goes first, because a process that has given up root may no longer change it.
        // A test run by an ordinary user skips both calls.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(99);
        }
    });
    // 99 means that the child could not change its user and never tried the save, so it is sorted
    // out before the exit code is judged.
    if (run.code == 99) {
        GTEST_SKIP() << "cannot run as an ordinary user here";
    }
    ExpectFailedSave(run, 5);
    EXPECT_EQ(at.Gfile("auto.msg"), OldMessage);
    EXPECT_EQ(at.List("gfiles"), "auto.msg\n");
}
