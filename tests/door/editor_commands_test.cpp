// The command check, the replacement, the line numbers and the edit menu's
// buffer work, driven by keys on standard input in local mode.
#include "door/auto_msg.h"
#include "door/editor.h"
#include "door/editor_buffer.h"
#include "door/editor_commands.h"
#include "door/editor_enter_line.h"
#include "door/editor_line_number.h"
#include "door/editor_menu.h"
#include "door/editor_replace.h"
#include "host/codec/bounded_text.h"
#include "tests/door/editor_session.h"
#include "tests/harness/bytes_shown.h"
#include "tests/harness/editor_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using editor_test::LocalSession;
using harness::Visible;
using namespace harness::editor;

namespace {

void SetMessage(const std::vector<std::string>& lines) {
    LineCount = 0;
    for (const std::string& l : lines) {
        MsgLines[static_cast<std::size_t>(++LineCount)] = Str255(l);
    }
}

std::vector<std::string> Message() {
    std::vector<std::string> out;
    for (std::int16_t i = 1; i <= LineCount; ++i) {
        out.push_back(MsgLines[static_cast<std::size_t>(i)].str());
    }
    return out;
}

std::vector<std::string> Numbered(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back("line " + std::to_string(i) + Hard);
    }
    return out;
}

TEST(LeadingNumber, Table) {
    struct {
        const char* text;
        std::int16_t value;
    } cases[] = {
        {"3", 3},         {"3x", 3},          {"x3", 0},       {"", 0},   {" 12", 12}, {"-4", -4},
        {"+7", 7},        {"-", 0},           {"12 ", 12},     {"  ", 0}, {"07", 7},   {"$10", 0},
        {"32767", 32767}, {"-32768", -32768}, {"99999", 9999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

struct ReplaceCase {
    const char* name;
    std::string target;
    std::string answer;
    std::string result;
    bool tooLong = false;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplaceTextTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTextTable, Result) {
    const ReplaceCase& tc = GetParam();
    LocalSession s;
    Str255 target(tc.target);
    std::string out = s.Run([&] { ReplaceText(target, tc.answer); });
    EXPECT_EQ(Visible(target.view()), Visible(tc.result));
    EXPECT_EQ(Visible(out), Visible(tc.tooLong ? "Line would be too long\r\n" : ""));
}

const std::string Long80 = std::string(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Specs, ReplaceTextTable,
    ::testing::Values(
        ReplaceCase{"FirstOnly", "teh cat teh dog" + Hard, "teh/the" + Hard,
                    "the cat teh dog" + Hard},
        ReplaceCase{"CaseMatters", "Teh cat" + Hard, "teh/the" + Hard, "Teh cat" + Hard},
        ReplaceCase{"LoneTrailingSlash", "abc def" + Hard, "abc/" + Hard, "abc def" + Hard},
        ReplaceCase{"DoubleSlashDeletes", "xabcabc" + Hard, "abc//" + Hard, "xabc" + Hard},
        ReplaceCase{"LeadingSlash", "one two" + Hard, "/two/three/" + Hard, "one three" + Hard},
        ReplaceCase{"NotFound", "one two" + Hard, "six/seven" + Hard, "one two" + Hard},
        ReplaceCase{"NoSlash", "one two" + Hard, "one" + Hard, "one two" + Hard},
        ReplaceCase{"SpecWithoutMark", "one two", "two/2", "one 2"},
        ReplaceCase{"EmptyOldNeverOccurs", "one" + Hard, "/x" + Hard, "one" + Hard},
        // 80 + 1 - 1 + 11 = 91 bytes would pass the limit.
        ReplaceCase{"TooLong", Long80 + Hard, "x/0123456789x" + Hard, Long80 + Hard, true},
        ReplaceCase{"NinetyFits", Long80 + Hard, "x/012345678x" + Hard,
                    "012345678x" + std::string(79, 'x') + Hard},
        // Without a slash the whole answer counts as newstr for the limit.
        ReplaceCase{"NoSlashStillTooLong", Long80 + Hard, "0123456789a" + Hard, Long80 + Hard,
                    true},
        // An oldstr longer than the line is simply not found.
        ReplaceCase{"OldLongerThanLine", "ab", std::string(100, 'z') + "/q", "ab"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(CommandCheck, WordsInAnyCaseAndTheRestIgnored) {
    LocalSession s;
    std::string out;
    for (const char* line : {"/es", "/Es", "/ES please", "/eS"}) {
        StartPass();
        Str255 l(std::string(line) + Hard);
        out += s.Run([&] { CheckCommand(l); });
        EXPECT_FALSE(StoreLine) << line;
        EXPECT_TRUE(OpenMenu) << line;
        EXPECT_TRUE(SaveNow) << line;
    }
    for (const char* line : {"/e", "/X", "es", " /ES", "/E", "/ab"}) {
        StartPass();
        Str255 l(std::string(line) + Hard);
        if (std::string_view(line) == "/ab") {
            continue; // asks a question: covered end to end
        }
        out += s.Run([&] { CheckCommand(l); });
        EXPECT_TRUE(StoreLine) << line;
        EXPECT_FALSE(OpenMenu) << line;
        EXPECT_EQ(Visible(l.view()), Visible(std::string(line) + Hard));
    }
    EXPECT_EQ(out, "");
}

TEST(CommandCheck, ExitOpensTheMenuWithoutSaving) {
    LocalSession s;
    std::string out;
    Str255 l("/EXIT" + Hard);
    out += s.Run([&] { CheckCommand(l); });
    EXPECT_FALSE(StoreLine);
    EXPECT_TRUE(OpenMenu);
    EXPECT_FALSE(SaveNow);
}

TEST(CommandCheck, CentreStoresTheRestWithItsMarks) {
    LocalSession s;
    std::string out;
    struct {
        std::string typed;
        std::string stored;
    } cases[] = {
        {"/C: Welcome" + Hard, "\x02 Welcome" + Hard},
        {"/C:" + Hard, "\x02" + Hard},
        {"/c:x" + Hard, "\x02x" + Hard},
        {"/C:cut by wrap", "\x02"
                           "cut by wrap" +
                               Hard},
    };
    for (const auto& c : cases) {
        StartPass();
        Str255 l(c.typed);
        out += s.Run([&] { CheckCommand(l); });
        EXPECT_TRUE(StoreLine);
        EXPECT_EQ(Visible(l.view()), Visible(c.stored));
    }
}

TEST(CommandCheck, ClearKeepsTheCarry) {
    LocalSession s;
    std::string out;
    SetMessage(Numbered(3));
    WrapCarry = "word";
    Str255 l("/CLR" + Hard);
    out += s.Run([&] { CheckCommand(l); });
    EXPECT_EQ(LineCount, 0);
    EXPECT_FALSE(StoreLine);
    EXPECT_EQ(WrapCarry.str(), "word");
    EXPECT_EQ(Visible(out), Visible("\r\nMessage cleared.... Start over...\r\n"));
}

TEST(CommandCheck, HelpListsTheCommands) {
    LocalSession s;
    std::string out;
    Str255 l("/HELP" + Hard);
    out += s.Run([&] { CheckCommand(l); });
    EXPECT_FALSE(StoreLine);
    EXPECT_EQ(Visible(out), Visible(CommandHelp));
}

TEST(CommandCheck, ReplaceAndSubstituteOnEmptyMessageDoNothing) {
    LocalSession s;
    std::string out;
    for (const char* line : {"/RL", "/SU"}) {
        StartPass();
        Str255 l(std::string(line) + Hard);
        out += s.Run([&] { CheckCommand(l); });
        EXPECT_FALSE(StoreLine) << line;
    }
    EXPECT_EQ(out, "");
    EXPECT_FALSE(s.KeysLeft());
}

TEST(CommandCheck, InsertBeforeFirstLine) {
    LocalSession s;
    std::string out;
    SetMessage({"b" + Hard, "c" + Hard});
    s.Keys("1\ra\r");
    Str255 l("/AL" + Hard);
    out += s.Run([&] { CheckCommand(l); });
    EXPECT_EQ(Message(), (std::vector<std::string>{"a" + Hard, "b" + Hard, "c" + Hard}));
    EXPECT_EQ(Visible(out), Visible("\r\nLine number to insert before (1-2)? 1\r\n"
                                    "New line:\r\na\r\n\r\nNew line inserted\r\n\r\n"));
}

TEST(CommandCheck, InsertOutOfRangeStillSaysInserted) {
    LocalSession s;
    std::string out;
    SetMessage({"a" + Hard});
    s.Keys("2\r");
    Str255 l("/AL" + Hard);
    out += s.Run([&] { CheckCommand(l); });
    EXPECT_EQ(Message(), (std::vector<std::string>{"a" + Hard}));
    EXPECT_EQ(Visible(out), Visible("\r\nLine number to insert before (1-1)? 2\r\n"
                                    "\r\nNew line inserted\r\n\r\n"));
}

TEST(CommandCheck, InsertIntoFullMessageRefused) {
    LocalSession s;
    std::string out;
    SetMessage(Numbered(25));
    Str255 l("/AL" + Hard);
    out += s.Run([&] { CheckCommand(l); });
    EXPECT_EQ(LineCount, 25);
    EXPECT_EQ(Message(), Numbered(25));
    EXPECT_EQ(Visible(out), Visible(TooLong));
}

TEST(KeepHardReturn, OnlyWhenTheOldLineHadOne) {
    EXPECT_EQ(KeepHardReturn(Str255("old" + Hard), Str255("new")).str(), "new" + Hard);
    EXPECT_EQ(KeepHardReturn(Str255("old" + Hard), Str255("new" + Hard)).str(), "new" + Hard);
    EXPECT_EQ(KeepHardReturn(Str255("old"), Str255("new")).str(), "new");
    EXPECT_EQ(KeepHardReturn(Str255("old"), Str255("new" + Hard)).str(), "new" + Hard);
    EXPECT_EQ(KeepHardReturn(Str255("old" + Hard), Str255("")).str(), Hard);
}

// The edit menu's keys on a message: what it shows, the message after it,
// and whether it ends to save.
struct MenuCase {
    const char* name;
    std::vector<std::string> before;
    std::string keys;
    std::vector<std::string> after;
    bool saveNow;
    std::string shown;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.name;
}

class EditMenuKeys : public ::testing::TestWithParam<MenuCase> {};

TEST_P(EditMenuKeys, ShowsAndChanges) {
    const MenuCase& c = GetParam();
    LocalSession s;
    SetMessage(c.before);
    s.Keys(c.keys);
    std::string out = s.Run([] { EditMenu(); });
    EXPECT_EQ(SaveNow, c.saveNow);
    EXPECT_EQ(Message(), c.after);
    EXPECT_EQ(Visible(out), Visible(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Menu, EditMenuKeys,
    ::testing::Values(
        // Delete 2, a bad number, insert before 1, then continue.
        MenuCase{"DeleteInsertAndContinue",
                 {"a" + Hard, "b" + Hard, "c" + Hard},
                 "d2\rdx\rI1\rz\rc",
                 {"z" + Hard, "a" + Hard, "c" + Hard},
                 false,
                 MenuPrompt + "D\r\n\r\nLine number to delete (1-3)? 2\r\n" + MenuPrompt +
                     "D\r\n\r\nLine number to delete (1-2)? x\r\n" + MenuPrompt +
                     "I\r\n\r\nLine number to insert before (1-2)? 1\r\nNew line:\r\nz\r\n"
                     "\r\nNew line inserted\r\n" +
                     MenuPrompt + "C\r\n\r\nContinue your message...\r\n"},
        MenuCase{"FullMessageRefusesInsertAndContinue", Numbered(25), "icS", Numbered(25), true,
                 MenuPrompt + "I\r\n" + TooLong + MenuPrompt + "C\r\n" + TooLong + MenuPrompt +
                     "S\r\n"},
        MenuCase{"StartOverThenContinueAndHelp",
                 Numbered(4),
                 "x?zc",
                 {},
                 false,
                 MenuPrompt + "?\r\n" + MenuHelp + MenuPrompt +
                     "Z\r\n\r\nMessage cleared.... Hit \"C\" to Restart your Auto Message\r\n" +
                     MenuPrompt + "C\r\n\r\nContinue your message...\r\n"},
        MenuCase{"AbortAnsweredNoGoesOn", Numbered(2), "anS", Numbered(2), true,
                 MenuPrompt + "A\r\n\r\nAbort? N\r\n" + MenuPrompt + "S\r\n"}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

} // namespace
