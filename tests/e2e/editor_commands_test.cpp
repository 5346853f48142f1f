// The editor's slash commands and edit menu end to end: every command and
// menu key, the replacement rules, inserting and deleting, the aborts and
// the 25-line limit, checked on the caller's screen and in auto.msg.
#include "tests/e2e/editor_door.h"

#include <gtest/gtest.h>

#include <regex>

using harness::Visible;
using namespace editor_e2e;

namespace {

const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold\x01\r\n";

std::string Lines(int from, int to, std::string* echo = nullptr) {
    std::string keys;
    for (int i = from; i <= to; ++i) {
        keys += "L" + std::to_string(i) + "\r";
        if (echo != nullptr) {
            *echo += "L" + std::to_string(i) + "\r\n";
            if (i == 20) {
                *echo += "=5 lines left =\r\n";
            }
        }
    }
    return keys;
}

std::string StoredLines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) {
        out += "L" + std::to_string(i) + Hard + "\r\n";
    }
    return out;
}

// The editor's bytes up to the door's end (its clear screen).
std::string UpToDoorEnd(const std::string& part) {
    return part.substr(0, part.find('\f'));
}

void ExpectDoorEnded(const EditorNode& node, const Session& s) {
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_NE(s.shown.find("Thanks for using this Vantor utility by Kaldoren"), std::string::npos)
        << Visible(s.shown);
    EXPECT_TRUE(
        std::regex_match(node.Gfile("sysop.log"), std::regex(" \\[> John Doe entered a velloran at "
                                                             "\\d\\d:\\d\\d:\\d\\d\r\n")))
        << Visible(node.Gfile("sysop.log"));
    EXPECT_EQ(Visible(node.Gfile("auto.msg")), Visible(OldMessage)) << "the old message stays";
}

const std::string CommandHelp = "\r\n"
                                "/ES  = Save the file\r\n"
                                "/EX  = Exit editor and edit the message\r\n"
                                "/ABT = Abort the message\r\n"
                                "/AL  = Insert a line\r\n"
                                "/CLR = Clear message\r\n"
                                "/LI  = List message\r\n"
                                "/RL  = Replace last line\r\n"
                                "/SU  = Replace part of a line\r\n"
                                "/C:  = Center rest of line\r\n"
                                "\r\n";

const std::string MenuHelp = "\r\nAbort message       Continue message    Delete a line       "
                             "Insert a line       List the message    Replace a line      "
                             "Save the message    Update part of line Z Start message over \r\n";

TEST(EditorCommands, CentreHelpNonCommandsAndExit) {
    EditorNode node;
    Session s = node.Run("W"
                         "/C: Welcome\r"
                         "/c:\r"
                         "/e\r"
                         "/X\r"
                         "/help\r"
                         "/EX\r"
                         "x?S"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible("/C: Welcome\r\n/c:\r\n/e\r\n/X\r\n/help\r\n" + CommandHelp + "/EX\r\n" +
                      MenuPrompt + "?\r\n" + MenuHelp + MenuPrompt + "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"),
                  FileLines({Center + " Welcome" + Hard, Center + Hard, "/e" + Hard, "/X" + Hard}));
}

TEST(EditorCommands, SubstituteReplacesTheFirstMatchOnly) {
    EditorNode node;
    const std::string before = "teh cat teh Teh" + Hard;
    const std::string after = "the cat teh Teh" + Hard;
    Session s = node.Run("W"
                         "teh cat teh Teh\r"
                         "/SU\r"
                         "1\r"
                         "teh/the\r"
                         "/ES\r"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible("teh cat teh Teh\r\n/SU\r\n"
                      "Replace string on what line (1-1) ? 1\r\n"
                      "\r\n" +
                      Shown(before) +
                      "\r\n"
                      "Enter replacement string (format: String to Replace/New String)\r\n"
                      "\r\n: teh/the\r\n"
                      "Edited line\r\n: " +
                      Shown(after) +
                      "\r\n\r\n"
                      "/ES\r\n" +
                      Saved()));
    ExpectMessage(node.Gfile("auto.msg"), FileLines({after}));
}

TEST(EditorCommands, UpdateWithLoneAndDoubleSlash) {
    EditorNode node;
    const std::string line = "abc xabc" + Hard;
    const std::string edited = " xabc" + Hard;
    auto update = [](const std::string& before, const std::string& spec,
                     const std::string& afterwards) {
        return MenuPrompt + "U\r\n\r\nLine number to update (1-1)? 1\r\n\r\n" + Shown(before) +
               "\r\nFormat: oldstr/newstr\r\nUpdate: " + spec + "\r\n\r\n" + Shown(afterwards) +
               "\r\n\r\n";
    };
    Session s = node.Run("W"
                         "abc xabc\r"
                         "/EX\r"
                         "u1\rabc/\r"
                         "U1\rabc//\r"
                         "u9\r"
                         "S"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible("abc xabc\r\n/EX\r\n" + update(line, "abc/", line) +
                      update(line, "abc//", edited) +
                      // a number out of range does nothing more
                      MenuPrompt + "U\r\n\r\nLine number to update (1-1)? 9\r\n" + MenuPrompt +
                      "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"), FileLines({edited}));
}

TEST(EditorCommands, ReplaceKeepsTheHardReturn) {
    EditorNode node;
    const std::string words15 = Times(15, "word ");
    const std::string wrapped = Times(14, "word ") + "word";
    // "/RL" with a line that word wrap cuts: the old line's hard return stays,
    // and the carried word begins the next typed line. Then the menu's R.
    Session s = node.Run("W"
                         "one\r"
                         "two\r"
                         "/RL\r"
                         "1\r" +
                         words15 + "word" + "s\r" +
                         "/EX\r"
                         "r2\rTWO\r"
                         "S"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible("one\r\ntwo\r\n/RL\r\n"
                      "\r\nLine number to replace (1-2)? 1\r\n"
                      "Old line: \r\n" +
                      Shown("one" + Hard) + "Enter new line: \r\n" + words15 +
                      "word\b\b\b\b    \r\n" + "words\r\n" + "/EX\r\n" + MenuPrompt +
                      "R\r\n\r\nLine number to replace (1-3)? 2\r\n"
                      "Old line reads: \r\n" +
                      Shown("two" + Hard) +
                      "\r\n"
                      "Enter a new line to replace it with: \r\nTWO\r\n" +
                      MenuPrompt + "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"),
                  FileLines({wrapped + Hard, "TWO" + Hard, "words" + Hard}));
}

TEST(EditorCommands, InsertBeforeLineOneAndListing) {
    EditorNode node;
    Session s = node.Run("W"
                         "/LI\r"
                         "n"
                         "b\r"
                         "/AL\r"
                         "1\r"
                         "a\r"
                         "/AL\r"
                         "3\r"
                         "/EX\r"
                         "i1\rz\r"
                         "ly"
                         "S"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);
    const std::string emptyList =
        " \r\n" + Rule + "\r\n" + Rule + "\r\n---===> Total lines: 0\r\n\r\n";
    const std::string list = " \r\n" + Rule + "\r\n" + "1: " + Shown("z" + Hard) + "\r\n" +
                             "2: " + Shown("a" + Hard) + "\r\n" + "3: " + Shown("b" + Hard) +
                             "\r\n" + Rule + "\r\n---===> Total lines: 3\r\n\r\n";
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible("/LI\r\n\r\nWith line numbers? N\r\n" + emptyList +
                      "b\r\n/AL\r\n"
                      "\r\nLine number to insert before (1-1)? 1\r\n"
                      "New line:\r\na\r\n\r\nNew line inserted\r\n\r\n"
                      // no insert after the last line
                      "/AL\r\n\r\nLine number to insert before (1-2)? 3\r\n"
                      "\r\nNew line inserted\r\n\r\n"
                      "/EX\r\n" +
                      MenuPrompt +
                      "I\r\n\r\nLine number to insert before (1-2)? 1\r\n"
                      "New line:\r\nz\r\n\r\nNew line inserted\r\n" +
                      MenuPrompt + "L\r\n\r\nWith line numbers? Y\r\n\r\n" + list + MenuPrompt +
                      "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"), FileLines({"z" + Hard, "a" + Hard, "b" + Hard}));
}

TEST(EditorCommands, ClearThenStartAgain) {
    EditorNode node;
    Session s = node.Run("W"
                         "one\r"
                         "/CLR\r"
                         "two\r"
                         "/EX\r"
                         "zc"
                         "three\r"
                         "/ES\r"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible("one\r\n/CLR\r\n\r\nMessage cleared.... Start over...\r\n"
                      "two\r\n/EX\r\n" +
                      MenuPrompt +
                      "Z\r\n\r\nMessage cleared.... Hit \"C\" to Restart your Auto Message\r\n" +
                      MenuPrompt + "C\r\n\r\nContinue your message...\r\n" + "three\r\n/ES\r\n" +
                      Saved()));
    ExpectMessage(node.Gfile("auto.msg"), FileLines({"three" + Hard}));
}

TEST(EditorCommands, DeletingTheOnlyLineThenSaveEndsTheDoor) {
    EditorNode node;
    node.Dir().Write("gfiles/auto.msg", OldMessage);
    Session s = node.Run("W"
                         "only\r"
                         "/EX\r"
                         "d1\r"
                         "s");
    EXPECT_EQ(Visible(UpToDoorEnd(EditorPart(s.shown).substr(Opening().size()))),
              Visible("only\r\n/EX\r\n" + MenuPrompt +
                      "D\r\n\r\nLine number to delete (1-1)? 1\r\n" + MenuPrompt + "S\r\n" +
                      "\r\nAborted, file not saved.\r\n"));
    ExpectDoorEnded(node, s);
}

TEST(EditorCommands, StartOverThenContinueThenSaveEndsTheDoor) {
    EditorNode node;
    node.Dir().Write("gfiles/auto.msg", OldMessage);
    Session s = node.Run("W"
                         "one\r"
                         "/EX\r"
                         "zc"
                         "/ES\r");
    EXPECT_EQ(Visible(UpToDoorEnd(EditorPart(s.shown).substr(Opening().size()))),
              Visible("one\r\n/EX\r\n" + MenuPrompt +
                      "Z\r\n\r\nMessage cleared.... Hit \"C\" to Restart your Auto Message\r\n" +
                      MenuPrompt + "C\r\n\r\nContinue your message...\r\n/ES\r\n" +
                      "\r\nAborted, file not saved.\r\n"));
    ExpectDoorEnded(node, s);
}

TEST(EditorCommands, AbortCommandAnsweredNoThenYes) {
    EditorNode node;
    node.Dir().Write("gfiles/auto.msg", OldMessage);
    Session s = node.Run("W"
                         "keep\r"
                         "/ABT\r"
                         "xn"
                         "more\r"
                         "/LI\r"
                         "y"
                         "/abort\r"
                         "y");
    const std::string list = " \r\n" + Rule + "\r\n" + "1: " + Shown("keep" + Hard) + "\r\n" +
                             "2: " + Shown("more" + Hard) + "\r\n" + Rule +
                             "\r\n---===> Total lines: 2\r\n\r\n";
    EXPECT_EQ(Visible(UpToDoorEnd(EditorPart(s.shown).substr(Opening().size()))),
              Visible("keep\r\n/ABT\r\n\r\nAbort? N\r\n" + std::string("more\r\n/LI\r\n") +
                      "\r\nWith line numbers? Y\r\n\r\n" + list + "Continue your message...\r\n" +
                      "/abort\r\n\r\nAbort? Y\r\n\r\nAborted, AutoMsg not saved\r\n\r\n"));
    ExpectDoorEnded(node, s);
}

TEST(EditorCommands, MenuAbortAnsweredNoThenYes) {
    EditorNode node;
    node.Dir().Write("gfiles/auto.msg", OldMessage);
    Session s = node.Run("W"
                         "text\r"
                         "/EX\r"
                         "an"
                         "ay");
    EXPECT_EQ(Visible(UpToDoorEnd(EditorPart(s.shown).substr(Opening().size()))),
              Visible("text\r\n/EX\r\n" + MenuPrompt + "A\r\n\r\nAbort? N\r\n" + MenuPrompt +
                      "A\r\n\r\nAbort? Y\r\n\r\nAutoMsg Aborted\r\n\r\n"));
    ExpectDoorEnded(node, s);
}

const std::string Refused = "\r\nMore than 25 lines... Too long.\r\n";

TEST(EditorCommands, FullMessageRefusesContinueAndInsert) {
    EditorNode node;
    std::string echo;
    std::string keys = "W" + Lines(1, 25, &echo) +
                       "ci"
                       "d25\r"
                       "i1\rfirst\r"
                       "ci"
                       "S"
                       "Q";
    Session s = node.Run(keys);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible(echo + MenuPrompt + "C\r\n" + Refused + MenuPrompt + "I\r\n" + Refused +
                      MenuPrompt + "D\r\n\r\nLine number to delete (1-25)? 25\r\n" + MenuPrompt +
                      "I\r\n\r\nLine number to insert before (1-24)? 1\r\n"
                      "New line:\r\nfirst\r\n\r\nNew line inserted\r\n" +
                      MenuPrompt + "C\r\n" + Refused + MenuPrompt + "I\r\n" + Refused + MenuPrompt +
                      "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"), "first" + Hard + "\r\n" + StoredLines(1, 24));
}

TEST(EditorCommands, InsertCommandFillingTheMessageOpensTheMenu) {
    // With 24 lines "/AL" brings the message to 25: no line may be typed
    // after it, so the menu opens as it does after the 25th typed line.
    EditorNode node;
    std::string echo;
    std::string keys = "W" + Lines(1, 24, &echo) +
                       "/AL\r"
                       "3\r"
                       "ins\r"
                       "cS"
                       "Q";
    Session s = node.Run(keys);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible(echo +
                      "/AL\r\n\r\nLine number to insert before (1-24)? 3\r\n"
                      "New line:\r\nins\r\n\r\nNew line inserted\r\n\r\n" +
                      MenuPrompt + "C\r\n" + Refused + MenuPrompt + "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"),
                  StoredLines(1, 2) + "ins" + Hard + "\r\n" + StoredLines(3, 24));
}

TEST(EditorCommands, InsertCommandOutOfRangeAt24KeepsTyping) {
    // Nothing inserted: 24 lines, typing goes on and the 25th opens the menu.
    EditorNode node;
    std::string echo;
    std::string keys = "W" + Lines(1, 24, &echo) +
                       "/AL\r"
                       "0\r" +
                       "L25\r" +
                       "S"
                       "Q";
    Session s = node.Run(keys);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Visible(TypedPart(s.shown)),
              Visible(echo +
                      "/AL\r\n\r\nLine number to insert before (1-24)? 0\r\n"
                      "\r\nNew line inserted\r\n\r\nL25\r\n" +
                      MenuPrompt + "S\r\n" + Saved()));
    ExpectMessage(node.Gfile("auto.msg"), StoredLines(1, 25));
}

} // namespace
