// What the door shows a remote caller up to the main menu's prompt, and the
// node it runs in, for the end-to-end tests of the line bindings.
#pragma once

#include "tests/e2e/exit_reports.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"

#include <string>
#include <string_view>

namespace linee2e {

// The colour sequence for a foreground on black, no blink.
inline std::string Fg(int fg) {
    static const char digit[] = "04261537";
    return std::string("\x1b[0;") + (fg > 7 ? "1" : "0") + ";3" + digit[fg & 7] + ";40m";
}

using e2e::ReleaseLine;

inline const std::string CarrierLostReport = e2e::HaltReport(1, "Carrier Lost!") + ReleaseLine;

inline const std::string MenuPrompt =
    "What do you want to do " + Fg(14) + "<" + Fg(11) + "RWQ" + Fg(14) + ">" + Fg(15) + " ? ";

// Everything the caller sees up to the menu prompt, with ANSI on.
inline std::string MenuOnLine(std::string_view bbsName = "The Blue-Green Board") {
    return Fg(11) + "Fossil installed\r\n" + Fg(15) + "\x1b[2J\x1b[H" + Fg(11) +
           "            Welcome to the Corvalis Door v4 for Vantor\r\n" + Fg(15) +
           "                                 By Kaldoren\r\n" + "\r\n\r\n\r\n" + Fg(3) +
           "What would you like to do? \r\n" + "\r\n" + Fg(14) + "<" + Fg(11) + "R" + Fg(14) + ">" +
           Fg(3) + "ead OLD Auto Message\r\n" + Fg(14) + "<" + Fg(11) + "W" + Fg(14) + ">" + Fg(3) +
           "rite NEW Auto Message\r\n" + Fg(14) + "<" + Fg(11) + "Q" + Fg(14) + ">" + Fg(3) +
           "uit to " + std::string(bbsName) + "\r\n" + "\r\n" + MenuPrompt;
}

// A node whose caller is on `port` with ANSI graphics.
inline harness::Node LineNode(const std::string& port = "COM1", const std::string& timeLeft = "60",
                              const std::string& bbsName = "THE BLUE-GREEN BOARD") {
    harness::Node node;
    node.DropFiles({.bbsName = bbsName, .port = port, .graphics = "1", .timeLeft = timeLeft})
        .Gfiles();
    return node;
}

// The local bytes end with the report of a lost carrier.
inline bool EndsWithCarrierLost(const std::string& local) {
    return local.size() >= CarrierLostReport.size() &&
           local.compare(local.size() - CarrierLostReport.size(), std::string::npos,
                         CarrierLostReport) == 0;
}

} // namespace linee2e
