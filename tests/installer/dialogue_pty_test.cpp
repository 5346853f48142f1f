// The installer at a terminal: a pty the test plays as the sysop's console.
// Keys must arrive one by one without the terminal's own echo (raw mode),
// and the terminal's modes must come back when the installer ends.
#include "tests/harness/child_env.h"
#include "tests/harness/reap.h"
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using harness::Visible;
using namespace install_test;

namespace {

// The installer on a pty as its controlling terminal (standard input and
// output); standard error stays a pipe of its own.
class PtyInstaller {
  public:
    PtyInstaller(const Drives& drives) {
        termios mode{};
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        // Output exactly as written, so the screen compares byte for byte.
        tcgetattr(slave_, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        tcsetattr(slave_, TCSANOW, &mode);
        tcgetattr(slave_, &before_);
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        std::map<std::string, std::string> env = harness::Environment();
        std::erase_if(env, [](const auto& kv) {
            return kv.first.rfind("DOS_DRIVE_", 0) == 0 || kv.first.rfind("FOSSIL_COM", 0) == 0;
        });
        env.merge(drives.Env());
        harness::EnvBlock envp(env);
        std::string program = TOVRI_INSTALL_PATH;
        std::string dir = drives.node.Path();
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(err[1], 2);
            if (chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            char* argv[] = {program.data(), nullptr};
            execve(program.c_str(), argv, envp.Data());
            _exit(127);
        }
        close(err[1]);
        errFd_ = err[0];
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        fcntl(errFd_, F_SETFL, fcntl(errFd_, F_GETFL) | O_NONBLOCK);
    }

    ~PtyInstaller() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, errFd_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void Type(std::string_view keys) {
        while (!keys.empty()) {
            ssize_t n = write(master_, keys.data(), keys.size());
            if (n <= 0) {
                return;
            }
            keys.remove_prefix(static_cast<size_t>(n));
        }
    }

    // Waits until the screen, from the start, holds `needle`.
    bool Await(std::string_view needle,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (screen_.find(needle) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            Pump(static_cast<int>(std::min<long long>(left.count(), 100)));
        }
        return true;
    }

    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return -1;
            }
            Pump(20);
        }
        exited_ = true;
        Pump(0);
        return harness::ExitCodeOf(status);
    }

    const std::string& Screen() const { return screen_; }
    const std::string& Errors() const { return errors_; }

    // The terminal's modes now, against those before the installer ran.
    bool ModesRestored() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_lflag == before_.c_lflag && now.c_cc[VMIN] == before_.c_cc[VMIN] &&
               now.c_cc[VTIME] == before_.c_cc[VTIME];
    }
    // Line editing and echo are off while the installer runs.
    bool RawNow() const {
        termios now{};
        tcgetattr(slave_, &now);
        return (now.c_lflag & (ICANON | ECHO)) == 0;
    }

  private:
    void Pump(int ms) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (poll(fds, 2, ms) <= 0) {
            return;
        }
        char buf[4096];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) {
            screen_.append(buf, static_cast<size_t>(n));
        }
        while ((n = read(errFd_, buf, sizeof buf)) > 0) {
            errors_.append(buf, static_cast<size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    int errFd_ = -1;
    int pid_ = -1;
    bool exited_ = false;
    termios before_{};
    std::string screen_;
    std::string errors_;
};

// At its end the host layer gives the terminal its own colours back.
const std::string TerminalColoursBack = "\x1b[0m";

const std::string DrivePrompt = "files to be located (C,D,E,F,G or H) : ";

} // namespace

TEST(InstallerTerminal, KeysOneByOneWithoutEchoThenModesRestored) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    PtyInstaller installer(drives);
    ASSERT_TRUE(installer.Await(DrivePrompt)) << Visible(installer.Screen());
    // A single key, no Enter: taken at once, shown only as the installer's
    // own upper-case line. Cursor up (0 and scan code 72, an "H") is ignored.
    installer.Type("\x1b[A");
    installer.Type("d");
    std::string askDir = "What directory would you like the program files in? : ";
    ASSERT_TRUE(installer.Await(DrivePrompt + "D\r\n\r\n" + askDir)) << Visible(installer.Screen());
    EXPECT_TRUE(installer.RawNow());
    // The terminal's backspace key sends DEL.
    installer.Type("doorx\x7fs\\msg\r");
    ASSERT_TRUE(installer.Await("doorx\b \bs\\msg\r\n\r\n")) << Visible(installer.Screen());
    installer.Type("e");
    installer.Type("other\r");
    ASSERT_TRUE(installer.Await("Is this correct? YNQ ")) << Visible(installer.Screen());
    installer.Type("n");
    // After the pause the screen is cleared and the questions start again.
    std::string cleared = "\x1b[0;37;40m\x1b[2J\x1b[H";
    ASSERT_TRUE(installer.Await(TryAgain + cleared + "\r\nEnter the hard drive letter"))
        << Visible(installer.Screen());
    installer.Type("D");
    installer.Type("doors\\msg\r");
    installer.Type("c");
    installer.Type("bbs\r");
    ASSERT_TRUE(
        installer.Await("You want the TOVRI files in D:\\DOORS\\MSG\r\nIs this correct? YNQ "))
        << Visible(installer.Screen());
    installer.Type("Y");
    EXPECT_EQ(installer.Wait(), 0) << installer.Errors();
    EXPECT_EQ(installer.Screen(),
              Header +
                  Questions('D', "doorx\b \bs\\msg", "DOORS\\MSG", 'E', "other", "OTHER", 'N') +
                  TryAgain + cleared +
                  Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Y') +
                  ExampleAfterYes(true) + TerminalColoursBack)
        << Visible(installer.Screen());
    EXPECT_TRUE(installer.ModesRestored());
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
}

// A run-time error ends the installer too with the terminal as it was.
TEST(InstallerTerminal, ModesRestoredAfterRunTimeError) {
    Drives drives;
    drives.node.MakeDir("d/doors");
    PtyInstaller installer(drives);
    ASSERT_TRUE(installer.Await(DrivePrompt)) << Visible(installer.Screen());
    installer.Type(ExampleKeys);
    EXPECT_EQ(installer.Wait(), 3);
    EXPECT_NE(installer.Errors().find("cannot write C:\\bbs\\TOVRI.BAT: path not found"),
              std::string::npos)
        << installer.Errors();
    EXPECT_TRUE(installer.ModesRestored());
}
