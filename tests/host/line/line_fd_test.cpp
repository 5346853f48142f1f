// The line driver on unset, off and fd:N bindings, in process, with the
// test playing the caller on the other end of a socketpair.
#include "host/base/signals.h"
#include "host/base/waiting.h"
#include "host/line/line_driver.h"
#include "tests/harness/pty.h"
#include "tests/harness/socket_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>

using namespace host;
using harness::SocketLine;

// The host's reads and writes of one descriptor, interrupted once as a
// signal that comes while the call waits interrupts it: no byte moved,
// EINTR (the wrappers stand in for read and write, linked in by --wrap).
namespace interrupt {
std::atomic<int> nextRead{-1};
std::atomic<int> nextWrite{-1};
} // namespace interrupt

extern "C" {
ssize_t __real_read(int fd, void* buffer, size_t size);
ssize_t __real_write(int fd, const void* bytes, size_t size);

ssize_t __wrap_read(int fd, void* buffer, size_t size) {
    if (int armed = fd; fd >= 0 && interrupt::nextRead.compare_exchange_strong(armed, -1)) {
        errno = EINTR;
        return -1;
    }
    return __real_read(fd, buffer, size);
}

ssize_t __wrap_write(int fd, const void* bytes, size_t size) {
    if (int armed = fd; fd >= 0 && interrupt::nextWrite.compare_exchange_strong(armed, -1)) {
        errno = EINTR;
        return -1;
    }
    return __real_write(fd, bytes, size);
}
}

namespace {

constexpr std::uint16_t StatusBits = LineCarrier | LineDataReady | LineOutputEmpty;

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

std::string ReceiveWaiting(std::uint8_t port) {
    std::string got;
    while (LineStatus(port) & LineDataReady) {
        got += static_cast<char>(LineReceive(port));
    }
    return got;
}

class LineFd : public ::testing::Test {
  protected:
    void TearDown() override {
        detail::LineRelease();
        harness::UnbindAll();
    }
};

TEST_F(LineFd, UnsetPortAnswersWithNothingAttached) {
    harness::UnbindAll();
    detail::LineRelease();
    EXPECT_TRUE(LineInitialize(0));
    EXPECT_EQ(LineStatus(0) & StatusBits, LineOutputEmpty);
    EXPECT_TRUE(LineTransmitNoWait(0, 'x'));
    EXPECT_EQ(LineStatus(0) & StatusBits, LineOutputEmpty);
    EXPECT_EQ(LineReceive(0), 0); // nothing will ever arrive
    harness::Bind(1, "");
    EXPECT_TRUE(LineInitialize(1));
    EXPECT_EQ(LineStatus(1) & StatusBits, LineOutputEmpty);
}

TEST_F(LineFd, OffPortDoesNotAnswer) {
    harness::UnbindAll();
    detail::LineRelease();
    harness::Bind(2, "off");
    EXPECT_FALSE(LineInitialize(2));
    // No driver: the door's own end still runs, so its writes go nowhere
    // and no carrier loss cuts it short.
    EXPECT_EQ(LineStatus(2) & StatusBits, LineCarrier | LineOutputEmpty);
    EXPECT_TRUE(LineTransmitNoWait(2, 'x'));
    EXPECT_TRUE(LineInitialize(0)); // other ports are unaffected
}

TEST_F(LineFd, BytesPassUntouchedBothWays) {
    SocketLine line;
    ASSERT_TRUE(LineInitialize(0));
    EXPECT_EQ(LineStatus(0) & StatusBits, LineCarrier | LineOutputEmpty);

    harness::Transmit(0, AllBytes() + "\r\n\xff\xff");
    EXPECT_EQ(line.TakeCount(260), AllBytes() + "\r\n\xff\xff");
    EXPECT_TRUE(LineStatus(0) & LineOutputEmpty);

    line.Send(AllBytes());
    std::string got;
    while (got.size() < 256) {
        WaitForEvents(WaitLine, 2000);
        got += ReceiveWaiting(0);
    }
    EXPECT_EQ(got, AllBytes());
    EXPECT_EQ(LineStatus(0) & StatusBits, LineCarrier | LineOutputEmpty);
}

// The caller's Enter as CR NUL or CR LF arrives as one CR while the CR is
// still unread; a NUL or LF after a CR the door has taken is a key.
TEST_F(LineFd, EnterAsCrNulOrCrLfArrivesAsOneCr) {
    SocketLine line;
    ASSERT_TRUE(LineInitialize(0));
    auto receive = [](std::size_t count) {
        std::string got;
        for (int i = 0; i < 40 && got.size() < count; ++i) {
            WaitForEvents(WaitLine, 50);
            got += ReceiveWaiting(0);
        }
        return got;
    };
    line.Send(std::string("1\r\0"
                          "2\r\n3\r4\r\r\n5\n\r\n\n",
                          17));
    EXPECT_EQ(receive(13), "1\r2\r3\r4\r\r5\n\r\n");
    // The next read brings the LF while the CR still waits: one Enter.
    line.Send("6\r");
    WaitForEvents(WaitLine, 2000);
    line.Send("\n7");
    EXPECT_EQ(receive(3), "6\r7");
    // The CR was taken before the NUL came: the NUL is a key.
    line.Send("8\r");
    EXPECT_EQ(receive(2), "8\r");
    line.Send(std::string("\0"
                          "9",
                          2));
    EXPECT_EQ(receive(2), std::string("\0"
                                      "9",
                                      2));
}

TEST_F(LineFd, PortsAreBoundByTheirOwnVariables) {
    SocketLine line(2); // COM3
    EXPECT_TRUE(LineInitialize(2));
    EXPECT_EQ(LineStatus(0) & LineCarrier, 0); // COM1 unset
    EXPECT_TRUE(LineStatus(2) & LineCarrier);
    harness::Transmit(2, "A");
    EXPECT_EQ(line.Take(), "A");
}

TEST_F(LineFd, ABadDescriptorAnswersWithoutCarrier) {
    harness::UnbindAll();
    detail::LineRelease();
    for (const char* value : {"fd:987", "fd:", "fd:x3", "telnet:-1", "/nonexistent/tty"}) {
        harness::Bind(0, value);
        EXPECT_TRUE(LineInitialize(0)) << value;
        EXPECT_EQ(LineStatus(0) & LineCarrier, 0) << value;
        EXPECT_TRUE(LineTransmitNoWait(0, 'x'));
        detail::LineRelease();
    }
}

TEST_F(LineFd, HangUpDropsTheCarrierAndLaterBytesGoNowhere) {
    SocketLine line;
    ASSERT_TRUE(LineInitialize(0));
    line.Send("ab");
    line.HangUp();
    // What came before the hang-up can still be read.
    std::string got;
    for (int i = 0; i < 10; ++i) {
        got += ReceiveWaiting(0);
        if (!(LineStatus(0) & LineCarrier)) {
            break;
        }
        WaitForEvents(WaitLine, 1000);
    }
    got += ReceiveWaiting(0);
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(LineStatus(0) & StatusBits, LineOutputEmpty);
    EXPECT_TRUE(LineTransmitNoWait(0, 'x')); // no SIGPIPE, no error
    EXPECT_EQ(LineStatus(0) & StatusBits, LineOutputEmpty);
    EXPECT_EQ(LineReceive(0), 0);
}

// The watch asks for the carrier alone: it answers as the status word's
// bit does, whatever the port is bound to and after a hang-up.
TEST_F(LineFd, TheCarrierAloneAnswersAsTheStatusWordDoes) {
    detail::LineRelease();
    SocketLine line(1); // COM2; COM1 stays unset
    harness::Bind(2, "off");
    auto carrier = [](std::uint8_t port) {
        bool alone = LineCarrierDetect(port);
        EXPECT_EQ(alone, (LineStatus(port) & LineCarrier) != 0) << int(port);
        return alone;
    };
    EXPECT_FALSE(carrier(0));
    EXPECT_TRUE(carrier(1));
    EXPECT_TRUE(carrier(2)); // no driver: the call is still on
    line.HangUp();
    for (int i = 0; i < 20 && carrier(1); ++i) {
        WaitForEvents(WaitLine, 1000);
    }
    EXPECT_FALSE(carrier(1));
    EXPECT_TRUE(carrier(2));
}

TEST_F(LineFd, AWaitForTheLineEndsAtTheHangUp) {
    SocketLine line;
    ASSERT_TRUE(LineInitialize(0));
    EXPECT_TRUE(LineStatus(0) & LineCarrier);
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        line.HangUp();
    });
    while (LineStatus(0) & LineCarrier) {
        WaitForEvents(WaitLine, 60000);
    }
    caller.join();
    EXPECT_EQ(LineStatus(0) & LineCarrier, 0);
}

TEST_F(LineFd, AWriteToAGonePeerIsALostCarrier) {
    SocketLine line;
    ASSERT_TRUE(LineInitialize(0));
    shutdown(line.Peer(), SHUT_RD); // the caller takes nothing more
    for (int i = 0; i < 100 && (LineStatus(0) & LineCarrier); ++i) {
        EXPECT_TRUE(LineTransmitNoWait(0, 'x'));
        harness::WriteOut();
    }
    EXPECT_EQ(LineStatus(0) & StatusBits, LineOutputEmpty);
}

TEST_F(LineFd, QueuedOutputDrainsDuringWaitsAndDeinitialize) {
    SocketLine line;
    int small = 4096;
    setsockopt(line.DoorEnd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ASSERT_TRUE(LineInitialize(0));
    std::string sent;
    for (int i = 0; sent.size() < 200000; ++i) {
        sent += static_cast<char>('a' + i % 26);
    }
    std::string got;
    std::thread caller([&] { got = line.TakeCount(sent.size()); });
    // The queue fills faster than the caller reads: transmit waits, the
    // queue drains in those waits, and nothing is lost or reordered.
    bool sawQueued = false;
    for (char c : sent) {
        while (!LineTransmitNoWait(0, static_cast<std::uint8_t>(c))) {
            WaitForEvents(0, 1000);
        }
        if (!(LineStatus(0) & LineOutputEmpty)) {
            sawQueued = true;
        }
    }
    LineDeinitialize(0);
    EXPECT_TRUE(LineStatus(0) & LineOutputEmpty);
    caller.join();
    EXPECT_TRUE(sawQueued);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// A sender waits for the queue to empty; when the wait itself hands the
// last queued bytes to the kernel, it must end there instead of sleeping
// until its time-out with nothing left to wake it.
TEST_F(LineFd, AWaitThatDrainsTheQueueEndsAtOnce) {
    SocketLine line;
    int small = 4096;
    setsockopt(line.DoorEnd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ASSERT_TRUE(LineInitialize(0));
    std::size_t sent = 0;
    while (LineStatus(0) & LineOutputEmpty) { // until a write-out leaves bytes
        EXPECT_TRUE(LineTransmitNoWait(0, 'x'));
        harness::WriteOut();
        ++sent;
        ASSERT_LT(sent, 1000000u);
    }
    EXPECT_TRUE(LineTransmitNoWait(0, 'y'));
    std::string got = line.Take(); // the caller reads: room again, bytes still queued
    auto start = std::chrono::steady_clock::now();
    WaitForEvents(0, 30000);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_TRUE(LineStatus(0) & LineOutputEmpty);
    got += line.TakeCount(sent + 1 - got.size());
    EXPECT_EQ(got.size(), sent + 1);
    EXPECT_EQ(got.back(), 'y');
}

// A hang-up signal that comes while the caller has stopped reading: the
// end lets go of the port at once, and what its queue holds goes nowhere.
// The caller reads again only once the door sleeps (or has gone), so a
// release that waited for it would hand over every byte.
TEST_F(LineFd, AHangUpSignalEndsTheReleaseWithoutWaitingForTheCaller) {
    int pair[2], said[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    int small = 4096;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    harness::ChildSetup setup;
    setup.fds = {{1, said[1]}};
    harness::Child door = harness::StartBody(setup, [&] {
        InstallSignals();
        harness::Bind(0, "fd:" + std::to_string(pair[1]));
        LineInitialize(0);
        std::size_t handed = 0;
        for (; LineTransmitNoWait(0, 'x'); ++handed) {
            harness::WriteOut();
        }
        harness::WriteAll(1, std::to_string(handed) + "\n");
        raise(SIGHUP);
        CheckHangup(); // the end, through the exit chain
    });
    close(pair[1]);
    close(said[1]);
    std::string handed;
    for (char c = 0; read(said[0], &c, 1) == 1 && c != '\n';) {
        handed += c;
    }
    close(said[0]);
    ASSERT_FALSE(handed.empty());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!door.Ended() && !harness::AllAsleep(door.Pid()) &&
           std::chrono::steady_clock::now() < deadline) {
        usleep(1000);
    }
    std::string got;
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    for (pollfd p{pair[0], POLLIN, 0}; std::chrono::steady_clock::now() < deadline &&
                                       poll(&p, 1, 100) >= 0 && harness::ReadReady(pair[0], got);) {
    }
    close(pair[0]);
    EXPECT_EQ(door.Wait(deadline), 1);
    EXPECT_LT(got.size(), std::stoul(handed)) << "the release waited for the caller";
    EXPECT_EQ(got, std::string(got.size(), 'x'));
}

// A signal the door lives through, coming while it reads or writes the
// line (a pty handed over as fd:N, which it reads and writes plainly): the
// call is tried again at the next wait, the carrier stays and no byte is
// lost.
TEST_F(LineFd, AReadOrWriteInterruptedByASignalIsTriedAgain) {
    for (std::atomic<int>* interrupted : {&interrupt::nextRead, &interrupt::nextWrite}) {
        SCOPED_TRACE(interrupted == &interrupt::nextRead ? "read" : "write");
        harness::Pty pty;
        pty.MakeRaw();
        harness::Bind(0, "fd:" + std::to_string(pty.Slave()));
        ASSERT_TRUE(LineInitialize(0));
        *interrupted = pty.Slave();
        pty.Send("k");
        harness::Transmit(0, "hi");
        std::string got;
        for (int i = 0;
             i < 50 && (LineStatus(0) & LineCarrier) && (got.empty() || pty.Screen().size() < 2);
             ++i) {
            WaitForEvents(WaitLine, 100);
            pty.Pump(0);
            got += ReceiveWaiting(0);
        }
        EXPECT_EQ(*interrupted, -1) << "not interrupted";
        EXPECT_TRUE(LineStatus(0) & LineCarrier);
        EXPECT_EQ(got, "k");
        EXPECT_EQ(pty.Screen(), "hi");
        *interrupted = -1;
        detail::LineRelease();
    }
}

TEST_F(LineFd, ABlockingHandedOverDescriptorStaysBlocking) {
    SocketLine line;
    int before = fcntl(line.DoorEnd(), F_GETFL);
    ASSERT_TRUE(LineInitialize(0));
    EXPECT_TRUE(LineTransmitNoWait(0, 'x'));
    line.Send("y");
    WaitForEvents(WaitLine, 1000);
    EXPECT_EQ(LineReceive(0), 'y');
    EXPECT_EQ(fcntl(line.DoorEnd(), F_GETFL), before);
    EXPECT_EQ(line.Take(), "x");
}

} // namespace
