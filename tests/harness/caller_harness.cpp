#include "tests/harness/caller_harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

Program::Program(const StartOptions& options) {
    int in[2], out[2], err[2], sock[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.line != LineKind::None &&
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) {
            env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
    }
    for (const char* v : {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4", "OUTBUFF"}) {
        env.erase(v);
    }
    if (options.line == LineKind::Fd) {
        env["FOSSIL_COM1"] = "fd:3";
    } else if (options.line == LineKind::Telnet) {
        env["FOSSIL_COM1"] = "telnet:3";
    }
    for (const auto& [k, v] : options.env) {
        if (v.empty() && k.rfind("FOSSIL_COM", 0) == 0) {
            env.erase(k);
        } else {
            env[k] = v;
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) {
        envStrings.push_back(k + "=" + v);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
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
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (sock[1] >= 0) {
            dup2(sock[1], 3);
        }
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
            _exit(126);
        }
        signal(SIGPIPE, SIG_DFL);
        char* argv[] = {program.data(), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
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
    CloseFd(stdinFd_);
    CloseFd(stdoutFd_);
    CloseFd(stderrFd_);
}

void Program::SendLine(std::string_view bytes) {
    while (lineFd_ >= 0 && !bytes.empty()) {
        ssize_t n = send(lineFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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
}

void Program::Signal(int sig) {
    if (!exited_) {
        kill(pid_, sig);
    }
}

void Program::Pump(int ms) {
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
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            exited_ = true;
            status_ = st;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            return -1;
        }
        Pump(20);
    }
    // Collect what is left in the pipes and the socket.
    for (int i = 0; i < 50 && (stdoutFd_ >= 0 || stderrFd_ >= 0); ++i) {
        Pump(20);
    }
    Pump(0);
    if (WIFEXITED(status_)) {
        return WEXITSTATUS(status_);
    }
    if (WIFSIGNALED(status_)) {
        return 128 + WTERMSIG(status_);
    }
    return -1;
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

} // namespace harness
