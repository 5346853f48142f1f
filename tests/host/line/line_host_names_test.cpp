// The host names of tcp:HOST:PORT: an address spelled out, or the names of
// a hosts file, found in a file of any size with lines of any length.
#include "host/line/line_host_names.h"
#include "tests/harness/child.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <vector>

using namespace host;
using namespace std::chrono_literals;

namespace {

// An address found, as text (and whether it has the port).
std::string Text(const detail::HostAddress& a) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(a.family == 4 ? AF_INET : AF_INET6, a.bytes.data(), text, sizeof text);
    return std::string(text) + (a.port == 2323 ? "" : " (wrong port)");
}

// What HOST names in the lines of `hosts`: each address found, in order.
std::vector<std::string> Found(std::string_view hosts, std::string_view name) {
    std::vector<std::string> texts;
    for (const detail::HostAddress& a : detail::AddressesIn(hosts, name, 2323)) {
        texts.push_back(Text(a));
    }
    return texts;
}

TEST(HostNames, AnAddressOrANameOfTheHostsFile) {
    const std::string hosts = "# the board's hosts\n"
                              "127.0.0.1\tlocalhost\n"
                              "::1 localhost ip6-localhost # loopback\n"
                              "  10.0.0.7   bridge  Bridge.example\r\n"
                              "not-an-address bogus\n"
                              "#10.0.0.9 bridge\n"
                              "10.0.0.8 bridge";
    struct Case {
        const char* name;
        std::vector<std::string> found;
    } cases[] = {
        {"10.1.2.3", {"10.1.2.3"}},
        {"::1", {"::1"}},
        {"localhost", {"127.0.0.1", "::1"}},
        {"BRIDGE.example", {"10.0.0.7"}},
        {"bridge", {"10.0.0.7", "10.0.0.8"}},
        {"bogus", {}},
        {"loopback", {}},
        {"10.0.0", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Found(hosts, c.name), c.found) << c.name;
    }
    // Without the hosts file's word for it, localhost is the loopback.
    EXPECT_FALSE(detail::AddressesOf("localhost", 23).empty());
}

// Lines of a blocking list, "0.0.0.0 adsN.example", to `size` bytes.
std::string BlockingList(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    for (std::size_t n = 0; text.size() < size; ++n) {
        text += "0.0.0.0 ads" + std::to_string(n) + ".example\n";
    }
    return text;
}

std::vector<std::string> FoundInFile(const std::string& path, std::string_view name) {
    std::vector<std::string> texts;
    for (const detail::HostAddress& a : detail::AddressesInFile(path.c_str(), name, 2323)) {
        texts.push_back(Text(a));
    }
    return texts;
}

// The names a sysop adds to a hosts file of tens of megabytes, behind its
// first megabyte, on lines far longer than a read, split across reads, in
// comments, and on a last line without a line end.
TEST(HostNames, FoundAnywhereInAHostsFileOfAnySize) {
    harness::NodeDir dir;
    const std::string aliases = [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) {
            s += " alias" + std::to_string(i);
        }
        return s;
    }();
    std::string hosts = BlockingList(3 << 20);
    hosts += "10.0.0.1 pastthefirst\n";
    hosts += "10.0.0.2" + aliases + " longline\n";                  // 200 KB before the name
    hosts += "10.0.0.3 longword" + std::string(100000, 'x') + "\n"; // not "longword"
    hosts += "10.0.0.4\t# commented " + aliases + " commented\n";
    hosts.append(4096 - hosts.size() % 4096 - 3, '#');
    hosts += "\n10.0.0.5 split\n"; // across the boundary of two reads
    hosts += BlockingList(24 << 20);
    hosts += "::7 Last.Example last"; // no line end
    dir.Write("hosts", hosts);
    const std::string path = dir / "hosts";
    struct Case {
        const char* name;
        std::vector<std::string> found;
    } cases[] = {
        {"pastthefirst", {"10.0.0.1"}},
        {"LongLine", {"10.0.0.2"}},
        {"alias19999", {"10.0.0.2"}},
        {"longword", {}},
        {"commented", {}},
        {"split", {"10.0.0.5"}},
        {"last.example", {"::7"}},
        {"last", {"::7"}},
        {"ads900000.example", {"0.0.0.0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoundInFile(path, c.name), c.found) << c.name;
    }
}

// The resident memory's peak, in KiB (VmHWM).
long PeakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            break;
        }
        status.ignore(1 << 20, '\n');
    }
    return value;
}

// A hosts file of 64 MiB takes no more memory to read than a small one.
TEST(HostNames, AHugeHostsFileIsReadInConstantMemory) {
    harness::NodeDir dir;
    {
        std::ofstream out(dir / "hosts", std::ios::binary);
        const std::string block = BlockingList(1 << 20);
        for (int i = 0; i < 64; ++i) {
            out << block;
        }
        out << "10.0.0.9 bridge\n";
    }
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) {
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    }
    const long before = PeakResidentKib();
    EXPECT_EQ(FoundInFile(dir / "hosts", "bridge"), std::vector<std::string>{"10.0.0.9"});
    EXPECT_LT(PeakResidentKib() - before, 4096) << "KiB more at the peak";
}

// The system's hosts file itself, a generated one bound over /etc/hosts in
// a mount namespace of the child's own: a name behind its first megabytes.
TEST(HostNames, TheSystemsHostsFileIsReadWhole) {
    harness::NodeDir dir;
    dir.Write("hosts", BlockingList(8 << 20) + "10.0.0.9 bridge\n");
    const std::string path = dir / "hosts";
    harness::Child child = harness::StartBody({}, [&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(path.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            _exit(77);
        }
        _exit(detail::AddressesOf("Bridge", 23).size() == 1 ? 0 : 1);
    });
    int code = child.Wait(60s);
    if (code == 77) {
        GTEST_SKIP() << "no mount namespace of its own here";
    }
    EXPECT_EQ(code, 0);
}

} // namespace
