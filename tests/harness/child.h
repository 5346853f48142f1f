// The one way the tests start a process. The child's descriptors, session
// and directory are set up the way a host sets them up, then it runs a
// program, or a piece of this test program; the test's handle waits for it
// by a deadline and kills it when the handle goes while it still runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace harness {

// This process's environment, name to value.
std::map<std::string, std::string> Environment();

// The environment for the programs under test: this process's, with no line
// bound and no caller's character set (FOSSIL_COM1..4 and FOSSIL_CHARSET
// gone), no drive mapped (DOS_DRIVE_x gone) and no OUTBUFF, so that what the
// test runs under never leaks into the run.
std::map<std::string, std::string> DoorEnvironment();

struct ChildSetup {
    // Its current directory ("": the test's); it ends with 126 when it
    // cannot go there.
    std::string directory;
    // Its descriptors: its number -> the test's descriptor it gets. The
    // test's other descriptors should be close-on-exec.
    std::map<int, int> fds;
    // Standard descriptors not in `fds` are /dev/null (otherwise the test's).
    bool nullStdio = false;
    // A session of its own.
    bool newSession = false;
    // A session of its own with this descriptor of the test as its
    // controlling terminal.
    int terminal = -1;
    // A process group of its own: signals and the kill reach the whole group.
    bool ownGroup = false;
    // Resource limits a host sets for it (RLIMIT_FSIZE, RLIMIT_NOFILE, ...
    // -> soft and hard limit both); it ends with 125 when one cannot be set.
    std::map<int, std::uint64_t> limits;
};

// The processes of `root`: it and all that descend from it, with the state
// letter each has now (R running, S asleep, D in the disk, Z a zombie ...).
std::map<int, char> ProcessTree(int root);
// Whether `root` is there and every process of it sleeps (or has ended
// unreaped): none runs, none is in the disk.
bool AllAsleep(int root);

// The state letter of this process's thread `tid` (as in ProcessTree).
char ThreadState(int tid);
// The CPU time process `pid` has spent so far, user and system, in
// milliseconds (at the kernel's tick); -1 when it is not there.
long CpuTimeMs(int pid);

// The rule for a wait of the test's own: a child that has had from the
// test all it will get (its input, a signal), has been quiet since (nothing
// written that the test reads) and sleeps, every process of it, for this
// long, waits for something that will not come, and the wait gives up then
// rather than at its deadline. The programs' own quiet waits are shorter.
// A wait for a file lock that another holds (flock, fcntl's F_SETLKW or
// F_OFD_SETLKW) is no quiet time: calls at once wait their turn at the run
// directory's lock for another process, however slow, and the quiet time
// starts again after it.
constexpr std::chrono::milliseconds QuietInVain{3000};

// Keeps the time of the last activity (the test's or the child's) for that
// rule.
class QuietWatch {
  public:
    void Activity() { last_ = std::chrono::steady_clock::now(); }
    // Quiet for QuietInVain since the last activity, and every process of
    // `pid` asleep, none at a lock (which counts as activity) and none woken
    // while the harness looked.
    bool InVain(int pid);

  private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The exit code of a wait status: its code, 128 + n for signal n.
int ExitCodeOf(int status);

class Child {
  public:
    Child() = default;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();

    int Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    // Whether it has ended, looked at without waiting.
    bool Ended();
    // Waits until it ends, calling pump() between looks (or sleeping a
    // moment); at the deadline, or as soon as inVain() says it waits for
    // something that will not come, it is killed. Its exit code, or -1 when
    // it had to be killed.
    int Wait(std::chrono::steady_clock::time_point deadline, const std::function<void()>& pump = {},
             const std::function<bool()>& inVain = {});
    int Wait(std::chrono::milliseconds timeout, const std::function<void()>& pump = {},
             const std::function<bool()>& inVain = {}) {
        return Wait(std::chrono::steady_clock::now() + timeout, pump, inVain);
    }
    // The exit code once it has ended.
    int Code() const { return ExitCodeOf(status_); }
    // What it used of the system (its CPU time, its peak resident memory),
    // once it has ended.
    const rusage& Usage() const { return usage_; }
    void Signal(int sig);
    // The child alone, even when it leads a group of its own.
    void SignalLeader(int sig);
    // SIGKILL, then reaped.
    void Kill();

  private:
    friend Child StartBody(const ChildSetup& setup, const std::function<void()>& body);
    friend Child StartProgram(const ChildSetup& setup, const std::string& program,
                              const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env);
    Child(int pid, bool group) : pid_(pid), group_(group) {}

    int pid_ = -1;
    bool group_ = false;
    bool ended_ = false;
    int status_ = 0;
    rusage usage_{};
};

// The code a child ends with when its body returns.
constexpr int Returned = 222;

// Runs `body` in the child.
Child StartBody(const ChildSetup& setup, const std::function<void()>& body);

// Runs `program` with `args` after its name, in exactly `env`, SIGPIPE at
// its default action; the child ends with 127 when it cannot.
Child StartProgram(const ChildSetup& setup, const std::string& program,
                   const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env);

// A piece of this program run in a child as the door runs: standard input
// holding `keys`, standard output (the local copy and the exit report) and
// standard error captured, its own current directory `dir` and its own exit
// chain, SIGPIPE ignored. It ends through the chain, or with `Returned` when
// the piece returns (after the host's releases, as at any end, which write
// out what it handed over); 60 seconds at the most.
struct ChildRun {
    int code = -1; // the exit code; -1 on time-out
    std::string out;
    std::string err;
};
ChildRun RunInChild(const std::function<void()>& body, const std::string& dir = {},
                    std::string_view keys = {});

// Writes all of `bytes`; while the descriptor is full (or a signal
// interrupts) `wait()` runs before the next try. False when it failed.
bool WriteAll(int fd, std::string_view bytes, const std::function<void()>& wait = {});

// Appends what the non-blocking `fd` has now to `into`; false once it is at
// its end (or failed), true while it stays open.
bool ReadReady(int fd, std::string& into);

} // namespace harness
