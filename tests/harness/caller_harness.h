// The caller harness: runs the real programs the way a host runs them. It
// starts the program in its node directory (node.h) with its line bound to
// one end of a socketpair, a pty, a socket (or nothing), plays the caller on
// the other end and the sysop on standard input or at a terminal, and
// captures every byte and the exit code.
#pragma once

#include "tests/harness/bytes_shown.h"
#include "tests/harness/child.h"
#include "tests/harness/node.h"
#include "tests/harness/pty.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

namespace harness {

using namespace std::chrono_literals;

enum class LineKind {
    None,   // FOSSIL_COM1 left unset: a port with nothing attached
    Fd,     // FOSSIL_COM1=fd:3, a socketpair
    Telnet, // FOSSIL_COM1=telnet:3, a socketpair (the harness speaks raw bytes)
    Tcp,    // FOSSIL_COM1=tcp:127.0.0.1:P, the harness listening as the bridge
    Pty,    // FOSSIL_COM1=/dev/pts/N, the harness holding the master
    // FOSSIL_COM1=stdio with the caller on standard input and output: a pty
    // that is the program's controlling terminal (closing it sends SIGHUP),
    // or one socket. The local console is then standard error, which
    // LocalBytes() gives.
    StdioPty,
    StdioSocket,
    // A Windows program under wine, handed the caller's socket by the
    // Windows test host (tests/windows/test_host.cpp), which the harness
    // starts and connects to as the caller; see StartOptions::windowsHost.
    WindowsHost,
};

struct StartOptions {
    std::string program;           // default: the door
    std::vector<std::string> args; // after the program's name
    std::string directory;         // the current directory of the program
    LineKind line = LineKind::None;
    // Fd and Telnet kinds: the line's descriptor in the program (which the
    // binding names).
    int lineFd = 3;
    // Further descriptors the program inherits: its number -> the test's.
    std::map<int, int> moreFds;
    std::map<std::string, std::string> env; // added to (or replacing) the environment
    // `env` and the line's binding are the whole environment, as a host
    // that gives its doors an environment of their own starts them.
    bool onlyEnv = false;
    std::string stdinBytes;  // written to standard input at start
    bool closeStdin = false; // close standard input after stdinBytes
    // Sent on the line before the program starts, so that they are waiting
    // when it first looks (stdinBytes are in place by then too).
    std::string lineBytes;
    // Pty kinds: the modes a host leaves the pty in (cooked: line editing,
    // echo, CR to LF, the eighth bit stripped, LF to CR LF, odd VMIN/VTIME),
    // else the kernel's defaults.
    bool hostCookedPty = true;
    // Stdio kinds: standard error is the line too, as when a host gives the
    // door one pty for all three (the local console then goes nowhere).
    bool stderrOnLine = false;
    // The sysop's console on a pty that is the program's controlling
    // terminal: the standard descriptors the line leaves (TERM=xterm and
    // LC_ALL=C.UTF-8 unless `env` says otherwise). LocalBytes() is then what
    // the terminal received, and SendLocal types at it.
    bool terminal = false;
    // With `terminal`: standard error a pipe of its own (ErrorBytes()).
    bool errorsApart = false;
    // With `terminal`: no LF to CR LF on the terminal's output, so that the
    // screen holds the bytes exactly as the program wrote them.
    bool exactScreen = false;
    // The caller never reads the line (the harness still sends on it).
    bool lineUnread = false;
    // The caller reads the line this many bytes at a time, a millisecond
    // apart, as a slow modem takes it, and the line holds little (0: as
    // fast as it comes).
    std::size_t lineSlowRead = 0;
    // Standard output a pipe that nobody reads, as a host that captures the
    // local copy and never looks at it.
    bool localUnread = false;
    // Standard output this file, opened for writing (such as /dev/full,
    // where every write fails); LocalBytes() then stays empty.
    std::string localFile;
    // Resource limits the host sets (see ChildSetup::limits).
    std::map<int, std::uint64_t> limits;
    // WindowsHost kind: the test host's program, started with wine; it
    // starts `program` (a Windows program) with `args`, sets the variables
    // of `windowsEnv` ("FOSSIL_COM1=handle:{handle}": {handle} is the socket's
    // handle) and writes the handle into `windowsDropFile` (DOOR32.SYS),
    // when set. Paths are this machine's; wine sees them on drive Z:.
    std::string windowsHost;
    std::vector<std::string> windowsEnv;
    std::string windowsDropFile;
};

// A path of this machine as a program under wine names it (drive Z:).
std::string WinePath(const std::string& path);

class Program {
  public:
    explicit Program(const StartOptions& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The caller types on the line.
    void SendLine(std::string_view bytes);
    // The sysop types on the local keyboard.
    void SendLocal(std::string_view bytes);
    void CloseLocal();
    // The host stops reading standard output: its end of the pipe closes,
    // and the program's next write there fails.
    void CloseLocalReader();
    // The caller hangs up: the harness closes its end of the line.
    void HangUp();
    void Signal(int sig);
    // The caller hangs up once `needle` has arrived on the line; false when
    // it never came.
    bool HangUpAfter(std::string_view needle, std::chrono::milliseconds timeout = 20s);
    // Pty kinds: the pty's modes now, as the program or the host left them.
    bool PtyModes(::termios& modes) const;
    // Pty kinds: the modes the harness gave the pty before the program ran.
    bool PtyModesAtStart(::termios& modes) const;
    // Pty kinds: the path of the slave.
    const std::string& PtyName() const { return ptyName_; }
    // With `terminal`: the terminal's modes now, and before the program ran.
    termios TerminalModes() const;
    const termios& TerminalModesAtStart() const { return terminalStart_; }

    // Reads until `needle` has arrived on the line (or the local output)
    // at or after offset `from` of its bytes; false on time-out or exit,
    // and as soon as the program waits for input in vain (below).
    bool AwaitLine(std::string_view needle, std::chrono::milliseconds timeout = 20s,
                   std::size_t from = 0);
    bool AwaitLocal(std::string_view needle, std::chrono::milliseconds timeout = 20s,
                    std::size_t from = 0);

    // Waits for the program to end and returns its exit code (-1 on time-out
    // or when it waits for input in vain, after which it is killed; 128 + n
    // for a signal).
    int Wait(std::chrono::milliseconds timeout = 30s);
    // The same, as a host that copies the line only while the program runs:
    // it looks every `every`, reads the line only when the program is still
    // there, never after, and closes its end of a socket once the program
    // has closed its side.
    int WaitAsHostThatStopsAtTheEnd(std::chrono::milliseconds every = 100ms,
                                    std::chrono::milliseconds timeout = 30s);

    // With `localUnread`: the bytes standard output holds unread.
    int LocalUnread() const;

    const std::string& LineBytes() const { return line_; }
    const std::string& LocalBytes() const { return local_; }
    const std::string& ErrorBytes() const { return error_; }
    int Pid() const { return child_.Pid(); }
    // Whether it has ended, looked at without waiting (nor killing it).
    bool Ended() { return child_.Ended(); }

    // A program that has been sent input, has taken all of it, sleeps (every
    // process of it, none waiting its turn at a file lock) and has been this
    // long without a byte on the line, the local output or standard error,
    // nor a wait at a lock, while the harness reads all of them,
    // waits for input that will not come: a wait for bytes gives up then,
    // instead of at its deadline, so that a fault that leaves the door at a
    // prompt fails in seconds. The door's own quiet waits are shorter (a
    // delay is a second at most); a program on a running fake clock has
    // waits that end on that clock, and the rule is off for it.
    static constexpr std::chrono::milliseconds QuietInVain = harness::QuietInVain;
    // Whether the program waits for input in vain now, for a wait of the
    // test's own.
    bool WaitsInVain();

  private:
    // Moves whatever has arrived into the buffers; waits at most `ms`.
    // Whether anything came.
    bool Pump(int ms);
    // Bytes sent to the program that it has not read yet.
    int InputUnread() const;
    bool Await(const std::string& which, std::string_view needle, std::chrono::milliseconds timeout,
               std::size_t from);

    // Tcp: takes the door's connection when it has come.
    void AcceptBridge(int ms);
    // WindowsHost: connects to the port the test host tells in `portFile`
    // once it listens (while it runs, at most `timeout`).
    void CallWindowsHost(const std::string& portFile, std::chrono::milliseconds timeout);

    Child child_;
    int lineFd_ = -1; // the caller's end: a socket, or the master of linePty_
    int listenFd_ = -1;
    std::unique_ptr<Pty> linePty_;
    std::string ptyName_;
    termios ptyStartModes_{};
    std::unique_ptr<Pty> console_;
    termios terminalStart_{};
    int stdinFd_ = -1;
    int stdoutFd_ = -1; // the local copy: a pipe, standard error's, or the console's master
    int stderrFd_ = -1;
    std::string line_;
    std::string local_;
    std::string error_;
    bool lineUnread_ = false;
    std::size_t lineSlowRead_ = 0;
    bool localUnread_ = false;
    bool sentInput_ = false;
    bool lineEnded_ = false; // the program closed its side of the line
    bool fakeClockRuns_ = false;
    QuietWatch quiet_; // the last activity, for WaitsInVain
};

// Telnet, as a client sees it.
namespace telnet {
constexpr char Iac = '\xff';
constexpr char Will = '\xfb', Wont = '\xfc', Do = '\xfd', Dont = '\xfe';
constexpr char Sb = '\xfa', Se = '\xf0';
constexpr char Binary = 0, Echo = 1, Sga = 3;
// IAC with a command and (for WILL/WONT/DO/DONT) an option.
std::string Command(char command, char option);
// What the door offers when it starts: WILL ECHO, WILL SGA, WILL BINARY, DO BINARY.
std::string DoorOffers();
// A client's agreeing answers to those offers.
std::string ClientAgrees();
// The data in a raw stream: commands and negotiation taken out, IAC IAC as
// one 255.
std::string Data(std::string_view raw);
// The commands in a raw stream, each whole, in order.
std::string Commands(std::string_view raw);
// A data text as a client sends it: 255 doubled.
std::string Escape(std::string_view data);
} // namespace telnet

} // namespace harness
