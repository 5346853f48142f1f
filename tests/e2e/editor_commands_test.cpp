// The editor's slash commands and edit menu end to end: every command and
// menu key, the replacement rules, inserting and deleting, the aborts and
// the 25-line limit, checked on the caller's screen and in auto.msg.
#include "tests/e2e/editor_door.h"

#include <gtest/gtest.h>

#include <vector>

using namespace editor_e2e;

namespace {

// Builds the keys for the lines L<from> to L<to>, each ended by Enter, and appends to `echo`, when
// given, what the screen shows for them. Enter is typed as a bare CR but comes back as CR LF:
// Lines(1, 2) returns "L1\rL2\r" and adds "L1\r\nL2\r\n". `echo` is added to, not cleared, and
// with `from` above `to` nothing is produced.
std::string Lines(int from, int to, std::string* echo = nullptr) {
    std::string keys;
    for (int i = from; i <= to; ++i) {
        keys += "L" + std::to_string(i) + "\r";
        if (echo != nullptr) {
            *echo += "L" + std::to_string(i) + "\r\n";
            // The notice follows the 20th line because 25 - 20 = 5 remain. The number in the text
            // doubles as the line's place in the message, so this holds only when `from` is 1 and
            // the message starts empty.
            if (i == 20) {
                *echo += "=5 lines left =\r\n";
            }
        }
    }
    return keys;
}

// The auto.msg counterpart of Lines(): each line gets its hard return mark before the CR LF. Two
// ranges can be joined around an inserted line, as in StoredLines(1, 2) + "ins" + StoredLines(3,
// 24).
std::string StoredLines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) {
        out += "L" + std::to_string(i) + Hard + "\r\n";
    }
    return out;
}

// The second "teh" must survive, which shows that one answer changes one match and not the whole
// line. "/ES" saves without passing through the edit menu, so the final Q already goes to the main
// menu.
EditorCase Substitute() {
    const std::string before = "teh cat teh Teh" + Hard;
    const std::string after = "the cat teh Teh" + Hard;
    return {"SubstituteReplacesTheFirstMatchOnly",
            "W"
            "teh cat teh Teh\r"
            "/SU\r"
            "1\r"
            "teh/the\r"
            "/ES\r"
            "Q",
            "teh cat teh Teh\r\n/SU\r\n"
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
                Saved(),
            FileLines({after})};
}

// An answer with one slash and nothing after it, "abc/", leaves the line alone; "abc//" replaces
// with nothing. The second turns "abc xabc" into " xabc": the leading space stays, and so does the
// "abc" inside "xabc".
EditorCase Update() {
    const std::string line = "abc xabc" + Hard;
    const std::string edited = " xabc" + Hard;
    auto update = [](const std::string& before, const std::string& answer,
                     const std::string& afterwards) {
        return MenuPrompt + "U\r\n\r\nLine number to update (1-1)? 1\r\n\r\n" + Shown(before) +
               "\r\nFormat: oldstr/newstr\r\nUpdate: " + answer + "\r\n\r\n" + Shown(afterwards) +
               "\r\n\r\n";
    };
    return {"UpdateWithLoneAndDoubleSlash",
            "W"
            "abc xabc\r"
            "/EX\r"
            "u1\rabc/\r"
            "U1\rabc//\r"
            "u9\r"
            "S"
            "Q",
            "abc xabc\r\n/EX\r\n" + update(line, "abc/", line) + update(line, "abc//", edited) +
                // a number out of range does nothing more
                MenuPrompt + "U\r\n\r\nLine number to update (1-1)? 9\r\n" + MenuPrompt + "S\r\n" +
                Saved(),
            FileLines({edited})};
}

// "/RL" with a line that word wrap cuts: the old line's hard return stays,
// and the carried word begins the next typed line. Then the menu's R.
EditorCase Replace() {
    // Fifteen times "word " is 75 characters and the next "word" makes 79, so the "s" is what
    // forces the wrap. The four letters are rubbed out and "words" starts the next row. The space
    // before the cut is dropped too, leaving 14 * 5 + 4 = 74 characters in `wrapped`.
    const std::string words15 = Times(15, "word ");
    const std::string wrapped = Times(14, "word ") + "word";
    // The carried "words" is entered as a line of its own after "two", so the range in the prompt
    // grows from (1-2) to (1-3).
    return {"ReplaceKeepsTheHardReturn",
            "W"
            "one\r"
            "two\r"
            "/RL\r"
            "1\r" +
                words15 + "word" + "s\r" +
                "/EX\r"
                "r2\rTWO\r"
                "S"
                "Q",
            "one\r\ntwo\r\n/RL\r\n"
            "\r\nLine number to replace (1-2)? 1\r\n"
            "Old line: \r\n" +
                Shown("one" + Hard) + "Enter new line: \r\n" + words15 + "word\b\b\b\b    \r\n" +
                "words\r\n" + "/EX\r\n" + MenuPrompt +
                "R\r\n\r\nLine number to replace (1-3)? 2\r\n"
                "Old line reads: \r\n" +
                Shown("two" + Hard) +
                "\r\n"
                "Enter a new line to replace it with: \r\nTWO\r\n" +
                MenuPrompt + "S\r\n" + Saved(),
            FileLines({wrapped + Hard, "TWO" + Hard, "words" + Hard})};
}

EditorCase InsertAndList() {
    const std::string emptyList =
        " \r\n" + Rule + "\r\n" + Rule + "\r\n---===> Total lines: 0\r\n\r\n";
    const std::string list = " \r\n" + Rule + "\r\n" + "1: " + Shown("z" + Hard) + "\r\n" +
                             "2: " + Shown("a" + Hard) + "\r\n" + "3: " + Shown("b" + Hard) +
                             "\r\n" + Rule + "\r\n---===> Total lines: 3\r\n\r\n";
    return {"InsertBeforeLineOneAndListing",
            "W"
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
            "Q",
            "/LI\r\n\r\nWith line numbers? N\r\n" + emptyList +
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
                MenuPrompt + "L\r\n\r\nWith line numbers? Y\r\n\r\n" + list + MenuPrompt + "S\r\n" +
                Saved(),
            FileLines({"z" + Hard, "a" + Hard, "b" + Hard})};
}

// The "x" is no answer to "Abort?": it is not echoed and the question keeps waiting for the "n".
// After that "No" typing goes on with the earlier line kept, as the listing proves. The empty
// message field makes PlaySession() store an old auto.msg first and check that the abort left it
// alone.
EditorCase AbortCommand() {
    const std::string list = " \r\n" + Rule + "\r\n" + "1: " + Shown("keep" + Hard) + "\r\n" +
                             "2: " + Shown("more" + Hard) + "\r\n" + Rule +
                             "\r\n---===> Total lines: 2\r\n\r\n";
    return {"AbortCommandAnsweredNoThenYes",
            "W"
            "keep\r"
            "/ABT\r"
            "xn"
            "more\r"
            "/LI\r"
            "y"
            "/abort\r"
            "y",
            "keep\r\n/ABT\r\n\r\nAbort? N\r\n" + std::string("more\r\n/LI\r\n") +
                "\r\nWith line numbers? Y\r\n\r\n" + list + "Continue your message...\r\n" +
                "/abort\r\n\r\nAbort? Y\r\n\r\nAborted, AutoMsg not saved\r\n\r\n",
            ""};
}

EditorCase FullMessage() {
    std::string echo;
    // This has to run before the transcript is put together, since the call fills `echo` as well
    // as returning the keys.
    std::string keys = "W" + Lines(1, 25, &echo) +
                       "ci"
                       "d25\r"
                       "i1\rfirst\r"
                       "ci"
                       "S"
                       "Q";
    return {"FullMessageRefusesContinueAndInsert", keys,
            echo + MenuPrompt + "C\r\n" + TooLong + MenuPrompt + "I\r\n" + TooLong + MenuPrompt +
                "D\r\n\r\nLine number to delete (1-25)? 25\r\n" + MenuPrompt +
                "I\r\n\r\nLine number to insert before (1-24)? 1\r\n"
                "New line:\r\nfirst\r\n\r\nNew line inserted\r\n" +
                MenuPrompt + "C\r\n" + TooLong + MenuPrompt + "I\r\n" + TooLong + MenuPrompt +
                "S\r\n" + Saved(),
            "first" + Hard + "\r\n" + StoredLines(1, 24)};
}

// With 24 lines "/AL" brings the message to 25: no line may be typed after
// it, so the menu opens as it does after the 25th typed line.
EditorCase InsertFilling() {
    std::string echo;
    std::string keys = "W" + Lines(1, 24, &echo) +
                       "/AL\r"
                       "3\r"
                       "ins\r"
                       "cS"
                       "Q";
    return {"InsertCommandFillingTheMessageOpensTheMenu", keys,
            echo +
                "/AL\r\n\r\nLine number to insert before (1-24)? 3\r\n"
                "New line:\r\nins\r\n\r\nNew line inserted\r\n\r\n" +
                MenuPrompt + "C\r\n" + TooLong + MenuPrompt + "S\r\n" + Saved(),
            StoredLines(1, 2) + "ins" + Hard + "\r\n" + StoredLines(3, 24)};
}

// Nothing inserted: 24 lines, typing goes on and the 25th opens the menu.
EditorCase InsertOutOfRange() {
    // Zero lies below the range, so no text is asked for and "L25" is taken as an ordinary typed
    // line. Had the insert gone ahead, "L25" would have been its text and would not stand last in
    // the file.
    std::string echo;
    std::string keys = "W" + Lines(1, 24, &echo) +
                       "/AL\r"
                       "0\r" +
                       "L25\r" +
                       "S"
                       "Q";
    return {"InsertCommandOutOfRangeAt24KeepsTyping", keys,
            echo +
                "/AL\r\n\r\nLine number to insert before (1-24)? 0\r\n"
                "\r\nNew line inserted\r\n\r\nL25\r\n" +
                MenuPrompt + "S\r\n" + Saved(),
            StoredLines(1, 25)};
}

// Rows with an empty message end the door inside the editor, so their keys carry no final Q for
// the main menu.
std::vector<EditorCase> Sessions() {
    // In the first row "/C:" works in either case and keeps the space before its text, while "/e"
    // and "/X" are stored as plain lines. The "x" at the menu leaves no trace on the screen. In
    // the later rows, saving a message with no lines, by the menu's S or by "/ES", ends the door
    // instead of returning to the main menu.
    return {
        {"CentreHelpNonCommandsAndExit",
         "W"
         "/C: Welcome\r"
         "/c:\r"
         "/e\r"
         "/X\r"
         "/help\r"
         "/EX\r"
         "x?S"
         "Q",
         "/C: Welcome\r\n/c:\r\n/e\r\n/X\r\n/help\r\n" + CommandHelp + "/EX\r\n" + MenuPrompt +
             "?\r\n" + MenuHelp + MenuPrompt + "S\r\n" + Saved(),
         FileLines({Center + " Welcome" + Hard, Center + Hard, "/e" + Hard, "/X" + Hard})},
        Substitute(),
        Update(),
        Replace(),
        InsertAndList(),
        {"ClearThenStartAgain",
         "W"
         "one\r"
         "/CLR\r"
         "two\r"
         "/EX\r"
         "zc"
         "three\r"
         "/ES\r"
         "Q",
         "one\r\n/CLR\r\n\r\nMessage cleared.... Start over...\r\n"
         "two\r\n/EX\r\n" +
             MenuPrompt +
             "Z\r\n\r\nMessage cleared.... Hit \"C\" to Restart your Auto Message\r\n" +
             MenuPrompt + "C\r\n\r\nContinue your message...\r\n" + "three\r\n/ES\r\n" + Saved(),
         FileLines({"three" + Hard})},
        {"DeletingTheOnlyLineThenSaveEndsTheDoor",
         "W"
         "only\r"
         "/EX\r"
         "d1\r"
         "s",
         "only\r\n/EX\r\n" + MenuPrompt + "D\r\n\r\nLine number to delete (1-1)? 1\r\n" +
             MenuPrompt + "S\r\n" + "\r\nAborted, file not saved.\r\n",
         ""},
        {"StartOverThenContinueThenSaveEndsTheDoor",
         "W"
         "one\r"
         "/EX\r"
         "zc"
         "/ES\r",
         "one\r\n/EX\r\n" + MenuPrompt +
             "Z\r\n\r\nMessage cleared.... Hit \"C\" to Restart your Auto Message\r\n" +
             MenuPrompt + "C\r\n\r\nContinue your message...\r\n/ES\r\n" +
             "\r\nAborted, file not saved.\r\n",
         ""},
        AbortCommand(),
        {"MenuAbortAnsweredNoThenYes",
         "W"
         "text\r"
         "/EX\r"
         "an"
         "ay",
         "text\r\n/EX\r\n" + MenuPrompt + "A\r\n\r\nAbort? N\r\n" + MenuPrompt +
             "A\r\n\r\nAbort? Y\r\n\r\nAutoMsg Aborted\r\n\r\n",
         ""},
        FullMessage(),
        InsertFilling(),
        InsertOutOfRange(),
    };
}

// The fixture holds no state: PlaySession() builds a fresh node and door for each row, so rows can
// run alone or in any order.
class EditorCommands : public testing::TestWithParam<EditorCase> {};

TEST_P(EditorCommands, Session) {
    PlaySession(GetParam());
}

// CaseName turns each row's name into the test's name, so names must be unique and made of
// letters, digits and underscores, or GoogleTest refuses to register them.
INSTANTIATE_TEST_SUITE_P(Table, EditorCommands, testing::ValuesIn(Sessions()), CaseName);

} // namespace
