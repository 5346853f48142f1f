// Odd files where the door expects a file: a link to /dev/zero, a FIFO
// that nobody writes, a directory. Each is refused as access denied (5)
// at once, never read forever nor waited on; and a signal ends the door
// even while it reads a file that takes long to read.
#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using harness::Program;
using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";

enum class Odd { ZeroLink, Fifo, Directory };

struct OddFile {
    const char* name;
    const char* file; // in the node (gfiles/... for the gfiles files)
    Odd odd;
    const char* keys; // the sysop's keys in local mode
    int code;         // the door's exit code
};

class OddFilesE2E : public ::testing::TestWithParam<OddFile> {};

void PrintTo(const OddFile& f, std::ostream* os) {
    *os << f.name;
}

// The zero device the links point to: a node of its own in the node
// directory where the test may make one, so that a door that wrongly
// replaced the file behind a link would replace only that; /dev/zero
// otherwise, whose directory only root may write.
std::string ZeroDevice(const harness::Node& node) {
    const std::string own = node / "zero";
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
        return own;
    }
    return "/dev/zero";
}

void MakeOdd(const harness::Node& node, const OddFile& f) {
    const std::string path = node / f.file;
    ::unlink(path.c_str());
    switch (f.odd) {
    case Odd::ZeroLink: ASSERT_EQ(::symlink(ZeroDevice(node).c_str(), path.c_str()), 0); break;
    case Odd::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Odd::Directory: node.MakeDir(f.file); break;
    }
}

} // namespace

TEST_P(OddFilesE2E, AreRefusedAsAccessDenied) {
    const OddFile& f = GetParam();
    harness::Node node;
    node.DropFiles({.port = "COM0"}).Gfiles().UserNumber("7");
    MakeOdd(node, f);
    Program door(node.Options(f.keys));
    EXPECT_EQ(door.Wait(20s), f.code) << Visible(door.LocalBytes());
    if (f.code == 5) {
        EXPECT_NE(door.LocalBytes().find("Run-time error occurred\r\nExitcode = 5\r\n"),
                  std::string::npos)
            << Visible(door.LocalBytes());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OddFilesE2E,
    ::testing::Values(
        OddFile{"DorInfoZeroLink", "dorinfo1.def", Odd::ZeroLink, "", 5},
        OddFile{"DorInfoFifo", "dorinfo1.def", Odd::Fifo, "", 5},
        OddFile{"ExitInfoFifo", "exitinfo.bbs", Odd::Fifo, "", 5},
        OddFile{"ExitInfoDirectory", "exitinfo.bbs", Odd::Directory, "", 5},
        OddFile{"ConfigZeroLinkAtR", "tovri4.cfg", Odd::ZeroLink, "R", 5},
        OddFile{"ConfigFifoAtTheEnd", "tovri4.cfg", Odd::Fifo, "Q", 7},
        // The viewer tests its open: a message it cannot open
        // is not there.
        OddFile{"AutoMsgZeroLinkAtR", "gfiles/auto.msg", Odd::ZeroLink, "R Q", 0},
        OddFile{"AutoMsgZeroLinkAtASave", "gfiles/auto.msg", Odd::ZeroLink, "WHello\r/ES\r", 5},
        OddFile{"UserNumberZeroLink", "usernum.tvr", Odd::ZeroLink, "WHello\r/ES\r", 5},
        OddFile{"SysopLogFifo", "gfiles/sysop.log", Odd::Fifo, "Q", 5}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The bytes the process has read so far (rchar of /proc/PID/io).
long long BytesRead(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

} // namespace

// An auto.msg of a terabyte of zeros with no line end (sparse, so it takes
// no room): R reads on through its first line; SIGTERM ends the door there
// with 1 through the exit chain. (A drop file is read no further than a
// drop file can hold.)
TEST(OddFilesE2E2, ASignalEndsALongRead) {
    harness::Node node;
    node.DropFiles({.port = "COM0"}).Gfiles();
    node.Write("gfiles/auto.msg", "");
    ASSERT_EQ(::truncate((node / "gfiles/auto.msg").c_str(), 1LL << 40), 0);
    Program door(node.Options("R"));
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (BytesRead(door.Pid()) < (64LL << 20) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(BytesRead(door.Pid()), 64LL << 20) << "the door is not reading";
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(10s), 1);
    EXPECT_NE(door.LocalBytes().find("Halt code = 1\r\nCarrier Lost!\r\n"), std::string::npos)
        << Visible(door.LocalBytes());
}
