// tcp:HOST:PORT in process: the door connects to a listening bridge.
#include "host/base/waiting.h"
#include "host/line/line_driver.h"
#include "tests/harness/child.h"
#include "tests/harness/socket_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace host;

namespace {

// A bridge on a free local port; the kernel completes `backlog` + 1
// connections for it before it accepts one.
class Bridge {
  public:
    explicit Bridge(int backlog = 1) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, backlog);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Bridge() {
        Close(peer_);
        Close(listen_);
    }
    int Port() const { return port_; }
    bool Accept() {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
            return false;
        }
        peer_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_ >= 0;
    }
    int Peer() const { return peer_; }
    void ClosePeer() { Close(peer_); }
    void CloseListener() { Close(listen_); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int listen_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

class LineTcp : public ::testing::Test {
  protected:
    void SetUp() override {
        detail::LineRelease();
        harness::UnbindAll();
    }
    void TearDown() override {
        detail::LineRelease();
        harness::UnbindAll();
    }
};

TEST_F(LineTcp, TheDoorConnectsAndBytesPassBothWays) {
    Bridge bridge;
    harness::Bind(0, "tcp:127.0.0.1:" + std::to_string(bridge.Port()));
    // The door connects when the port is first used; the kernel completes
    // the handshake on the listening socket before it is accepted.
    ASSERT_TRUE(LineInitialize(0));
    ASSERT_TRUE(bridge.Accept());
    EXPECT_TRUE(LineStatus(0) & LineCarrier);
    harness::Transmit(0, std::string("hi\xff\r\n", 5));
    char buf[16];
    ssize_t n = 0;
    for (int i = 0; i < 50 && n < 5; ++i) {
        pollfd p{bridge.Peer(), POLLIN, 0};
        poll(&p, 1, 100);
        ssize_t got =
            recv(bridge.Peer(), buf + n, sizeof buf - static_cast<size_t>(n), MSG_DONTWAIT);
        if (got > 0) {
            n += got;
        }
    }
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string("hi\xff\r\n", 5));
    send(bridge.Peer(), "k\xff", 2, MSG_NOSIGNAL);
    std::string got;
    for (int i = 0; i < 50 && got.size() < 2; ++i) {
        WaitForEvents(WaitLine, 100);
        while (LineStatus(0) & LineDataReady) {
            got += static_cast<char>(LineReceive(0));
        }
    }
    EXPECT_EQ(got, "k\xff");
}

TEST_F(LineTcp, TheBridgeClosingIsALostCarrier) {
    Bridge bridge;
    harness::Bind(0, "tcp:localhost:" + std::to_string(bridge.Port()));
    ASSERT_TRUE(LineInitialize(0));
    ASSERT_TRUE(bridge.Accept());
    bridge.ClosePeer();
    // A TCP peer's close shows only as POLLRDHUP and a read of 0.
    for (int i = 0; i < 50 && (LineStatus(0) & LineCarrier); ++i) {
        WaitForEvents(WaitLine, 100);
    }
    EXPECT_EQ(LineStatus(0) & (LineCarrier | LineDataReady), 0);
}

// A caller who types more than the door has taken and then closes: with
// the input queue full the door reads nothing more, yet the bridge's close
// (a FIN, not a reset: it has read everything) still drops the carrier at
// the next wait, and what came before it can still be read.
TEST_F(LineTcp, TheBridgeClosingWhileTheInputIsFullIsALostCarrier) {
    Bridge bridge;
    harness::Bind(0, "tcp:127.0.0.1:" + std::to_string(bridge.Port()));
    ASSERT_TRUE(LineInitialize(0));
    ASSERT_TRUE(bridge.Accept());
    const std::string typed(10000, 'k'); // more than the input queue holds
    ASSERT_TRUE(harness::WriteAll(bridge.Peer(), typed));
    for (int i = 0; i < 50; ++i) { // until the queue is full: the rest stays in the kernel
        WaitForEvents(WaitLine, 20);
    }
    ASSERT_TRUE(LineStatus(0) & LineCarrier);
    bridge.ClosePeer();
    for (int i = 0; i < 50 && (LineStatus(0) & LineCarrier); ++i) {
        WaitForEvents(0, 100);
    }
    EXPECT_EQ(LineStatus(0) & LineCarrier, 0);
    EXPECT_TRUE(LineStatus(0) & LineDataReady);
}

// A bridge that does not answer at once: its queue of connections is full,
// so the kernel holds the door's connect back. The door waits for it,
// asleep in the one wait, and a wake for something else (here COM2's
// caller hanging up) is no connection. The bridge then takes the
// connection that filled its queue, and the door's is made; or it goes
// away, and the door's connect fails: no carrier.
TEST_F(LineTcp, AConnectToABridgeThatDoesNotAnswerAtOnceIsWaitedFor) {
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the bridge answers" : "the bridge goes");
        Bridge bridge(0);
        int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(bridge.Port()));
        ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        harness::SocketLine com2(1);
        ASSERT_TRUE(LineInitialize(1));
        shutdown(com2.Peer(), SHUT_WR);
        // Once the door sleeps in its connect (or has returned from it).
        const int door = static_cast<int>(syscall(SYS_gettid));
        std::atomic<bool> returned{false};
        std::thread host([&] {
            while (!returned && harness::ThreadState(door) != 'S') {
                usleep(1000);
            }
            if (answers) {
                bridge.Accept(); // the filler's
            } else {
                bridge.CloseListener();
            }
        });
        harness::Bind(0, "tcp:127.0.0.1:" + std::to_string(bridge.Port()));
        EXPECT_TRUE(LineInitialize(0));
        returned = true;
        host.join();
        EXPECT_EQ(LineStatus(1) & LineCarrier, 0); // the wake was COM2's
        if (answers) {
            EXPECT_TRUE(LineStatus(0) & LineCarrier);
            bridge.ClosePeer();
            ASSERT_TRUE(bridge.Accept()); // the door's
            harness::Transmit(0, "hi");
            char buf[8];
            EXPECT_EQ(recv(bridge.Peer(), buf, sizeof buf, 0), 2);
            bridge.ClosePeer(); // the release then ends at once
        } else {
            EXPECT_EQ(LineStatus(0) & LineCarrier, 0);
        }
        close(filler);
        detail::LineRelease();
    }
}

TEST_F(LineTcp, AFailedConnectAnswersWithoutCarrier) {
    int port = 0;
    {
        Bridge gone;
        port = gone.Port();
    }
    for (std::string value :
         {"tcp:127.0.0.1:" + std::to_string(port), std::string("tcp:nohost"),
          std::string("tcp::23"), std::string("tcp:127.0.0.1:0"),
          std::string("tcp:127.0.0.1:65536"), std::string("tcp:127.0.0.1:telnet"),
          std::string("tcp:no.such.name.invalid:23")}) {
        harness::Bind(0, value);
        EXPECT_TRUE(LineInitialize(0)) << value;
        EXPECT_EQ(LineStatus(0) & LineCarrier, 0) << value;
        detail::LineRelease();
    }
}

} // namespace
