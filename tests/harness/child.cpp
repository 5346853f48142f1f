#include "tests/harness/child.h"

#include "host/base/exit_chain.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace harness {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        if (auto eq = kv.find('='); eq != std::string::npos) {
            env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
    }
    return env;
}

std::map<std::string, std::string> DoorEnvironment() {
    std::map<std::string, std::string> env = Environment();
    // rfind from position 0 can match only at the start, so every name with either prefix goes,
    // while OUTBUFF must match whole.
    std::erase_if(env, [](const auto& kv) {
        return kv.first.rfind("FOSSIL_", 0) == 0 || kv.first.rfind("DOS_DRIVE_", 0) == 0 ||
               kv.first == "OUTBUFF";
    });
    return env;
}

std::map<int, char> ProcessTree(int root) {
    std::map<int, std::pair<int, char>> all; // pid -> parent, state
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue; // gone meanwhile
        }
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 1));
        char state = '?';
        int parent = 0;
        rest >> state >> parent;
        all[std::stoi(name)] = {parent, state};
    }
    std::map<int, char> tree;
    if (auto it = all.find(root); it != all.end()) {
        tree[root] = it->second.second;
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ps] : all) {
            if (tree.count(pid) == 0 && tree.count(ps.first) != 0) {
                tree[pid] = ps.second;
                grew = true;
            }
        }
    }
    return tree;
}

char ThreadState(int tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

long CpuTimeMs(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
        return -1;
    }
    // After the name: the state, then fields 4 to 13, then utime and stime.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 13 && rest >> field; ++i) {
    }
    long user = 0, system = 0;
    if (!(rest >> user >> system)) {
        return -1;
    }
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

bool AllAsleep(int root) {
    std::map<int, char> tree = ProcessTree(root);
    for (const auto& [pid, state] : tree) {
        if (state != 'S' && state != 'Z') {
            return false;
        }
    }
    return !tree.empty();
}

namespace {

// A process as the quiet rule sees it: its state letter and how often it
// has left the processor so far, read together.
struct ProcessLook {
    char state = 'X'; // X: gone meanwhile
    long switches = 0;
    bool operator==(const ProcessLook&) const = default;
};

std::map<int, ProcessLook> LookAt(int root) {
    std::map<int, ProcessLook> look;
    for (const auto& [pid, ignored] : ProcessTree(root)) {
        ProcessLook& p = look[pid];
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            std::istringstream fields(line);
            std::string name;
            fields >> name;
            long n = 0;
            if (name == "State:") {
                fields >> p.state;
            } else if ((name == "voluntary_ctxt_switches:" ||
                        name == "nonvoluntary_ctxt_switches:") &&
                       fields >> n) {
                p.switches += n;
            }
        }
    }
    return look;
}

bool AllAsleep(const std::map<int, ProcessLook>& look) {
    for (const auto& [pid, p] : look) {
        if (p.state != 'S' && p.state != 'Z') {
            return false;
        }
    }
    return !look.empty();
}

// The processes the kernel lists as waiting for a lock another holds: in
// /proc/locks a waiter's line is "N: -> FLOCK  ADVISORY  WRITE pid dev:inode
// start end", below the lock it waits for. It is the kernel's own list, the
// same on every machine and under qemu-user (whose process asks the host's
// kernel for the guest's locks), where a process's system call number would
// be the host's. An OFD lock belongs to no process: its waiter's pid is -1.
std::set<int> LockWaiters(bool& pidless) {
    std::set<int> waiters;
    pidless = false;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, arrow, kind, mode, access;
        int pid = 0;
        if (fields >> id >> arrow >> kind >> mode >> access >> pid && arrow == "->") {
            if (pid > 0) {
                waiters.insert(pid);
            } else {
                pidless = true;
            }
        }
    }
    return waiters;
}

// Whether the kernel routine `pid` sleeps in (its wchan) is a file lock's
// wait, for the OFD waiters that /proc/locks names no process for.
bool SleepsInALockWait(int pid) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string routine;
    std::getline(wchan, routine);
    static const char* const waits[] = {"fcntl_setlk", "do_lock_file_wait", "posix_lock_inode_wait",
                                        "locks_lock_inode_wait"};
    return std::find(std::begin(waits), std::end(waits), routine) != std::end(waits);
}

bool WaitsAtALock(const std::map<int, ProcessLook>& look) {
    bool pidless = false;
    std::set<int> waiters = LockWaiters(pidless);
    for (const auto& [pid, p] : look) {
        if (p.state == 'S' && (waiters.count(pid) != 0 || (pidless && SleepsInALockWait(pid)))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool QuietWatch::InVain(int pid) {
    if (std::chrono::steady_clock::now() - last_ < QuietInVain) {
        return false;
    }
    std::map<int, ProcessLook> first = LookAt(pid);
    if (!AllAsleep(first)) {
        return false;
    }
    if (WaitsAtALock(first)) {
        Activity();
        return false;
    }
    // The processes are read one after another: a child that ended and was
    // reaped meanwhile is missing beside a parent read asleep in its wait.
    // That parent has woken since, and a second look sees it.
    return LookAt(pid) == first;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // Death by SIGKILL (9) gives 137; a status that is neither an exit nor a death by signal gives
    // -1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

Child::Child(Child&& other) noexcept {
    *this = std::move(other);
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        Kill();
        pid_ = std::exchange(other.pid_, -1);
        group_ = other.group_;
        ended_ = other.ended_;
        status_ = other.status_;
        usage_ = other.usage_;
    }
    return *this;
}

Child::~Child() {
    Kill();
}

bool Child::Ended() {
    int st = 0;
    if (!ended_ && pid_ > 0 && wait4(pid_, &st, WNOHANG, &usage_) == pid_) {
        ended_ = true;
        status_ = st;
    }
    return ended_;
}

int Child::Wait(std::chrono::steady_clock::time_point deadline, const std::function<void()>& pump,
                const std::function<bool()>& inVain) {
    while (!Ended()) {
        if (std::chrono::steady_clock::now() >= deadline || (inVain && inVain() && !Ended())) {
            Kill();
            return -1;
        }
        if (pump) {
            pump();
        } else {
            usleep(10000);
        }
    }
    return Code();
}

void Child::Signal(int sig) {
    if (pid_ > 0 && !ended_) {
        kill(group_ ? -pid_ : pid_, sig);
    }
}

void Child::SignalLeader(int sig) {
    if (pid_ > 0 && !ended_) {
        kill(pid_, sig);
    }
}

void Child::Kill() {
    if (pid_ > 0 && !ended_) {
        kill(group_ ? -pid_ : pid_, SIGKILL);
        wait4(pid_, &status_, 0, &usage_);
        ended_ = true;
    }
}

namespace {

// What the child does with its descriptors, worked out before the fork so
// that the child allocates nothing.
struct Plan {
    const ChildSetup& setup;
    std::vector<std::pair<int, int>> fds; // its number, the test's descriptor
    int above = 100;                      // sources move above every target first
    int null = -1;

    explicit Plan(const ChildSetup& s) : setup(s), fds(s.fds.begin(), s.fds.end()) {
        for (const auto& [to, from] : fds) {
            above = std::max(above, to + 1);
        }
        if (s.nullStdio) {
            null = open("/dev/null", O_RDWR | O_CLOEXEC);
        }
    }
    ~Plan() {
        if (null >= 0) {
            close(null);
        }
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // In the child.
    void Apply() {
        if (setup.ownGroup) {
            setpgid(0, 0);
        }
        if (setup.newSession || setup.terminal >= 0) {
            setsid();
        }
        if (setup.terminal >= 0) {
            ioctl(setup.terminal, TIOCSCTTY, 0);
        }
        // Out of the way of the numbers the child is to get.
        for (auto& [to, from] : fds) {
            from = fcntl(from, F_DUPFD_CLOEXEC, above);
        }
        for (int std = 0; std < 3 && null >= 0; ++std) {
            if (!setup.fds.contains(std)) {
                dup2(null, std);
            }
        }
        for (const auto& [to, from] : fds) {
            dup2(from, to);
        }
        if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) {
            _exit(126);
        }
        for (const auto& [resource, value] : setup.limits) {
            const rlimit limit{value, value};
            if (setrlimit(static_cast<__rlimit_resource_t>(resource), &limit) != 0) {
                _exit(125);
            }
        }
    }
};

int Fork(Plan& plan, const std::function<void()>& inChild) {
    int pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        plan.Apply();
        inChild();
        _exit(Returned);
    }
    // Parent and child both set the group, because either may run first and a signal to -pid needs
    // the group to exist.
    if (plan.setup.ownGroup) {
        setpgid(pid, pid);
    }
    return pid;
}

} // namespace

Child StartBody(const ChildSetup& setup, const std::function<void()>& body) {
    Plan plan(setup);
    return Child(Fork(plan, body), setup.ownGroup);
}

Child StartProgram(const ChildSetup& setup, const std::string& asked,
                   const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) {
    // The statically linked door takes no preloaded library (the fake clock).
    const std::string program = asked == TOVRI_DOOR_PATH && env.count("LD_PRELOAD") != 0
                                    ? TOVRI_PRELOADABLE_DOOR_PATH
                                    : asked;
    // argv and envp point into these strings, so each vector is filled before the first pointer is
    // taken; growing it later could move the strings.
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) {
        envStrings.push_back(k + "=" + v);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    Plan plan(setup);
    return Child(Fork(plan,
                      [&] {
                          signal(SIGPIPE, SIG_DFL);
                          execve(program.c_str(), argv.data(), envp.data());
                          _exit(127);
                      }),
                 setup.ownGroup);
}

ChildRun RunInChild(const std::function<void()>& body, const std::string& dir,
                    std::string_view keys) {
    ChildRun run;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return run;
    }
    // The pipe blocks and its reader hasn't started yet, so keys has to fit in the pipe's buffer.
    bool typed = WriteAll(in[1], keys);
    // Closed before the fork, so that the child holds no write end and its input ends after keys.
    close(in[1]);
    if (!typed) {
        return run;
    }
    ChildSetup setup;
    setup.directory = dir;
    setup.fds = {{0, in[0]}, {1, out[1]}, {2, err[1]}};
    Child child = StartBody(setup, [&] {
        signal(SIGPIPE, SIG_IGN);
        body();
        host::FinishHost(); // what the piece handed over written, as at an end
    });
    // A read reports the end only when no write end is left, so the parent's copies must go or the
    // loop below would run to the deadline.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    for (pollfd& f : fds) {
        // ReadReady reads until nothing is left, which on a blocking pipe would hang once the pipe
        // was empty.
        fcntl(f.fd, F_SETFL, fcntl(f.fd, F_GETFL) | O_NONBLOCK);
    }
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !ReadReady(fds[i].fd, *into[i])) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds) {
        if (f.fd >= 0) {
            close(f.fd);
        }
    }
    // On a time-out or a failed poll the code stays -1, but the output read so far is kept.
    if (open > 0) {
        child.Kill();
        return run;
    }
    run.code = child.Wait(deadline);
    return run;
}

bool WriteAll(int fd, std::string_view bytes, const std::function<void()>& wait) {
    while (!bytes.empty()) {
        // A socket whose peer has gone gives an error, not SIGPIPE.
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // send works on sockets alone; a pipe or terminal gives ENOTSOCK and takes write instead.
        if (n < 0 && errno == ENOTSOCK) {
            n = write(fd, bytes.data(), bytes.size());
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (wait) {
                wait();
            }
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadReady(int fd, std::string& into) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        // A read of 0 is the end and gives false; an interrupted read counts as still open, so the
        // caller can try again.
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

} // namespace harness
