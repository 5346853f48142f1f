// What the tests of many calls at once share: callers who read their lines
// all the time, as a host's do, and sysop.log with one whole line for each.
#pragma once

#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// Reads every program's line until `needle` has come on all of them, or
// `timeout` has passed, or it never will on one of them (it has ended, or
// waits in vain; one waiting its turn at another call's lock does not): the
// test's own look at each program then says which. A door whose caller
// reads nothing is held up once the line is full.
inline void AwaitAll(const std::vector<std::unique_ptr<harness::Program>>& programs,
                     std::string_view needle, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<bool> came(programs.size(), false);
    for (bool all = false; !all && std::chrono::steady_clock::now() < deadline;) {
        all = true;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            harness::Program& program = *programs[i];
            if (!came[i]) {
                came[i] = program.AwaitLine(needle, std::chrono::milliseconds(2));
                if (!came[i] && (program.Ended() || program.WaitsInVain())) {
                    return;
                }
            }
            all = all && came[i];
        }
    }
}

// sysop.log is whole lines, one for each of the callers "CALLER K1" to
// "CALLER K<callers>" and no other.
inline void ExpectOneLogLineEach(const std::string& log, int callers) {
    static const std::regex line(" \\[> Caller K(\\d+) entered a velloran at \\d\\d:\\d\\d:\\d\\d");
    std::set<int> seen;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its end: " << harness::Visible(log.substr(at));
            return;
        }
        std::string text = log.substr(at, end - at);
        std::smatch m;
        if (!std::regex_match(text, m, line)) {
            ADD_FAILURE() << "not a whole line: " << harness::Visible(text);
        } else if (int k = std::stoi(m[1].str()); k < 1 || k > callers || !seen.insert(k).second) {
            ADD_FAILURE() << "a line too many: " << harness::Visible(text);
        }
        at = end + 2;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(callers)) << harness::Visible(log);
}

} // namespace e2e
