// The real door writes a whole coloured message in few writes, to the line
// and to the console, OUTBUFF set or not: what it hands over gathers and
// goes when it waits. The line and standard output are packet sockets
// here, so each write the door makes arrives as one packet and can be
// counted; the bytes themselves are checked everywhere else.
#include "tests/harness/caller_harness.h"
#include "tests/harness/child.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using harness::Visible;

namespace {

// The end of the menu's prompt and of the pause after the message.
const std::string PromptEnd = "\x1b[0;1;37;40m ? ";
const std::string PauseEnd = "continue\x1b[0;1;32;40m]\x1b[0;1;33;40m-";
// The message's lines: the header, the blank line and 23 of text.
constexpr int MessageLines = 25;

// One end of a packet socket pair: what came, in how many packets, and
// where the part being counted begins.
struct Packets {
    int fd = -1;
    std::string bytes;
    int count = 0;
    std::size_t from = 0;
    int countFrom = 0;

    bool Has(std::string_view needle) const {
        return bytes.find(needle, from) != std::string::npos;
    }
    void StartCounting() {
        from = bytes.size();
        countFrom = count;
    }
    // Takes the packets that have come; false at the end.
    bool Take() {
        char buf[65536];
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) {
                return n < 0;
            }
            bytes.append(buf, static_cast<std::size_t>(n));
            ++count;
        }
    }
};

// Reads the line and the console, both at once, until `needle` has come on
// both since they started counting; false on time-out or an end.
bool AwaitBoth(Packets& a, Packets& b, std::string_view needle) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!a.Has(needle) || !b.Has(needle)) {
        pollfd p[2] = {{a.fd, POLLIN, 0}, {b.fd, POLLIN, 0}};
        if (std::chrono::steady_clock::now() > deadline || poll(p, 2, 1000) < 0 || !a.Take() ||
            !b.Take()) {
            return false;
        }
    }
    return true;
}

struct Discipline {
    const char* name;
    bool outBuffered;
};

class OutputBurstsE2E : public testing::TestWithParam<Discipline> {};

} // namespace

TEST_P(OutputBurstsE2E, AColouredMessageTakesAtMostTwoWritesALine) {
    harness::Node node;
    node.DropFiles({.port = "COM1", .graphics = "1"}).Gfiles();
    node.WriteGfile("auto.msg", harness::Fixture("automsg/full.msg"));
    int line[2], console[2], keys[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, line), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, console), 0);
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    harness::ChildSetup setup;
    setup.directory = node.ProgramDir();
    setup.fds = {{0, keys[0]}, {1, console[1]}, {3, line[1]}};
    setup.nullStdio = true;
    std::map<std::string, std::string> env = harness::DoorEnvironment();
    env["FOSSIL_COM1"] = "fd:3";
    if (GetParam().outBuffered) {
        env["OUTBUFF"] = "ON";
    }
    harness::Child door = harness::StartProgram(setup, TOVRI_DOOR_PATH, {}, env);
    for (int fd : {line[1], console[1], keys[0]}) {
        close(fd);
    }
    Packets caller;
    Packets local;
    caller.fd = line[0];
    local.fd = console[0];
    ASSERT_TRUE(AwaitBoth(caller, local, PromptEnd)) << Visible(caller.bytes);
    caller.StartCounting();
    local.StartCounting();

    ASSERT_EQ(send(line[0], "R", 1, 0), 1);
    ASSERT_TRUE(AwaitBoth(caller, local, PauseEnd)) << Visible(caller.bytes.substr(caller.from));
    for (const Packets* side : {&caller, &local}) {
        int writes = side->count - side->countFrom;
        std::size_t bytes = side->bytes.size() - side->from;
        const char* name = side == &caller ? "line" : "console";
        EXPECT_LE(writes, 2 * MessageLines) << name << ": " << writes << " writes";
        EXPECT_GE(bytes, 40u * static_cast<std::size_t>(writes))
            << name << ": " << bytes << " bytes in " << writes << " writes";
    }
    ASSERT_EQ(send(line[0], " Q", 2, 0), 2);
    EXPECT_EQ(door.Wait(std::chrono::seconds(20)), 0);
    for (int fd : {line[0], console[0], keys[1]}) {
        close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(Disciplines, OutputBurstsE2E,
                         testing::Values(Discipline{"Unbuffered", false},
                                         Discipline{"OutbuffOn", true}),
                         [](const auto& info) { return std::string(info.param.name); });
