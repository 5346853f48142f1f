#include "tests/harness/caller_harness.h"

#include "tests/harness/child_env.h"
#include "tests/harness/reap.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace harness {

namespace fs = std::filesystem;

NodeDir::NodeDir() {
    std::string tmpl = (fs::temp_directory_path() / "tovri4-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buf.data();
}

NodeDir::~NodeDir() {
    std::error_code ec;
    // Make read-only test directories removable again.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

void NodeDir::Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + (*this / name));
    }
}

std::string NodeDir::Read(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool NodeDir::Exists(std::string_view name) const {
    struct stat st {};
    return lstat((*this / name).c_str(), &st) == 0;
}

void NodeDir::MakeDir(std::string_view name) const {
    fs::create_directories(*this / name);
}

std::string NodeDir::List(std::string_view dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.empty() ? path_ : *this / dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) {
        out += n + "\n";
    }
    return out;
}

std::string Fixture(std::string_view name) {
    std::ifstream in(std::string(TOVRI_FIXTURES) + "/" + std::string(name), std::ios::binary);
    if (!in) {
        throw std::runtime_error("no fixture " + std::string(name));
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DorInfo(std::string_view bbsName, std::string_view port, std::string_view first,
                    std::string_view last, std::string_view graphics, std::string_view timeLeft,
                    std::string_view security, std::string_view baud) {
    std::string lines[] = {std::string(bbsName),
                           "SYSOP",
                           "PERSON",
                           std::string(port),
                           std::string(baud),
                           "0",
                           std::string(first),
                           std::string(last),
                           "SOMEWHERE, XX",
                           std::string(graphics),
                           std::string(security),
                           std::string(timeLeft)};
    std::string out;
    for (const auto& l : lines) {
        out += l + "\r\n";
    }
    return out;
}

namespace {

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

namespace {

// A listening socket on a free local port.
int ListenLocal(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        throw std::runtime_error("cannot listen");
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A pty pair; the master non-blocking, the slave open in `slave`.
int OpenPty(std::string& name, int& slave, bool hostCooked) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pty");
    }
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        throw std::runtime_error("cannot open " + name);
    }
    if (hostCooked) {
        termios t{};
        tcgetattr(slave, &t);
        t.c_iflag |= ICRNL | ISTRIP | IXON;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 7;
        tcsetattr(slave, TCSANOW, &t);
    }
    return master;
}

} // namespace

Program::Program(const StartOptions& options) {
    int in[2], out[2], err[2], sock[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const LineKind kind = options.line;
    const bool stdio = kind == LineKind::StdioPty || kind == LineKind::StdioSocket;
    int master = -1;
    int tcpPort = 0;
    if (kind == LineKind::Pty || kind == LineKind::StdioPty) {
        master = OpenPty(ptyName_, ptySlaveFd_, options.hostCookedPty);
    } else if (kind == LineKind::Tcp) {
        listenFd_ = ListenLocal(tcpPort);
    } else if (kind != LineKind::None &&
               socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    if (master >= 0) {
        sock[0] = master;
        termios t{};
        tcgetattr(ptySlaveFd_, &t);
        ptyStartModes_.assign(reinterpret_cast<const char*>(&t), sizeof t);
    }
    std::map<std::string, std::string> env = DoorEnvironment();
    if (options.line == LineKind::Fd) {
        env["FOSSIL_COM1"] = "fd:3";
    } else if (options.line == LineKind::Telnet) {
        env["FOSSIL_COM1"] = "telnet:3";
    } else if (kind == LineKind::Tcp) {
        env["FOSSIL_COM1"] = "tcp:127.0.0.1:" + std::to_string(tcpPort);
    } else if (kind == LineKind::Pty) {
        env["FOSSIL_COM1"] = ptyName_;
    } else if (stdio) {
        env["FOSSIL_COM1"] = "stdio";
    }
    for (const auto& [k, v] : options.env) {
        if (v.empty() && k.rfind("FOSSIL_COM", 0) == 0) {
            env.erase(k);
        } else {
            env[k] = v;
        }
    }
    EnvBlock envp(env);
    std::string program = options.program.empty() ? TOVRI_DOOR_PATH : options.program;

    // Keys given at the start are in the pipe and the socket before the
    // program runs, whatever the scheduler does.
    if (!options.stdinBytes.empty() && options.stdinBytes.size() <= 65536) {
        stdinFd_ = in[1];
        SendLocal(options.stdinBytes);
        stdinFd_ = -1;
    }
    if (!options.lineBytes.empty() && sock[0] >= 0) {
        lineFd_ = sock[0];
        SendLine(options.lineBytes);
        lineFd_ = -1;
    }

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        int lineEnd = kind == LineKind::StdioPty ? ptySlaveFd_ : sock[1];
        if (kind == LineKind::StdioPty) {
            // The pty becomes the controlling terminal, as a host's is.
            setsid();
            ioctl(ptySlaveFd_, TIOCSCTTY, 0);
        }
        if (stdio) {
            dup2(lineEnd, 0);
            dup2(lineEnd, 1);
        } else {
            dup2(in[0], 0);
            dup2(out[1], 1);
        }
        dup2(stdio && options.stderrOnLine ? lineEnd : err[1], 2);
        if (sock[1] >= 0 && !stdio) {
            dup2(sock[1], 3);
        }
        ExecIn(options.directory, program, envp);
    }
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
    if (stdio) {
        // No local keyboard; the local console is standard error.
        CloseFd(stdinFd_);
        CloseFd(stdoutFd_);
        stdoutFd_ = stderrFd_;
        stderrFd_ = -1;
    }
    SetNonBlocking(stdoutFd_);
    SetNonBlocking(stderrFd_);
    if (lineFd_ >= 0) {
        SetNonBlocking(lineFd_);
    }
    if (options.stdinBytes.size() > 65536) {
        SendLocal(options.stdinBytes);
    }
    if (options.closeStdin) {
        CloseLocal();
    }
}

Program::~Program() {
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    CloseFd(lineFd_);
    CloseFd(listenFd_);
    CloseFd(ptySlaveFd_);
    CloseFd(stdinFd_);
    CloseFd(stdoutFd_);
    CloseFd(stderrFd_);
}

void Program::AcceptBridge(int ms) {
    if (listenFd_ < 0 || lineFd_ >= 0) {
        return;
    }
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
        lineFd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
}

void Program::SendLine(std::string_view bytes) {
    for (int i = 0; i < 100 && lineFd_ < 0 && listenFd_ >= 0; ++i) {
        AcceptBridge(50);
    }
    while (lineFd_ >= 0 && !bytes.empty()) {
        ssize_t n = ptyName_.empty() ? send(lineFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                     : write(lineFd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EAGAIN) {
                Pump(10);
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void Program::SendLocal(std::string_view bytes) {
    signal(SIGPIPE, SIG_IGN);
    while (stdinFd_ >= 0 && !bytes.empty()) {
        ssize_t n = write(stdinFd_, bytes.data(), bytes.size());
        if (n < 0) {
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void Program::CloseLocal() {
    CloseFd(stdinFd_);
}

void Program::HangUp() {
    Pump(0);
    CloseFd(lineFd_);
    CloseFd(listenFd_);
    // The pty hangs up when its last master and our slave are gone.
    CloseFd(ptySlaveFd_);
}

bool Program::HangUpAfter(std::string_view needle, std::chrono::milliseconds timeout) {
    bool came = AwaitLine(needle, timeout);
    HangUp();
    return came;
}

bool Program::PtyModesAtStart(::termios& modes) const {
    if (ptyStartModes_.size() != sizeof modes) {
        return false;
    }
    std::memcpy(&modes, ptyStartModes_.data(), sizeof modes);
    return true;
}

bool Program::PtyModes(::termios& modes) const {
    int fd = ptySlaveFd_ >= 0 ? ptySlaveFd_ : lineFd_;
    return !ptyName_.empty() && fd >= 0 && tcgetattr(fd, &modes) == 0;
}

void Program::Signal(int sig) {
    if (!exited_) {
        kill(pid_, sig);
    }
}

void Program::Pump(int ms) {
    if (listenFd_ >= 0 && lineFd_ < 0) {
        AcceptBridge(0);
    }
    pollfd fds[3];
    std::string* into[3];
    int* which[3];
    int n = 0;
    for (auto [fd, buf] : {std::pair{&lineFd_, &line_}, std::pair{&stdoutFd_, &local_},
                           std::pair{&stderrFd_, &error_}}) {
        if (*fd >= 0) {
            fds[n] = {*fd, POLLIN, 0};
            into[n] = buf;
            which[n] = fd;
            ++n;
        }
    }
    if (n == 0) {
        if (ms > 0) {
            usleep(static_cast<useconds_t>(ms) * 1000);
        }
        return;
    }
    if (poll(fds, static_cast<nfds_t>(n), ms) <= 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        char buf[4096];
        for (;;) {
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                into[i]->append(buf, static_cast<size_t>(got));
                continue;
            }
            if (got == 0 && which[i] != &lineFd_) {
                CloseFd(*which[i]); // the program closed its output
            }
            break;
        }
    }
}

bool Program::Await(const std::string& which, std::string_view needle,
                    std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (which.find(needle) != std::string::npos) {
            return true;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        if (!exited_) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                exited_ = true;
                status_ = st;
            }
        }
        if (exited_) {
            Pump(50);
            if (which.find(needle) != std::string::npos) {
                return true;
            }
            if (stdoutFd_ < 0 || stderrFd_ < 0) {
                Pump(0);
                return which.find(needle) != std::string::npos;
            }
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        Pump(static_cast<int>(std::min<long long>(left.count(), 20)));
    }
}

bool Program::AwaitLine(std::string_view needle, std::chrono::milliseconds timeout) {
    return Await(line_, needle, timeout);
}

bool Program::AwaitLocal(std::string_view needle, std::chrono::milliseconds timeout) {
    return Await(local_, needle, timeout);
}

int Program::Wait(std::chrono::milliseconds timeout) {
    if (!exited_) {
        exited_ = true;
        if (!ReapBy(pid_, status_, std::chrono::steady_clock::now() + timeout,
                    [this] { Pump(20); })) {
            return -1;
        }
    }
    // Collect what is left in the pipes and the socket.
    for (int i = 0; i < 50 && (stdoutFd_ >= 0 || stderrFd_ >= 0); ++i) {
        Pump(20);
    }
    Pump(0);
    return ExitCodeOf(status_);
}

std::string Visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n\n"; break;
        case 27: out += "\\e"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32 || c >= 127) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

namespace telnet {

std::string Command(char command, char option) {
    std::string c{Iac, command};
    if (command == Will || command == Wont || command == Do || command == Dont) {
        c += option;
    }
    return c;
}

std::string DoorOffers() {
    return Command(Will, Echo) + Command(Will, Sga) + Command(Will, Binary) + Command(Do, Binary);
}

std::string ClientAgrees() {
    return Command(Do, Echo) + Command(Do, Sga) + Command(Do, Binary) + Command(Will, Binary);
}

namespace {

// Splits a raw stream into data and commands.
void Split(std::string_view raw, std::string* data, std::string* commands) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != Iac) {
            if (data != nullptr) {
                *data += raw[i];
            }
            continue;
        }
        std::size_t start = i;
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
        if (c == Iac) {
            out += Iac;
        }
    }
    return out;
}

} // namespace telnet

} // namespace harness
