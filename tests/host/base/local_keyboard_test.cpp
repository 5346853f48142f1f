// The local keyboard: at a terminal in raw mode with the escape sequences of
// cursor and function keys as PC extended keys, the mode given back at every
// exit; otherwise the bytes of standard input until its end.
#include "host/base/local_keyboard.h"

#include "host/base/exit_chain.h"
#include "host/base/testing.h"
#include "tests/harness/pty.h"
#include "tests/harness/std_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using harness::PipedStdin;

std::string ReadKeys(std::size_t n) {
    std::string keys;
    while (keys.size() < n) {
        keys += static_cast<char>(host::LocalReadKey());
    }
    return keys;
}

// A child at a terminal: raw mode on, then each key it reads is reported
// on `report` as one byte, until it has read `count` keys; then `last`
// ends it.
void KeyReader(int report, std::size_t count, const std::function<void()>& last) {
    host::KeyboardRebind();
    host::KeyboardStart();
    char ready = 'R';
    ssize_t ignored = write(report, &ready, 1);
    for (std::size_t i = 0; i < count; ++i) {
        auto key = static_cast<char>(host::LocalReadKey());
        ignored = write(report, &key, 1);
    }
    (void)ignored;
    last();
}

// The reports of a KeyReader, read with a generous time-out.
class Reports {
  public:
    Reports() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_ = p[0];
        write_ = p[1];
    }
    ~Reports() {
        close(read_);
        if (write_ >= 0) {
            close(write_);
        }
    }
    int WriteEnd() const { return write_; }
    void ParentSide() {
        close(write_);
        write_ = -1;
    }
    // The next n reported bytes ("" on time-out).
    std::string Next(std::size_t n) {
        std::string got;
        while (got.size() < n) {
            pollfd p{read_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) {
                return "";
            }
            char c;
            if (read(read_, &c, 1) != 1) {
                return got;
            }
            got += c;
        }
        return got;
    }

  private:
    int read_ = -1;
    int write_ = -1;
};

// A child reading keys on a pty as its terminal, reporting each one.
struct KeyChild {
    harness::Pty pty;
    termios before = pty.Modes();
    Reports reports;

    // Runs `setUp` in the child, then a KeyReader of `count` keys that
    // `last` ends; true once the child is in raw mode and reading.
    bool Start(std::size_t count, const std::function<void()>& last,
               const std::function<void()>& setUp = {}) {
        pty.Fork({STDIN_FILENO}, [&] {
            if (setUp) {
                setUp();
            }
            KeyReader(reports.WriteEnd(), count, last);
        });
        reports.ParentSide();
        return reports.Next(1) == "R";
    }
};

} // namespace

TEST(LocalKeyboard, PipedInputGivesItsBytesThenNeverAKeyAgain) {
    PipedStdin in;
    EXPECT_FALSE(host::LocalKeyAvailable());
    EXPECT_FALSE(host::LocalKeyboardEnded());
    in.Type(std::string("r\x1b[A\x7f\0q", 7));
    EXPECT_TRUE(host::LocalKeyAvailable());
    // Not a terminal: no decoding, every byte is a key as it is.
    EXPECT_EQ(ReadKeys(7), std::string("r\x1b[A\x7f\0q", 7));
    in.CloseWriteEnd();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(host::LocalKeyAvailable());
        EXPECT_TRUE(host::LocalKeyboardEnded());
    }
}

TEST(LocalKeyboard, TerminalKeysBecomePcKeys) {
    struct Case {
        const char* what;
        std::string typed;
        std::string keys;
    };
    const Case cases[] = {
        {"cursor up", "\x1b[A", std::string("\0\x48", 2)},
        {"cursor down", "\x1b[B", std::string("\0\x50", 2)},
        {"cursor right (application mode)", "\x1bOC", std::string("\0\x4d", 2)},
        {"cursor left", "\x1b[D", std::string("\0\x4b", 2)},
        {"home", "\x1b[H", std::string("\0\x47", 2)},
        {"end", "\x1b[4~", std::string("\0\x4f", 2)},
        {"page up", "\x1b[5~", std::string("\0\x49", 2)},
        {"page down", "\x1b[6~", std::string("\0\x51", 2)},
        {"insert", "\x1b[2~", std::string("\0\x52", 2)},
        {"delete", "\x1b[3~", std::string("\0\x53", 2)},
        {"F1", "\x1bOP", std::string("\0\x3b", 2)},
        {"F1 (Linux console)", "\x1b[[A", std::string("\0\x3b", 2)},
        {"F5", "\x1b[15~", std::string("\0\x3f", 2)},
        {"F10", "\x1b[21~", std::string("\0\x44", 2)},
        {"F12", "\x1b[24~", std::string("\0\x86", 2)},
        {"an unknown sequence is dropped", "\x1b[99~x", "x"},
        {"Backspace sends DEL; the PC's gives BS", "\x7f", "\x08"},
        {"Enter", "\r", "\r"},
        {"Ctrl-C is a key, not a signal", "\x03", "\x03"},
        {"Ctrl-S and Ctrl-Q are keys", "\x13\x11", "\x13\x11"},
        {"eight-bit bytes", "\xC4", "\xC4"},
        {"letters", "rWq", "rWq"},
    };
    std::string typed;
    std::string expected;
    for (const Case& c : cases) {
        typed += c.typed;
        expected += c.keys;
    }
    KeyChild child;
    harness::Pty& pty = child.pty;
    ASSERT_TRUE(child.Start(expected.size(), [] { host::Halt(0); }));
    termios raw = pty.Modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    pty.Send(typed);
    std::string got = child.reports.Next(expected.size());
    EXPECT_EQ(pty.Wait(), 0);
    for (std::size_t i = 0, at = 0; i < std::size(cases) && at < got.size(); ++i) {
        EXPECT_EQ(got.substr(at, cases[i].keys.size()), cases[i].keys) << cases[i].what;
        at += cases[i].keys.size();
    }
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(harness::SameModes(pty.Modes(), child.before));
}

TEST(LocalKeyboard, ALoneEscapeIsTheEscapeKey) {
    KeyChild child;
    ASSERT_TRUE(child.Start(5, [] { host::Halt(0); }));
    child.pty.Send("\x1b");
    EXPECT_EQ(child.reports.Next(1), "\x1b");
    // ESC and a byte that begins no sequence are two keys.
    child.pty.Send("\x1bx");
    EXPECT_EQ(child.reports.Next(2), "\x1bx");
    // The rest of a sequence that comes in a read of its own, well within
    // the escape time, still makes one key with its ESC.
    child.pty.Send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    child.pty.Send("[A");
    EXPECT_EQ(child.reports.Next(2), std::string("\0\x48", 2));
    EXPECT_EQ(child.pty.Wait(), 0);
}

TEST(LocalKeyboard, RawModeIsGivenBackAtARunTimeError) {
    KeyChild child;
    ASSERT_TRUE(child.Start(1, [] { host::RunError(2, host::RunOp::Open, "auto.msg"); }));
    EXPECT_FALSE(harness::SameModes(child.pty.Modes(), child.before));
    child.pty.Send("k");
    EXPECT_EQ(child.reports.Next(1), "k");
    EXPECT_EQ(child.pty.Wait(), 2);
    EXPECT_TRUE(harness::SameModes(child.pty.Modes(), child.before));
}

TEST(LocalKeyboard, RawModeIsGivenBackWhenASignalKills) {
    for (int sig : {SIGINT, SIGQUIT, SIGABRT}) {
        KeyChild child;
        ASSERT_TRUE(child.Start(
            1, [] { host::Halt(0); },
            [sig] {
                // A fatal signal goes on to its former course: the default.
                signal(sig, SIG_DFL);
                rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
            }));
        child.pty.Signal(sig);
        EXPECT_EQ(child.pty.Wait(), 128 + sig) << sig;
        EXPECT_TRUE(harness::SameModes(child.pty.Modes(), child.before)) << sig;
    }
}

TEST(LocalKeyboard, ASignalTheHostIgnoresStaysIgnored) {
    KeyChild child;
    ASSERT_TRUE(child.Start(
        1, [] { host::Halt(0); }, [] { signal(SIGINT, SIG_IGN); }));
    child.pty.Signal(SIGINT);
    child.pty.Send("k");
    EXPECT_EQ(child.reports.Next(1), "k");
    EXPECT_EQ(child.pty.Wait(), 0);
}

TEST(LocalKeyboard, RawModeIsGivenBackAtAnOrdinaryExit) {
    KeyChild child;
    ASSERT_TRUE(child.Start(0, [] { std::exit(0); }));
    EXPECT_EQ(child.pty.Wait(), 0);
    EXPECT_TRUE(harness::SameModes(child.pty.Modes(), child.before));
}
