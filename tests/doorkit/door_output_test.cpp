// Terminal output, byte for byte: the colour sequences, the line-end cut, the
// bell, clear screen, new line and back character, on the line and in the
// local copy.
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"

#include "doorkit/caller_info.h"
#include "doorkit/fossil.h"
#include "doorkit/kit_start.h"
#include "host/base/local_console.h"
#include "host/base/waiting.h"
#include "host/line/line_driver.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/fake_clock.h"
#include "tests/harness/socket_line.h"
#include "tests/harness/std_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string AnsiWhite = "\x1b[0;1;37;40m";
const std::string AnsiLightCyan = "\x1b[0;1;36;40m";

// The door kit as the I/O start-up leaves it, in local mode; standard output
// captured as the local copy.
class DoorOutputTest : public testing::Test {
  protected:
    void SetUp() override {
        KitStartValues(); // a local caller without graphics, COM0
        local_.emplace();
    }
    void TearDown() override { local_.reset(); }

    std::string Local() { return local_->Take(); }

    std::optional<harness::CapturedStdout> local_;
};

// The same with the caller on a line: FOSSIL_COM1 bound to one end of a
// socketpair, the test holding the other and reading it all the time, as a
// caller's terminal does.
class RemoteOutputTest : public DoorOutputTest {
  protected:
    void SetUp() override {
        DoorOutputTest::SetUp();
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        caller_ = sv[0];
        door_ = sv[1];
        reader_ = std::thread([this] { ReadLine(); });
        setenv("FOSSIL_COM1", ("fd:" + std::to_string(door_)).c_str(), 1);
        clock_.Set(harness::Reading(2024, 12, 21, 6, 12, 0, 0));
        DoorState.LastMinute = 12 * 60; // no minute change during the test
        CallerInfo.TimeLeft = 60;
        CallerInfo.LocalMode = false;
        if (!FossilCheck() || !CarrierPresent()) {
            CallerInfo.LocalMode = true;
            GTEST_SKIP() << "no line driver for fd: bindings in this build";
        }
    }
    void TearDown() override {
        if (DoorState.FossilPresent) {
            FossilDeinit();
        }
        host::detail::LineRelease();
        CallerInfo.LocalMode = true;
        clock_.Remove();
        unsetenv("FOSSIL_COM1");
        stop_ = true;
        reader_.join();
        close(caller_);
        close(door_);
        DoorOutputTest::TearDown();
    }

    // What has reached the caller since the last call: at least `atLeast`
    // bytes, or whatever came within a generous time.
    std::string Line(std::size_t atLeast) {
        harness::WriteOut(); // as the door's next wait does
        while (!OutputEmpty()) {
            host::WaitForEvents(0, 100);
        }
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, 5s, [&] { return received_.size() >= atLeast && Unread() == 0; });
        return std::exchange(received_, std::string());
    }
    std::string Line(const std::string& expected) { return Line(expected.size()); }

  private:
    int Unread() const {
        int n = 0;
        ioctl(caller_, FIONREAD, &n);
        return n;
    }
    void ReadLine() {
        while (!stop_) {
            pollfd p{caller_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            std::lock_guard lock(mutex_);
            char buf[4096];
            ssize_t n = recv(caller_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buf, static_cast<size_t>(n));
            }
            arrived_.notify_all();
        }
    }

    harness::FakeClock clock_;
    int caller_ = -1;
    int door_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string received_;
};

struct ColorExample {
    std::uint8_t background, foreground, blink;
    std::string sequence;
};

const ColorExample SixExamples[] = {
    {0, 15, 0, "\x1b[0;1;37;40m"}, // white on black
    {0, 11, 0, "\x1b[0;1;36;40m"}, // light cyan on black
    {0, 3, 0, "\x1b[0;0;36;40m"},  // cyan on black
    {3, 0, 0, "\x1b[0;0;30;46m"},  // black on cyan
    {0, 12, 1, "\x1b[1;5;31;40m"}, // blinking light red on black
    {1, 6, 1, "\x1b[0;5;33;44m"},  // blinking brown on blue
};

} // namespace

TEST_F(DoorOutputTest, TheSixColourExamples) {
    CallerInfo.Graphics = true;
    for (const ColorExample& e : SixExamples) {
        EXPECT_EQ(AnsiColorText(e.background, e.foreground, e.blink), e.sequence);
        DoorState.CurrentColor = ColorAttr{7, 7, 7};
        DoorWrite(e.background, e.foreground, e.blink, "x");
        EXPECT_EQ(Local(), e.sequence + "x") << Visible(e.sequence);
    }
}

TEST_F(DoorOutputTest, EverySequenceIsTwelveBytesAndBlinkIsExactlyOne) {
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            for (int blink = 0; blink < 3; ++blink) {
                Text<12> seq =
                    AnsiColorText(static_cast<std::uint8_t>(bg), static_cast<std::uint8_t>(fg),
                                  static_cast<std::uint8_t>(blink));
                EXPECT_TRUE(seq.full());
            }
        }
    }
    EXPECT_EQ(AnsiColorText(0, 12, 2), "\x1b[0;1;31;40m"); // 2 is steady
    EXPECT_EQ(AnsiColorText(0, 4, 1), "\x1b[0;5;31;40m");
    EXPECT_EQ(AnsiColorText(7, 8, 0), "\x1b[0;1;30;47m");
}

TEST_F(DoorOutputTest, AColourSequenceOnlyWhenTheColourChanges) {
    CallerInfo.Graphics = true;
    DoorWrite(0, 15, 0, "a"); // the start colour: nothing to send
    DoorWrite(0, 11, 0, "b");
    DoorWrite(0, 11, 0, "c");
    DoorWriteLn(0, 11, 0, "");
    DoorWrite(0, 11, 2, "d"); // blink 2 differs from 0, and is steady
    DoorWrite(0, 11, 0, "");  // an empty text in a new colour: the sequence alone
    EXPECT_EQ(Local(), "a" + AnsiLightCyan + "bc\r\n" + AnsiLightCyan + "d" + AnsiLightCyan);
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 11);
}

TEST_F(DoorOutputTest, GraphicsOffSendsNoEscapeButTheColourIsFollowed) {
    DoorWrite(1, 6, 1, "x");
    EXPECT_EQ(DoorState.CurrentColor.Background, 1);
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 6);
    EXPECT_EQ(DoorState.CurrentColor.Blink, 1);
    DoorWriteLn(0, 12, 0, "");
    DoorWrite(0, 12, 0, "y");
    EXPECT_EQ(Local(), "x\r\ny");
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 12);
    EXPECT_EQ(DoorState.CurrentColor.Blink, 0);
    // With graphics on later, an unchanged colour still sends nothing.
    CallerInfo.Graphics = true;
    DoorWrite(0, 12, 0, "z");
    EXPECT_EQ(Local(), "z");
}

TEST_F(DoorOutputTest, TheLineEndIsCutWithTheTextAt255) {
    struct Case {
        std::size_t length;
        LineEnd mode;
        std::string end;
    };
    const Case cases[] = {
        {253, LineEnd::CrLf, "\r\n"}, {254, LineEnd::CrLf, "\r"}, {255, LineEnd::CrLf, ""},
        {300, LineEnd::CrLf, ""},     {0, LineEnd::CrLf, "\r\n"}, {10, LineEnd::NoCrLf, ""},
        {0, LineEnd::NoCrLf, ""},
    };
    for (const Case& c : cases) {
        DoorOutput(std::string(c.length, 't'), c.mode, 0, 15, 0);
        std::string text(std::min<std::size_t>(c.length, 255), 't');
        EXPECT_EQ(Local(), text + c.end) << c.length << " " << (c.mode == LineEnd::CrLf);
    }
    DoorWriteLn(0, 15, 0, std::string(254, 'w'));
    EXPECT_EQ(Local(), std::string(254, 'w') + "\r");
}

TEST_F(DoorOutputTest, BelIsWrittenLocallyInLocalMode) {
    DoorWrite(0, 15, 0, "a\ab");
    EXPECT_EQ(Local(), "a\ab");
}

TEST_F(DoorOutputTest, ClearScreenBothForms) {
    CallerInfo.Graphics = true;
    host::LocalTextAttr = 0x1E;
    DoorWrite(0, 11, 0, "");
    Local();
    DoorClearScreen();
    // The cursor is homed too: terminals that do not home it on a clear
    // draw the next screen from the top all the same.
    EXPECT_EQ(Local(), AnsiWhite + "\x1b[2J\x1b[H");
    EXPECT_EQ(host::LocalTextAttr, 0x07);
    DoorClearScreen(); // already white on black
    EXPECT_EQ(Local(), "\x1b[2J\x1b[H");
    CallerInfo.Graphics = false;
    DoorWrite(0, 3, 0, "");
    DoorClearScreen();
    EXPECT_EQ(Local(), "\f");
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 15);
}

TEST_F(DoorOutputTest, NewLineAndBackCharInLocalMode) {
    CallerInfo.Graphics = true;
    DoorWrite(0, 11, 0, "");
    Local();
    DoorNewLine();
    DoorBackChar(' ');
    DoorBackChar('x');
    EXPECT_EQ(Local(), "\r\n\b \b\bx\b"); // no colour handling
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 11);
}

TEST_F(RemoteOutputTest, TheLineAndTheLocalCopyGetTheSameBytes) {
    CallerInfo.Graphics = true;
    DoorWrite(0, 15, 0, "a");
    DoorWriteLn(0, 11, 0, "Fossil installed");
    DoorWrite(3, 0, 0, std::string(254, 'x'));
    std::string expected =
        "a" + AnsiLightCyan + "Fossil installed\r\n" + "\x1b[0;0;30;46m" + std::string(254, 'x');
    EXPECT_EQ(Line(expected), expected);
    EXPECT_EQ(Local(), expected);
}

TEST_F(RemoteOutputTest, TheSixColourExamplesOnTheLine) {
    CallerInfo.Graphics = true;
    for (const ColorExample& e : SixExamples) {
        DoorState.CurrentColor = ColorAttr{7, 7, 7};
        DoorWrite(e.background, e.foreground, e.blink, "x");
        EXPECT_EQ(Line(e.sequence + "x"), e.sequence + "x") << Visible(e.sequence);
        EXPECT_EQ(Local(), e.sequence + "x");
    }
}

TEST_F(RemoteOutputTest, GraphicsOffSendsNoEscapeToTheLine) {
    DoorWrite(1, 6, 1, "x");
    DoorWriteLn(0, 12, 0, "");
    EXPECT_EQ(Line(3), "x\r\n");
    EXPECT_EQ(Local(), "x\r\n");
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 12);
}

TEST_F(RemoteOutputTest, BelReachesTheCallerButIsNotEchoedLocally) {
    DoorWrite(0, 15, 0, "a\ab\a");
    EXPECT_EQ(Line(4), "a\ab\a");
    EXPECT_EQ(Local(), "ab");
}

TEST_F(RemoteOutputTest, ClearScreenGoesToBothSides) {
    CallerInfo.Graphics = true;
    DoorWrite(0, 11, 0, "");
    DoorClearScreen();
    EXPECT_EQ(Line(31), AnsiLightCyan + AnsiWhite + "\x1b[2J\x1b[H");
    EXPECT_EQ(Local(), AnsiLightCyan + AnsiWhite + "\x1b[2J\x1b[H");
    CallerInfo.Graphics = false;
    DoorClearScreen();
    EXPECT_EQ(Line(1), "\f");
    EXPECT_EQ(Local(), "\f");
}

TEST_F(RemoteOutputTest, NewLineAndBackCharGoToBothSides) {
    DoorNewLine();
    DoorBackChar(' ');
    EXPECT_EQ(Line(5), "\r\n\b \b");
    EXPECT_EQ(Local(), "\r\n\b \b");
}

// A burst gives each side the bytes that the same writes, rub-outs and line
// ends give one by one, in colours, bells and the line-end cut alike, also
// when it holds more than it can at once.
TEST_F(RemoteOutputTest, ABurstSendsWhatItsPiecesSendOneByOne) {
    CallerInfo.Graphics = true;
    const ColorAttr colours[] = {{0, 15, 0}, {0, 11, 0}, {3, 0, 0}, {0, 12, 1}};
    auto pieces = [&](auto write, auto rubOut, auto newLine) {
        for (int i = 0; i < 200; ++i) {
            write(colours[i % 3 == 0 ? 0 : i % 4], "piece \a" + std::to_string(i), i % 7 == 0);
            if (i % 5 == 0) {
                rubOut();
                newLine();
            }
        }
        write(colours[1], std::string(254, 'x'), true);
        write(colours[2], std::string(300, 'y'), true);
    };
    pieces(
        [](const ColorAttr& c, const std::string& t, bool ln) {
            if (ln) {
                DoorWriteLn(c, t);
            } else {
                DoorWrite(c, t);
            }
        },
        [] { DoorBackChar(' '); }, [] { DoorNewLine(); });
    std::string oneByOne = Line(1);
    std::string localOneByOne = Local();
    ASSERT_GT(oneByOne.size(), 4096u);
    DoorState.CurrentColor = ColorAttr{0, 15, 0};
    OutputBurst burst;
    pieces([&](const ColorAttr& c, const std::string& t,
               bool ln) { burst.Write(c, t, ln ? LineEnd::CrLf : LineEnd::NoCrLf); },
           [&] { burst.RubOut(); }, [&] { burst.NewLine(); });
    burst.Send();
    EXPECT_EQ(Visible(Line(oneByOne)), Visible(oneByOne));
    EXPECT_EQ(Visible(Local()), Visible(localOneByOne));
}

TEST_F(RemoteOutputTest, LocalModeSendsNothingToTheLine) {
    CallerInfo.LocalMode = true;
    CallerInfo.Graphics = true;
    DoorWrite(0, 11, 0, "a\a");
    DoorNewLine();
    DoorBackChar(' ');
    DoorClearScreen();
    EXPECT_EQ(Local(), AnsiLightCyan + "a\a\r\n\b \b" + AnsiWhite + "\x1b[2J\x1b[H");
    CallerInfo.LocalMode = false;
    EXPECT_EQ(Line(0), "");
}
