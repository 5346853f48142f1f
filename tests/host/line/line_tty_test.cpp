// A tty path in process, on a pty that a host left in cooked mode: raw for
// the run, the line settings kept, everything restored at release.
#include "host/base/waiting.h"
#include "host/line/line_driver.h"
#include "tests/harness/pty.h"
#include "tests/harness/socket_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace host;
using harness::SameModes;

namespace {

class LineTty : public ::testing::Test {
  protected:
    void SetUp() override {
        detail::LineRelease();
        harness::UnbindAll();
        pty_.emplace();
        master_ = pty_->Master();
        slaveName_ = pty_->Name();
        // Cooked, as hosts leave it: line editing, echo, CR to LF, the
        // eighth bit stripped, LF to CR LF, odd VMIN/VTIME; 7E1 at 2400.
        termios t{};
        tcgetattr(master_, &t);
        t.c_iflag |= ICRNL | ISTRIP | IXON;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ICANON | ECHO | ISIG;
        t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB;
        t.c_cc[VMIN] = 5;
        t.c_cc[VTIME] = 3;
        cfsetspeed(&t, B2400);
        tcsetattr(master_, TCSANOW, &t);
        tcgetattr(master_, &host_);
        harness::Bind(0, slaveName_);
    }
    void TearDown() override {
        detail::LineRelease();
        harness::UnbindAll();
        pty_.reset();
    }
    std::string TakeFromMaster(std::size_t count) {
        std::string got;
        for (int i = 0; i < 50 && got.size() < count; ++i) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, static_cast<size_t>(n));
                }
            }
        }
        return got;
    }
    std::string Receive(std::size_t count) {
        std::string got;
        for (int i = 0; i < 50 && got.size() < count; ++i) {
            WaitForEvents(WaitLine, 100);
            while (LineStatus(0) & LineDataReady) {
                got += static_cast<char>(LineReceive(0));
            }
        }
        return got;
    }

    std::optional<harness::Pty> pty_;
    int master_ = -1;
    std::string slaveName_;
    termios host_{};
};

TEST_F(LineTty, RawForTheRunWithTheLineSettingsKept) {
    ASSERT_TRUE(LineInitialize(0));
    EXPECT_TRUE(LineStatus(0) & LineCarrier); // a pty has no modem lines
    termios now{};
    tcgetattr(master_, &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(now.c_iflag & (ICRNL | ISTRIP | IXON | INLCR | IGNCR), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);
    EXPECT_EQ(now.c_cflag, host_.c_cflag); // size, parity, flow control
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&host_));

    detail::LineRelease();
    tcgetattr(master_, &now);
    EXPECT_TRUE(SameModes(now, host_));
}

TEST_F(LineTty, BytesPassUntranslatedAndUnechoed) {
    // Eight bits need CS8 on the line; with the host's 7E1 the tty would
    // mask them, which is the line's business, not the door's.
    termios t = host_;
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    tcsetattr(master_, TCSANOW, &t);
    ASSERT_TRUE(LineInitialize(0));
    std::string out("a\r\nb\n\xe9\xff\x03\x13", 9);
    harness::Transmit(0, out);
    EXPECT_EQ(TakeFromMaster(out.size()), out);
    std::string in("x\ry\n\xe9\xff\x03\x11\x7f", 9);
    ASSERT_EQ(write(master_, in.data(), in.size()), static_cast<ssize_t>(in.size()));
    EXPECT_EQ(Receive(in.size()), in);
    // An echo would have been queued when the tty took the input.
    pollfd p{master_, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0); // no echo
}

TEST_F(LineTty, ClosingTheMasterIsAHangUp) {
    ASSERT_TRUE(LineInitialize(0));
    EXPECT_TRUE(LineStatus(0) & LineCarrier);
    pty_->CloseMaster();
    master_ = -1;
    for (int i = 0; i < 50 && (LineStatus(0) & LineCarrier); ++i) {
        WaitForEvents(WaitLine, 100);
    }
    EXPECT_EQ(LineStatus(0) & LineCarrier, 0);
    harness::Transmit(0, "x"); // EIO is a lost carrier, nothing more
}

} // namespace
