// The line editor's control keys as the caller or the sysop types them, and
// the editor's texts as it shows them, for the editor's tests in process and
// end to end.
#pragma once

#include <string>
#include <string_view>

namespace harness::editor {

inline const std::string CtrlJ = "\x0a";
inline const std::string CtrlN = "\x0e";
inline const std::string CtrlP = "\x10";
inline const std::string CtrlW = "\x17";
inline const std::string CtrlX = "\x18";
inline const std::string Tab = "\x09";
inline const std::string Back = "\x08";
inline const std::string Enter = "\r";

// The marks in a stored line: its hard return and the centring mark.
inline const std::string Hard = "\x01";
inline const std::string Center = "\x02";

inline const std::string Rub = "\b \b";
inline const std::string Rule(79, '\xC4');

inline std::string Times(int n, std::string_view s) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// The edit menu's prompt, without ANSI graphics.
inline const std::string MenuPrompt = "\r\nS,L,A,C,R,I,D,U,Z,? : ";

inline const std::string CommandHelp = "\r\n"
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

inline const std::string MenuHelp =
    "\r\nAbort message       Continue message    Delete a line       "
    "Insert a line       List the message    Replace a line      "
    "Save the message    Update part of line Z Start message over \r\n";

// A line that the full message has no room for.
inline const std::string TooLong = "\r\nMore than 25 lines... Too long.\r\n";

} // namespace harness::editor
