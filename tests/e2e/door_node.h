// A node for the door as TOVRI.BAT leaves it: the program directory with the
// drop files, tovri4.cfg naming C:\BBS\GFILES\ (drive C being the node
// directory) and usernum.tvr, and the gfiles directory below bbs/.
// Also the bytes the door shows, spelled out for the comparisons.
#pragma once

#include "tests/e2e/exit_reports.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/fake_clock.h"
#include "tests/harness/node.h"

#include <string>
#include <vector>

namespace doore2e {

using harness::LineKind;
using harness::StartOptions;

constexpr const char* GfilesDos = "C:\\BBS\\GFILES\\";

// port "COM0" for a local caller, "COM1" for one on the line.
inline harness::Node DoorNode(bool graphics, const std::string& port = "COM0") {
    harness::Node node;
    node.ProgramIn("door")
        .Drive('C')
        .DropFiles({.bbsName = "VELLORAN BBS",
                    .port = port,
                    .first = "JOE",
                    .last = "CALLER",
                    .graphics = graphics ? "1" : "0"})
        .Gfiles("bbs/gfiles", GfilesDos)
        .UserNumber("12 ");
    return node;
}

// The sysop's own call at the local keyboard, with a message stored.
inline harness::Node SysopNode(const std::string& graphics = "0", const std::string& bbsName = "") {
    harness::Node node;
    node.DropFiles({.bbsName = bbsName,
                    .port = "COM0",
                    .first = "SYSOP",
                    .last = "",
                    .graphics = graphics})
        .Gfiles()
        .UserNumber("1 ");
    node.WriteGfile("sysop.log", "");
    node.WriteGfile("auto.msg", "Sysop #1 on 01-02-24 at 10:11:12\x01\r\n \r\nHello\x01\r\n");
    return node;
}

using harness::FrozenClock;

// The door of `options` starts with its clock held at `when`; false when
// libfaketime is not installed and the clock runs.
inline bool HoldClock(StartOptions& options, const std::string& when) {
    auto clock = FrozenClock(when);
    options.env.insert(clock.begin(), clock.end());
    return !clock.empty();
}

// Colour sequences of the colours the viewer and the door end use.
const std::string White = "\x1b[0;1;37;40m";
const std::string Grey = "\x1b[0;0;37;40m";
const std::string Yellow = "\x1b[0;1;33;40m";
const std::string Cyan = "\x1b[0;0;36;40m";
const std::string LightCyan = "\x1b[0;1;36;40m";
const std::string LightGreen = "\x1b[0;1;32;40m";
const std::string LightRed = "\x1b[0;1;31;40m";
const std::string BlinkRed = "\x1b[1;5;31;40m";

inline std::string Colour(bool graphics, const std::string& seq) {
    return graphics ? seq : "";
}
inline std::string Clear(bool graphics) {
    return graphics ? "\x1b[2J\x1b[H" : "\f";
}

const std::string Rule = std::string(79, '\xC4');
const std::string Dot = ".\b \b";
const std::string RubOut = "\b \b";

// One stored line as ShowMsgLine shows it, with its line end: `shown` is
// the line's bytes as written, colour sequences included; its final hard
// return mark is not sent. `closing` is the colour change that the second
// full stop brings.
inline std::string Shown(std::string shown, const std::string& closing = "") {
    if (!shown.empty() && shown.back() == '\x01') {
        shown.pop_back();
    }
    return Dot + shown + closing + Dot + "\r\n";
}

// R with a message: the screen cleared, the rules around the lines, the
// pause (any key) and the screen cleared again. `lines` are Shown() lines;
// the first of them begins light grey.
inline std::string Viewer(bool g, const std::vector<std::string>& lines) {
    std::string s = Colour(g, White) + Clear(g) + Colour(g, Yellow) + Rule + "\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        s += (i == 0 ? Colour(g, Grey) : "") + lines[i];
    }
    s += (lines.empty() ? "" : Colour(g, Yellow)) + Rule + "\r\n\r\n";
    s += "-" + Colour(g, LightGreen) + "[" + Colour(g, LightCyan) + "Press any key to continue" +
         Colour(g, LightGreen) + "]" + Colour(g, Yellow) + "-\r\n";
    s += Colour(g, White) + Clear(g);
    return s;
}

// What follows the echo of a menu choice ("R\r\n" and the line end after it).
inline std::string AfterChoice(const std::string& bytes, char choice, std::size_t from = 0) {
    std::string echo = std::string(1, choice) + "\r\n\r\n";
    std::size_t at = bytes.find(echo, from);
    return at == std::string::npos ? std::string() : bytes.substr(at + echo.size());
}

using e2e::ReleaseLine;

} // namespace doore2e
