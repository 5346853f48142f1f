/*
 * Starts a program on pipes, a socket or ptys, plays the remote caller and the local user towards
 * it, and collects what it writes. The constructor builds the descriptors and the environment,
 * places early input, starts the child and then gives up the child's ends. After that Pump moves
 * arriving bytes into line_, local_ and error_, and the Await calls and Wait loop over it until a
 * text, the exit or a deadline comes. Sending sets sentInput_ and restarts quiet_, from which
 * WaitsInVain decides that a wait can stop early. The telnet functions work on byte strings alone.
 */
#include "tests/harness/caller_harness.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace harness {

namespace {

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A slow caller's read: at most `size` bytes, then a millisecond's pause.
// False once the line is at its end.
bool ReadSlowly(int fd, std::string& into, std::size_t size) {
    char buf[4096];
    ssize_t n = read(fd, buf, std::min(size, sizeof buf));
    if (n > 0) {
        into.append(buf, static_cast<std::size_t>(n));
    }
    usleep(1000);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// Resetting the caller's variable to -1 makes a second call harmless, and lets the rest of the
// class read "fd >= 0" as "still open".
void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// A listening socket on a free local port.
int ListenLocal(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the zeroed address is 0, so bind picks a free one and getsockname then tells
    // which.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        throw std::runtime_error("cannot listen");
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A name for the file the Windows test host tells its port in.
std::string PortFileName() {
    // The process id keeps test processes running side by side apart, the counter several programs
    // within one process.
    static int calls = 0;
    return std::filesystem::temp_directory_path().string() + "/tovri4-test-host-" +
           std::to_string(getpid()) + "-" + std::to_string(++calls) + ".port";
}

} // namespace

std::string WinePath(const std::string& path) {
    // Made absolute first, since a drive path needs the full name: /tmp/a.port becomes
    // Z:\tmp\a.port.
    std::string p = std::filesystem::absolute(path).string();
    std::replace(p.begin(), p.end(), '/', '\\');
    return "Z:" + p;
}

// Port 0 stands for "not told yet". The wait ends with a number in the file, the end of the child
// or the deadline; without a port, or when connecting fails, it returns quietly and does not
// throw.
void Program::CallWindowsHost(const std::string& portFile, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int port = 0;
    while (port == 0 && !child_.Ended() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        if (!(in >> port)) {
            port = 0;
            // Pump is the pause between two looks, and it also keeps the child's output pipes from
            // filling meanwhile.
            Pump(20);
        }
    }
    std::filesystem::remove(portFile);
    if (port == 0) {
        return;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        lineFd_ = fd;
        SetNonBlocking(lineFd_);
    } else if (fd >= 0) {
        close(fd);
    }
}

Program::Program(const StartOptions& options)
    : lineUnread_(options.lineUnread), lineSlowRead_(options.lineSlowRead),
      localUnread_(options.localUnread) {
    int in[2], out[2], err[2], sock[2] = {-1, -1};
    // O_CLOEXEC keeps stray copies of these ends out of started programs; a leftover write end
    // would hold back the end of file on that pipe.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const LineKind kind = options.line;
    const bool stdio = kind == LineKind::StdioPty || kind == LineKind::StdioSocket;
    int tcpPort = 0;
    if (kind == LineKind::Pty || kind == LineKind::StdioPty) {
        linePty_ = std::make_unique<Pty>();
        if (options.hostCookedPty) {
            linePty_->Cook();
        }
        ptyName_ = linePty_->Name();
        // Read after Cook and before the start, so PtyModesAtStart gives what the program finds.
        ptyStartModes_ = linePty_->Modes();
        sock[0] = linePty_->Master();
    } else if (kind == LineKind::Tcp) {
        listenFd_ = ListenLocal(tcpPort);
        if (options.lineUnread || options.lineSlowRead > 0) {
            // A caller who reads nothing (or slowly) takes little: the line
            // fills soon.
            int small = 4096;
            // Set on the listening socket because an accepted socket inherits its buffer size.
            setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
    } else if (kind != LineKind::None &&
               socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    // On a Unix socket the sender's buffer limits what is under way, so the program's end gets the
    // small size, not the harness's.
    if (options.lineSlowRead > 0 && kind != LineKind::Tcp && !linePty_ && sock[1] >= 0) {
        int small = 4096; // what the program's end may have on its way
        setsockopt(sock[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    std::map<std::string, std::string> env;
    if (!options.onlyEnv) {
        env = DoorEnvironment();
    }
    if (options.line == LineKind::Fd) {
        env["FOSSIL_COM1"] = "fd:" + std::to_string(options.lineFd);
    } else if (options.line == LineKind::Telnet) {
        env["FOSSIL_COM1"] = "telnet:" + std::to_string(options.lineFd);
    } else if (kind == LineKind::Tcp) {
        env["FOSSIL_COM1"] = "tcp:127.0.0.1:" + std::to_string(tcpPort);
    } else if (kind == LineKind::Pty) {
        env["FOSSIL_COM1"] = ptyName_;
    } else if (stdio) {
        env["FOSSIL_COM1"] = "stdio";
    }
    if (options.terminal) {
        console_ = std::make_unique<Pty>();
        if (options.exactScreen) {
            termios modes = console_->Modes();
            modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
            console_->SetModes(modes);
        }
        // Taken after the ONLCR change, so a comparison with TerminalModes shows only what
        // happened later.
        terminalStart_ = console_->Modes();
        env["LC_ALL"] = "C.UTF-8";
        env["TERM"] = "xterm";
    }
    // Applied last, so a test's own values win over the line binding, LC_ALL and TERM. An empty
    // value removes a FOSSIL_COM variable, but sets any other variable to the empty string.
    for (const auto& [k, v] : options.env) {
        if (v.empty() && k.rfind("FOSSIL_COM", 0) == 0) {
            env.erase(k);
        } else {
            env[k] = v;
        }
    }
    std::string program = options.program.empty() ? TOVRI_DOOR_PATH : options.program;
    std::vector<std::string> args = options.args;
    std::string portFile;
    if (kind == LineKind::WindowsHost) {
        portFile = PortFileName();
        // A file left under this name would otherwise be read as the new host's port.
        std::filesystem::remove(portFile);
        // Wine runs the test host, and the real program with its own arguments follows after "--".
        // All paths are rewritten for drive Z:.
        args = {WinePath(options.windowsHost), "--port-file", WinePath(portFile)};
        if (!options.windowsDropFile.empty()) {
            args.insert(args.end(), {"--drop", WinePath(options.windowsDropFile)});
        }
        for (const std::string& e : options.windowsEnv) {
            args.insert(args.end(), {"--env", e});
        }
        args.insert(args.end(), {"--", WinePath(program)});
        args.insert(args.end(), options.args.begin(), options.args.end());
        program = "/usr/bin/wine";
    }
    // In a libfaketime setting " x" brings in a speed factor, as in "+0 x2". Quiet measured on the
    // real clock then says nothing about the program's waits, so WaitsInVain answers false.
    if (auto faked = env.find("FAKETIME"); faked != env.end()) {
        fakeClockRuns_ = faked->second.find(" x") != std::string::npos;
    }

    // Keys given at the start are in the pipe and the socket before the
    // program runs, whatever the scheduler does.
    if (!options.stdinBytes.empty() && options.stdinBytes.size() <= 65536 && !options.terminal) {
        stdinFd_ = in[1];
        SendLocal(options.stdinBytes);
        stdinFd_ = -1;
    }
    if (!options.lineBytes.empty() && sock[0] >= 0) {
        lineFd_ = sock[0];
        SendLine(options.lineBytes);
        lineFd_ = -1;
    }

    // The line's end in the program, its standard descriptors and its
    // controlling terminal.
    ChildSetup setup;
    setup.directory = options.directory;
    int localFile = -1;
    setup.limits = options.limits;
    int lineEnd = linePty_ ? linePty_->Slave() : sock[1];
    int console = console_ ? console_->Slave() : -1;
    if (stdio) {
        setup.fds[0] = lineEnd;
        setup.fds[1] = lineEnd;
    } else {
        setup.fds[0] = console >= 0 ? console : in[0];
        setup.fds[1] = console >= 0 ? console : out[1];
        if (!options.localFile.empty()) {
            localFile = open(options.localFile.c_str(), O_WRONLY | O_CLOEXEC);
            if (localFile < 0) {
                throw std::runtime_error("cannot open " + options.localFile);
            }
            setup.fds[1] = localFile;
        }
        // A pty line leaves sock[1] at -1: the program opens that one itself, by the name in
        // FOSSIL_COM1.
        if (sock[1] >= 0) {
            setup.fds[options.lineFd] = sock[1];
        }
    }
    // These entries can replace descriptors 0, 1 and the line set above, but 2 is assigned
    // afterwards and wins.
    for (const auto& [to, from] : options.moreFds) {
        setup.fds[to] = from;
    }
    if (stdio && options.stderrOnLine) {
        setup.fds[2] = lineEnd;
    } else {
        setup.fds[2] = console >= 0 && !options.errorsApart ? console : err[1];
    }
    if (kind == LineKind::StdioPty) {
        // The pty becomes the controlling terminal, as a host's is.
        setup.terminal = lineEnd;
    } else if (console >= 0) {
        setup.terminal = console;
    }
    child_ = StartProgram(setup, program, args, env);

    CloseFd(localFile);
    // The child has its own copies now. If the harness kept the write ends, its reads would never
    // reach the end of file after the program exits; the same goes for the program's end of the
    // socketpair.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (sock[1] >= 0) {
        close(sock[1]);
    }
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    lineFd_ = sock[0];
    if (console_) {
        // The keyboard and the screen are the terminal's.
        CloseFd(stdinFd_);
        CloseFd(stdoutFd_);
        // Borrowed from console_, which is why the destructor leaves stdoutFd_ alone when there is
        // a console.
        stdoutFd_ = console_->Master();
        if (!options.errorsApart) {
            CloseFd(stderrFd_);
        }
        if (stdio) {
            // Only standard error is the terminal's: what stderr carried is
            // the local copy.
            CloseFd(stderrFd_);
        }
    } else if (!options.localFile.empty() && !stdio) {
        CloseFd(stdoutFd_);
    } else if (stdio) {
        // No local keyboard; the local console is standard error.
        CloseFd(stdinFd_);
        CloseFd(stdoutFd_);
        // Moving the descriptor makes Pump collect standard error in local_, while error_ stays
        // empty.
        stdoutFd_ = stderrFd_;
        stderrFd_ = -1;
    }
    // WaitAsHostThatStopsAtTheEnd reads without polling first, so a blocking descriptor could
    // stall it.
    if (stdoutFd_ >= 0) {
        SetNonBlocking(stdoutFd_);
    }
    if (stderrFd_ >= 0) {
        SetNonBlocking(stderrFd_);
    }
    if (lineFd_ >= 0) {
        SetNonBlocking(lineFd_);
    }
    if (kind == LineKind::WindowsHost) {
        CallWindowsHost(portFile, 60s);
    }
    // The counterpart of the early write: with a terminal any input is typed now, without one only
    // input too long for the pipe.
    if (options.terminal ? !options.stdinBytes.empty() : options.stdinBytes.size() > 65536) {
        SendLocal(options.stdinBytes);
    }
    // Closed after the bytes are written, so the program reads all of them before it sees the end
    // of file.
    if (options.closeStdin) {
        CloseLocal();
    }
}

Program::~Program() {
    // The child goes first, so it does not run on while its line and pipes are taken away.
    // Descriptors that are a pty's master are skipped below, as the Pty objects hold them.
    child_.Kill();
    if (!linePty_) {
        CloseFd(lineFd_);
    }
    CloseFd(listenFd_);
    CloseFd(stdinFd_);
    if (!console_) {
        CloseFd(stdoutFd_);
    }
    CloseFd(stderrFd_);
}

void Program::AcceptBridge(int ms) {
    // Does nothing without a listener or once a connection is held, so callers may call it freely.
    // With ms 0 it only looks; if accepting fails, lineFd_ stays -1 and a later call tries again.
    if (listenFd_ < 0 || lineFd_ >= 0) {
        return;
    }
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
        lineFd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
}

void Program::SendLine(std::string_view bytes) {
    // Gives the program up to 100 times 50 ms, five seconds, to connect. With no line at all the
    // bytes are dropped and do not count as sent input.
    for (int i = 0; i < 100 && lineFd_ < 0 && listenFd_ >= 0; ++i) {
        AcceptBridge(50);
    }
    if (lineFd_ >= 0) {
        // Pump goes along so that the program's output can be read during a long write; otherwise
        // both sides could stall on full buffers.
        WriteAll(lineFd_, bytes, [this] { Pump(10); });
        sentInput_ = true;
        quiet_.Activity();
    }
}

void Program::SendLocal(std::string_view bytes) {
    if (console_) {
        console_->Send(bytes);
    } else if (stdinFd_ >= 0) {
        // Without this, writing to a program that has closed its standard input would kill the
        // test process. The setting holds for the whole process and is not put back.
        signal(SIGPIPE, SIG_IGN);
        WriteAll(stdinFd_, bytes);
    } else {
        return;
    }
    sentInput_ = true;
    quiet_.Activity();
}

void Program::CloseLocal() {
    // With a console, or when the line is on standard input, this descriptor is already -1 and
    // nothing happens.
    CloseFd(stdinFd_);
}

void Program::CloseLocalReader() {
    // Takes in what has arrived already, since closing the pipe throws away its unread bytes.
    Pump(0);
    CloseFd(stdoutFd_);
}

void Program::HangUp() {
    Pump(0);
    if (linePty_) {
        // The pty hangs up when its last master and our slave are gone.
        linePty_->CloseMaster();
        linePty_->CloseSlave();
        // This was the master's number, just closed through linePty_. Left in place, CloseFd would
        // close it again, and by then the number might belong to another file.
        lineFd_ = -1;
    }
    CloseFd(lineFd_);
    CloseFd(listenFd_);
}

bool Program::HangUpAfter(std::string_view needle, std::chrono::milliseconds timeout) {
    bool came = AwaitLine(needle, timeout);
    // The line is dropped on a miss too, so the program loses its caller whatever the result.
    HangUp();
    return came;
}

bool Program::PtyModesAtStart(::termios& modes) const {
    if (ptyName_.empty()) {
        return false;
    }
    modes = ptyStartModes_;
    return true;
}

bool Program::PtyModes(::termios& modes) const {
    // On Linux either end of a pty answers with the same modes, so the master serves when the
    // slave is not open.
    int fd = linePty_ ? (linePty_->Slave() >= 0 ? linePty_->Slave() : linePty_->Master()) : -1;
    return fd >= 0 && tcgetattr(fd, &modes) == 0;
}

termios Program::TerminalModes() const {
    return console_ ? console_->Modes() : termios{};
}

int Program::LocalUnread() const {
    int n = 0;
    // FIONREAD counts without taking anything out. A closed descriptor or a failed query also
    // gives 0.
    return stdoutFd_ >= 0 && ioctl(stdoutFd_, FIONREAD, &n) == 0 ? n : 0;
}

void Program::Signal(int sig) {
    child_.Signal(sig);
}

// One round of reading: polls the open descriptors once, appends what is there to their buffers
// and notes activity in quiet_. Returning false means no new bytes, not that the program has
// ended.
bool Program::Pump(int ms) {
    if (listenFd_ >= 0 && lineFd_ < 0) {
        AcceptBridge(0);
    }
    pollfd fds[3];
    std::string* into[3];
    int* which[3];
    int n = 0;
    for (auto [fd, buf] : {std::pair{&lineFd_, &line_}, std::pair{&stdoutFd_, &local_},
                           std::pair{&stderrFd_, &error_}}) {
        // A descriptor marked unread is left out of the poll, so its bytes pile up in the kernel
        // until the program's own writes feel it.
        bool unread = (fd == &lineFd_ && lineUnread_) || (fd == &stdoutFd_ && localUnread_);
        if (*fd >= 0 && !unread) {
            fds[n] = {*fd, POLLIN, 0};
            into[n] = buf;
            which[n] = fd;
            ++n;
        }
    }
    // Sleeping here keeps the callers' loops at their pace when there is nothing left to poll.
    if (n == 0) {
        if (ms > 0) {
            usleep(static_cast<useconds_t>(ms) * 1000);
        }
        return false;
    }
    if (poll(fds, static_cast<nfds_t>(n), ms) <= 0) {
        return false;
    }
    bool came = false;
    for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        std::size_t had = into[i]->size();
        bool open = which[i] == &lineFd_ && lineSlowRead_ > 0
                        ? ReadSlowly(fds[i].fd, *into[i], lineSlowRead_)
                        : ReadReady(fds[i].fd, *into[i]);
        came = came || into[i]->size() > had;
        // The line stays open after its end is seen; the flag only tells WaitsInVain that this
        // quiet has another cause.
        if (!open && which[i] == &lineFd_) {
            lineEnded_ = true;
        }
        // The program closed its output; the line and the terminal stay.
        if (!open && which[i] != &lineFd_ && !(console_ && which[i] == &stdoutFd_)) {
            CloseFd(*which[i]);
        }
    }
    if (came) {
        quiet_.Activity();
    }
    return came;
}

// Sums the input still on its way over the line, the pipe and the console. WaitsInVain only asks
// whether it is above zero.
int Program::InputUnread() const {
    int total = 0;
    auto add = [&total](int fd, unsigned long request) {
        int n = 0;
        if (fd >= 0 && ioctl(fd, request, &n) == 0 && n > 0) {
            total += n;
        }
    };
    if (linePty_) {
        add(linePty_->Slave(), FIONREAD); // what the program's side has not read
    } else {
        add(lineFd_, SIOCOUTQ); // a socket: sent, not yet taken by the peer
    }
    // On Linux FIONREAD also works on the write end of a pipe, so the harness can see what the
    // program has left there.
    add(stdinFd_, FIONREAD);
    if (console_) {
        add(console_->Slave(), FIONREAD);
    }
    return total;
}

bool Program::WaitsInVain() {
    // Each condition is another explanation for silence: nothing was asked of the program, its
    // clock runs differently, output is held up unread, the line is over, or input is still
    // waiting.
    if (!sentInput_ || fakeClockRuns_ || lineUnread_ || localUnread_ || lineEnded_ ||
        InputUnread() > 0) {
        return false;
    }
    // A program that has just ended is not waiting: its last bytes are still
    // to be read.
    return quiet_.InVain(child_.Pid()) && !child_.Ended();
}

bool Program::Await(const std::string& which, std::string_view needle,
                    std::chrono::milliseconds timeout, std::size_t from) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Searched before any reading, so a text already in the buffer is found at once, even
        // after the deadline.
        if (which.find(needle, from) != std::string::npos) {
            return true;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        if (child_.Ended()) {
            Pump(50);
            if (which.find(needle, from) != std::string::npos) {
                return true;
            }
            // With either descriptor closed, the rest is drained and the answer is final. With
            // both still open the loop goes round again, until one closes or the deadline passes.
            if (stdoutFd_ < 0 || stderrFd_ < 0) {
                while (Pump(0)) {
                    // all that is left, also for a caller who reads slowly
                }
                return which.find(needle, from) != std::string::npos;
            }
            continue;
        }
        if (WaitsInVain()) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Slices of at most 20 ms let the loop notice an exit or a vain wait soon, without
        // outlasting the deadline.
        Pump(static_cast<int>(std::min<long long>(left.count(), 20)));
    }
}

bool Program::AwaitLine(std::string_view needle, std::chrono::milliseconds timeout,
                        std::size_t from) {
    return Await(line_, needle, timeout, from);
}

bool Program::AwaitLocal(std::string_view needle, std::chrono::milliseconds timeout,
                         std::size_t from) {
    return Await(local_, needle, timeout, from);
}

int Program::Wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!child_.Ended()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            child_.Kill();
            return -1;
        }
        if (WaitsInVain()) {
            std::fprintf(stderr,
                         "harness: the program has taken all its input and waits for more, "
                         "quiet for %lld ms: given up\n",
                         static_cast<long long>(QuietInVain.count()));
            child_.Kill();
            return -1;
        }
        Pump(20);
    }
    // What the program wrote just before its end: until its pipes have
    // closed and the terminal is quiet.
    for (int i = 0; i < 50; ++i) {
        bool came = Pump(20);
        // An open pipe is worth waiting for even when quiet, because its end will show. A
        // console's master is not closed by Pump and an unread pipe is not read, so for them one
        // quiet round is enough.
        bool pipes = (stdoutFd_ >= 0 && !console_ && !localUnread_) || stderrFd_ >= 0;
        if (!came && !pipes) {
            break;
        }
    }
    while (Pump(0)) {
    }
    return child_.Code();
}

int Program::WaitAsHostThatStopsAtTheEnd(std::chrono::milliseconds every,
                                         std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Polling no descriptors is a plain sleep of one interval.
        poll(nullptr, 0, static_cast<int>(every.count()));
        // Asked before reading, so whatever was written since the previous round stays out of the
        // buffers. With 100 ms rounds, a program that writes at 130 ms and exits at 150 ms loses
        // those bytes.
        if (child_.Ended()) {
            return child_.Code();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            child_.Kill();
            return -1;
        }
        AcceptBridge(0);
        for (auto [fd, buf] : {std::pair{&stdoutFd_, &local_}, std::pair{&stderrFd_, &error_}}) {
            if (*fd >= 0 && !ReadReady(*fd, *buf)) {
                CloseFd(*fd);
            }
        }
        if (lineFd_ >= 0 && !ReadReady(lineFd_, line_) && !linePty_) {
            CloseFd(lineFd_); // the program closed its side
        }
    }
}

namespace telnet {

std::string Command(char command, char option) {
    std::string c{Iac, command};
    // Other commands ignore the option: Command(Will, Echo) is the three bytes ff fb 01, while
    // Command(Se, Echo) is just ff f0.
    if (command == Will || command == Wont || command == Do || command == Dont) {
        c += option;
    }
    return c;
}

std::string DoorOffers() {
    return Command(Will, Echo) + Command(Will, Sga) + Command(Will, Binary) + Command(Do, Binary);
}

std::string ClientAgrees() {
    // Mirrors DoorOffers in the same order: each WILL is answered by DO, and the DO by WILL.
    return Command(Do, Echo) + Command(Do, Sga) + Command(Do, Binary) + Command(Will, Binary);
}

namespace {

// Splits a raw stream into data and commands.
void Split(std::string_view raw, std::string* data, std::string* commands) {
    // Each round leaves i on the last byte of the unit it handled, so the loop's own step reaches
    // the next one. Either target may be null when the caller wants only the other.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != Iac) {
            if (data != nullptr) {
                *data += raw[i];
            }
            continue;
        }
        std::size_t start = i;
        // A lone IAC at the very end is an unfinished command and goes into neither result.
        if (i + 1 >= raw.size()) {
            break;
        }
        char c = raw[++i];
        if (c == Iac) {
            if (data != nullptr) {
                *data += Iac;
            }
            continue;
        }
        if (c == Will || c == Wont || c == Do || c == Dont) {
            ++i;
        } else if (c == Sb) {
            // Stops on the IAC before SE, and the step after the loop moves onto SE. For ff fa 18
            // ff f0, i stops at 3 and ends at 4, so five bytes are copied. Without an SE, i runs
            // past the end and substr cuts the command off at the last byte.
            while (i + 1 < raw.size() && !(raw[i] == Iac && raw[i + 1] == Se)) {
                ++i;
            }
            ++i;
        }
        if (commands != nullptr) {
            *commands += std::string(raw.substr(start, i - start + 1));
        }
    }
}

} // namespace

std::string Data(std::string_view raw) {
    std::string data;
    Split(raw, &data, nullptr);
    return data;
}

std::string Commands(std::string_view raw) {
    std::string commands;
    Split(raw, nullptr, &commands);
    return commands;
}

std::string Escape(std::string_view data) {
    std::string out;
    for (char c : data) {
        out += c;
        // Doubling makes Data undo this exactly: 41 ff becomes 41 ff ff, which Data turns back
        // into 41 ff.
        if (c == Iac) {
            out += Iac;
        }
    }
    return out;
}

} // namespace telnet

} // namespace harness
