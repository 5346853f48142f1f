// A board with the door installed the README's way, for the tests that run
// tovri.sh as hosts run it.
#pragma once

#include "tests/harness/caller_harness.h"
#include "tests/installer/install_run.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace doore2e {

// The example installed with the real door and a 476-byte EXITINFO.BBS of
// zeros in its program directory (`exitInfo`, or none: the one the
// installer placed); the host writes each node's drop files into
// drop/node<N>/.
struct Board : install_test::ExampleBoard {
    explicit Board(const std::optional<std::string>& exitInfo = harness::EmptyExitInfo())
        : ExampleBoard(TOVRI_DOOR_PATH, exitInfo) {}

    std::string NodeDir(int n) const { return drives.node / ("drop/node" + std::to_string(n)); }
    // The host's DORINFO file `name` for `caller` in node `n`'s directory.
    std::string Drop(int n, const std::string& name, const harness::Caller& caller) const {
        std::filesystem::create_directories(NodeDir(n));
        drives.node.Write("drop/node" + std::to_string(n) + "/" + name, harness::DorInfo(caller));
        return NodeDir(n);
    }
    std::string Gfile(const std::string& name) const {
        return drives.node.Read("c/bbs/gfiles/" + name);
    }
    // The launcher as the host starts it: from the main BBS directory, with
    // `args` and the caller on `line`.
    harness::StartOptions Call(std::vector<std::string> args, harness::LineKind line) const {
        harness::StartOptions o;
        o.program = launcher;
        o.args = std::move(args);
        o.directory = bbs;
        o.line = line;
        return o;
    }
};

// W, one line and "/ES" from the caller of `call`; true once the menu
// prompt `prompt` has come again after the save.
inline bool SaveMessage(harness::Program& call, const std::string& text,
                        const std::string& prompt) {
    std::size_t from = call.LineBytes().size();
    call.SendLine("W" + text + "\r/ES\r");
    return call.AwaitLine(prompt, std::chrono::seconds(20), from);
}

} // namespace doore2e
