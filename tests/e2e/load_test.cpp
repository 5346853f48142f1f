// Load: 32 doors at once on one gfiles directory, each reading the auto
// message, saving its own, reading it again and quitting. Every read shows one
// whole message, and sysop.log ends with exactly one whole line per door.
#include "tests/e2e/many_calls.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

using harness::NodeDir;
using harness::Visible;
using namespace std::chrono_literals;

namespace {

constexpr int Doors = 32;
const std::string Rule(79, '\xC4');
const std::string Rub = "\b \b";
const std::string Farewell = "And now back to Fenwick Bbs\r\n\r\n";
const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold message\x01\r\n";

// The stored lines one viewer run showed (without their final hard return
// mark, which is not sent); false when the display is not made of whole
// shown lines.
bool ShownLines(const std::string& between, std::vector<std::string>& lines) {
    const std::string head = "." + Rub;
    const std::string tail = "." + Rub + "\r\n";
    for (std::size_t at = 0; at < between.size();) {
        std::size_t end = between.find(tail, at + head.size());
        if (between.compare(at, head.size(), head) != 0 || end == std::string::npos) {
            return false;
        }
        lines.push_back(between.substr(at + head.size(), end - at - head.size()));
        at = end + tail.size();
    }
    return true;
}

// Each viewer run in what a caller saw: the lines between its two rules.
std::vector<std::vector<std::string>> Reads(const std::string& shown, std::string& problem) {
    std::vector<std::vector<std::string>> reads;
    const std::string open = "\f" + Rule + "\r\n";
    const std::string close = Rule + "\r\n";
    for (std::size_t at = shown.find(open); at != std::string::npos;
         at = shown.find(open, at + 1)) {
        std::size_t from = at + open.size();
        std::size_t to = shown.find(close, from);
        std::vector<std::string> lines;
        if (to == std::string::npos || !ShownLines(shown.substr(from, to - from), lines)) {
            problem = Visible(shown.substr(at));
            return reads;
        }
        reads.push_back(lines);
    }
    return reads;
}

// One whole message: the old one, or one door's header with that door's line.
bool WholeMessage(const std::vector<std::string>& lines) {
    if (lines ==
        std::vector<std::string>{"Someone #1 on 01-01-99 at 00:00:00", " ", "old message"}) {
        return true;
    }
    static const std::regex header("Caller K(\\d+) #(\\d+) on \\d\\d-\\d\\d-\\d\\d at "
                                   "\\d\\d:\\d\\d:\\d\\d");
    std::smatch m;
    if (lines.size() != 3 || !std::regex_match(lines[0], m, header) || m[1] != m[2] ||
        lines[1] != " ") {
        return false;
    }
    return lines[2] == "Message from door " + m[1].str();
}

TEST(Load, ThirtyTwoDoorsOnOneGfilesDirectory) {
    NodeDir shared;
    shared.MakeDir("gfiles");
    shared.Write("gfiles/auto.msg", OldMessage);
    std::vector<std::unique_ptr<harness::Node>> nodes;
    std::vector<std::unique_ptr<harness::Program>> doors;
    for (int k = 1; k <= Doors; ++k) {
        auto node = std::make_unique<harness::Node>();
        node->DropFiles({.first = "CALLER", .last = "K" + std::to_string(k)})
            .UserNumber(std::to_string(k));
        // Every node's tovri4.cfg names the one shared gfiles directory.
        node->WriteProgramFile("tovri4.cfg", shared / "gfiles/\r\n");
        doors.push_back(std::make_unique<harness::Program>(node->Options(harness::LineKind::Fd)));
        nodes.push_back(std::move(node));
    }
    // Every caller types everything at once: read twice, write and save,
    // read twice again, quit.
    for (int k = 1; k <= Doors; ++k) {
        doors[k - 1]->SendLine("R R WMessage from door " + std::to_string(k) + "\r/ES\rR R Q");
    }
    e2e::AwaitAll(doors, Farewell, 60s);
    for (int k = 1; k <= Doors; ++k) {
        harness::Program& door = *doors[k - 1];
        ASSERT_EQ(door.Wait(60s), 0) << "door " << k << "\n" << Visible(door.LocalBytes());
        std::string problem;
        auto reads = Reads(door.LineBytes(), problem);
        EXPECT_EQ(problem, "") << "door " << k;
        EXPECT_EQ(reads.size(), 4u) << "door " << k << "\n" << Visible(door.LineBytes());
        for (const auto& lines : reads) {
            std::string all;
            for (const auto& l : lines) {
                all += Visible(l) + " | ";
            }
            EXPECT_TRUE(WholeMessage(lines)) << "door " << k << ": " << all;
        }
    }

    e2e::ExpectOneLogLineEach(shared.Read("gfiles/sysop.log"), Doors);

    // The message at the end is one of the doors', whole (taken as shown:
    // without the hard return marks that end its lines).
    std::string msg = shared.Read("gfiles/auto.msg");
    std::vector<std::string> stored;
    for (std::size_t at = 0; at < msg.size();) {
        std::size_t end = msg.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << Visible(msg);
        std::size_t mark = end > at && msg[end - 1] == '\x01' ? 1 : 0;
        stored.push_back(msg.substr(at, end - at - mark));
        at = end + 2;
    }
    EXPECT_TRUE(WholeMessage(stored)) << Visible(msg);
    EXPECT_EQ(shared.List("gfiles"), "auto.msg\nsysop.log\n");
}

} // namespace
