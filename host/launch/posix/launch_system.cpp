/*
 * Gives the launcher its POSIX system layer: facts about files, path names, locks, logs, stop
 * signals, and the starting and awaiting of the door process. Signal handlers and ordinary code
 * share a few lock-free atomics: a stop is recorded in one, passed on to the door named in
 * another, and cuts short a lock wait named in a third. TakeStopSignals has to run before
 * FileLock::Hold or StartDoor can count on that. StartDoor forks and executes the door, and
 * WaitForDoor then reaps it and turns its end into a shell-style exit code.
 */
#include "host/launch/launch_system.h"

#include "host/base/file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host::launch {

namespace {

std::atomic<int> stopTaken{0}; // the signal number first taken
// Above zero only while a door is running. WaitForDoor sets it back to 0 after reaping, because
// the system may then give the number to another process.
std::atomic<pid_t> doorRunning{0};
// The lock being waited for: a stop signal puts the null device in its
// place, so that a wait that had not yet begun ends at once too.
std::atomic<int> lockWaitedFor{-1};
// Opened ahead by TakeStopSignals, so that OnStop only has to duplicate it; while it is -1, OnStop
// leaves the lock's descriptor alone.
int nullDevice = -1;
constexpr std::size_t PasswdMaxBytes = 4 * 1024 * 1024;

// OnStop uses these atomics in a signal handler: one built on a hidden lock could deadlock if the
// signal interrupted the lock's holder.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Runs in signal context, so it keeps to lock-free atomics, kill and dup2. The first stop wins in
// stopTaken: after SIGINT and then SIGHUP it still holds SIGTERM, though a running door is sent
// both.
void OnStop(int sig) {
    // SIGINT and SIGQUIT become SIGTERM, because StartInChild has the door start with those two
    // ignored.
    int passed = sig == SIGHUP ? SIGHUP : SIGTERM;
    int none = 0;
    stopTaken.compare_exchange_strong(none, passed);
    if (pid_t door = doorRunning.load(); door > 0) {
        kill(door, passed);
    }
    if (int fd = lockWaitedFor.load(); fd >= 0 && nullDevice >= 0) {
        dup2(nullDevice, fd);
    }
}

// Empty, but needed: a caught SIGALRM makes the blocking flock in Hold return with EINTR, while an
// ignored one would not, and the default action would end the launcher.
void OnAlarm(int) {}

void Take(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a wait ends with the signal
    sigaction(sig, &sa, nullptr);
}

constexpr int StopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

// Goes on after short writes: if 4 of 10 bytes are taken, the next turn offers the other 6. An
// interrupted write is retried, since Take installs its handlers without restart.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

const char* const ProgramSuffix = "";
const char* const HandedSocketWay = "telnet";

bool SeparatesNames(char c) {
    return c == '/';
}

bool HostsStartTheProgram() {
    return false;
}

long ProcessNumber() {
    return static_cast<long>(getpid());
}

// Signal 0 only asks whether the process exists. Zero and negative numbers are refused because
// kill would take them as process groups; EPERM means the process is there but belongs to someone
// else.
bool ProcessLives(long number) {
    if (number <= 0 || number > INT_MAX) {
        return false;
    }
    return kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM;
}

namespace {

// The name /etc/passwd gives the user, "" when it gives none. (The static
// door has no name services: the C library's lookups would need its
// shared libraries of the very version it was built with.)
std::string NameOfUser(uid_t uid) {
    std::string passwd;
    if (ReadFileStart("/etc/passwd", PasswdMaxBytes, passwd) != 0) {
        return "";
    }
    std::string number = std::to_string(uid);
    std::size_t at = 0;
    while (at < passwd.size()) {
        std::size_t end = passwd.find('\n', at);
        if (end == std::string::npos) {
            end = passwd.size();
        }
        std::string_view line(passwd.data() + at, end - at);
        // For "user:x:1000:100" the colons are at 4, 6 and 11, so the third field is the 4
        // characters from 7, "1000". A missing colon carries npos through to the test, and the
        // line is skipped.
        std::size_t first = line.find(':');
        std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        std::size_t third = second == std::string_view::npos ? second : line.find(':', second + 1);
        if (third != std::string_view::npos &&
            line.substr(second + 1, third - second - 1) == number) {
            return std::string(line.substr(0, first));
        }
        at = end + 1;
    }
    return "";
}

} // namespace

std::string UserName() {
    uid_t me = getuid();
    std::string name = NameOfUser(me);
    return name.empty() ? std::to_string(me) : name;
}

// Keeps files opened later from getting number 0, 1 or 2 and so receiving output meant for a
// standard handle. The null device is opened without close-on-exec, so the door inherits it too.
void OpenClosedStandardHandles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int null = open("/dev/null", O_RDWR);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}

void TakeStopSignals() {
    nullDevice = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int sig : StopSignals) {
        Take(sig, OnStop);
    }
    Take(SIGALRM, OnAlarm);
    // With these two ignored, a write over the file size limit or into a pipe without a reader
    // fails with an error, which WriteAll reports as false, instead of ending the launcher.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

Stop StopTaken() {
    switch (stopTaken.load()) {
    case 0: return Stop::None;
    case SIGHUP: return Stop::Hangup;
    default: return Stop::Terminate;
    }
}

// Later stops are neither recorded nor passed on to the door, but one already in stopTaken stays
// there.
void IgnoreStopSignals() {
    for (int sig : StopSignals) {
        signal(sig, SIG_IGN);
    }
}

// A link that is not followed, or that leads nowhere, comes back with only present and link set.
// For a followed link the other facts are the target's, while link stays true.
PathFacts LookAt(const std::string& path, bool followLinks) {
    PathFacts facts;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return facts;
    }
    facts.present = true;
    facts.link = S_ISLNK(st.st_mode);
    if (facts.link && (!followLinks || stat(path.c_str(), &st) != 0)) {
        return facts;
    }
    facts.file = S_ISREG(st.st_mode);
    facts.directory = S_ISDIR(st.st_mode);
    facts.mine = st.st_uid == geteuid();
    facts.modes = st.st_mode & 07777;
    facts.disk = static_cast<std::uint64_t>(st.st_dev);
    facts.links = static_cast<std::uint64_t>(st.st_nlink);
    facts.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    facts.modifiedNanos = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return facts;
}

// Follows links and compares device and inode together, as an inode number is unique only within
// its device. If either path cannot be looked at, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string OwnerName(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return "";
    }
    std::string name = NameOfUser(st.st_uid);
    return name.empty() ? "UNKNOWN" : name;
}

std::string ModesShown(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return "";
    }
    std::string s = S_ISDIR(st.st_mode) ? "d" : S_ISLNK(st.st_mode) ? "l" : "-";
    const char* letters = "rwxrwxrwx";
    // The mask moves from the owner's read bit down to the others' execute bit: a plain file with
    // modes 0754 gives "-rwxr-xr--".
    for (int i = 0; i < 9; ++i) {
        s += (st.st_mode & (0400 >> i)) != 0 ? letters[i] : '-';
    }
    // Index 9 is the others' execute place, as index 0 holds the type. A directory with modes
    // 01777 ends in "t"; without the others' execute bit it would be "T".
    if ((st.st_mode & S_ISVTX) != 0) {
        s[9] = (st.st_mode & S_IXOTH) != 0 ? 't' : 'T';
    }
    return s;
}

// A path that cannot be resolved gives "", which is not "/", so it does not count as a root.
bool IsFileSystemRoot(const std::string& dir) {
    return ResolvedPath(dir) == "/";
}

std::string ResolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return "";
    }
    std::string s = resolved;
    std::free(resolved);
    return s;
}

// Works on the text alone, so links keep their names and ".." drops the name before it, even a
// link's. With PWD as /home/u, "../x/./y" becomes "/home/x/y"; a ".." at the root is dropped.
std::string DirectoryNamed(const std::string& dir) {
    std::string path = dir;
    if (path.empty() || path[0] != '/') {
        std::string pwd = EnvironmentValue("PWD");
        // PWD is inherited and may be stale, so it is used only if it is absolute and names the
        // current directory. It is preferred because it can keep link names that the system's own
        // answer resolves.
        if (pwd.empty() || pwd[0] != '/' || !SameFile(pwd, ".")) {
            pwd.clear();
            if (host::detail::CurrentDirectory(pwd) != 0) {
                pwd = "/";
            }
        }
        path = pwd + "/" + path;
    }
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = std::min(path.find('/', at), path.size());
        std::string name = path.substr(at, end - at);
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        at = end + 1;
    }
    std::string named;
    for (const std::string& name : names) {
        named += "/" + name;
    }
    return named.empty() ? "/" : named;
}

bool MayRead(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

bool MayRun(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

std::string ProgramOnPath(const std::string& name) {
    std::string path = EnvironmentValue("PATH");
    path += (path.empty() ? "" : ":") + std::string("/usr/local/bin:/usr/bin:/bin");
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find(':', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string dir = path.substr(at, end - at);
        // An empty entry in PATH means the current directory, as it does for a shell.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st {};
        // The regular file test is needed because directories usually pass the X_OK check as well.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return "";
}

bool MakeDirectory(const std::string& path, bool ownerOnly, std::string& why, bool& there) {
    there = false;
    if (::mkdir(path.c_str(), ownerOnly ? 0700 : 0777) == 0) {
        // The umask may have taken bits from mkdir's mode, so chmod sets exactly 0700.
        return !ownerOnly || chmod(path.c_str(), 0700) == 0;
    }
    int err = errno;
    there = err == EEXIST;
    why = std::strerror(err);
    return false;
}

// Uses lstat, so a link is removed itself and what it names is left alone. A path that is already
// gone counts as removed.
bool RemoveTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        return unlink(path.c_str()) == 0;
    }
    std::vector<std::string> names;
    DirectoryNames(path, names);
    for (const std::string& name : names) {
        // The result can be dropped: whatever could not be removed leaves the directory non-empty,
        // and the rmdir below then fails.
        RemoveTree(path + "/" + name);
    }
    return rmdir(path.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SetModes(const std::string& path, unsigned modes) {
    return chmod(path.c_str(), static_cast<mode_t>(modes)) == 0;
}

// With onlyNew the call fails if the name exists in any form, even as a dangling link; otherwise
// an existing file is emptied first. A failed write can leave part of the bytes behind.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool onlyNew) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    flags |= onlyNew ? O_EXCL | O_NOFOLLOW : O_TRUNC;
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        return false;
    }
    bool whole = WriteAll(fd, bytes);
    // Some file systems report a write error only at close, so its result counts too.
    return close(fd) == 0 && whole;
}

// The new name switches in one step, so a reader sees either the old file or the new one. Both
// paths have to be on the same file system.
bool RenameOver(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

FileLock::~FileLock() {
    Close();
}

bool FileLock::Open(const std::string& path, bool create, bool empty) {
    Close();
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular file check below then
    // refuses.
    int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    if (create || empty) {
        flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CREAT;
    }
    if (empty) {
        flags |= O_TRUNC;
    }
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

// Tries without waiting first, then blocks in flock until the lock, the timer or a stop ends the
// wait. The seconds must be above zero: zero leaves the timer off. After false because of a stop,
// the descriptor may still hold a lock until Close.
bool FileLock::Hold(bool shared, int seconds) {
    if (handle_ == NoHandle) {
        return false;
    }
    int fd = static_cast<int>(handle_);
    int how = shared ? LOCK_SH : LOCK_EX;
    if (flock(fd, how | LOCK_NB) == 0) {
        return StopTaken() == Stop::None;
    }
    // Has to come before the StopTaken check below: a stop is then either seen by that check or
    // finds the descriptor here and replaces it.
    lockWaitedFor.store(fd);
    struct itimerval limit {};
    limit.it_value.tv_sec = seconds;
    setitimer(ITIMER_REAL, &limit, nullptr);
    bool held = StopTaken() == Stop::None && flock(fd, how) == 0;
    struct itimerval off {};
    setitimer(ITIMER_REAL, &off, nullptr);
    lockWaitedFor.store(-1);
    // After OnStop has swapped in the null device, flock may succeed on that instead, so success
    // counts only when no stop was taken.
    return held && StopTaken() == Stop::None;
}

bool FileLock::TryAlone() {
    return handle_ != NoHandle && flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0;
}

// The lock belongs to the open file, which a running door shares through its inherited descriptor,
// so closing this one does not free the lock while the door keeps its own.
void FileLock::Close() {
    if (handle_ != NoHandle) {
        close(static_cast<int>(handle_));
        handle_ = NoHandle;
    }
}

// Opens only a log that already exists. It has to be a regular file with a single name, still be
// the file the path names after opening, and be writable for the real user, which access checks.
Handle OpenLog(const std::string& path) {
    int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return NoHandle;
    }
    struct stat opened {
    }, named{};
    if (fstat(fd, &opened) != 0 || lstat(path.c_str(), &named) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino || opened.st_nlink != 1 ||
        access(path.c_str(), W_OK) != 0) {
        close(fd);
        return NoHandle;
    }
    int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode served only the open; the log is then written in the ordinary way.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void CloseHandle(Handle h) {
    if (h != NoHandle) {
        close(static_cast<int>(h));
    }
}

// The copy made by dup2 lacks close-on-exec, so the door inherits it even if h itself is closed at
// exec. The caller still owns h.
bool StandardErrorTo(Handle h) {
    return dup2(static_cast<int>(h), 2) == 2;
}

bool StandardOutputToError() {
    return dup2(2, 1) == 1;
}

bool StandardOutputDiscarded() {
    struct stat out {
    }, null{};
    return fstat(1, &out) == 0 && stat("/dev/null", &null) == 0 && out.st_dev == null.st_dev &&
           out.st_ino == null.st_ino;
}

void SayOut(std::string_view line) {
    WriteAll(1, std::string(line) + "\n");
}

void SayError(std::string_view line) {
    WriteAll(2, std::string(line) + "\n");
}

namespace {

// The lock's descriptor in the door: its own number unless a binding names
// that, then the first above it that none names.
[[nodiscard]] bool PlaceLock(int fd, const std::vector<long>& named) {
    auto isNamed = [&](int n) {
        for (long m : named) {
            if (m == n) {
                return true;
            }
        }
        return false;
    };
    if (!isNamed(fd)) {
        return fcntl(fd, F_SETFD, 0) == 0;
    }
    // With descriptor 5 and 5 and 6 named, the first copy lands on 6 and is passed over, and the
    // next lands on 7 and stays. Copies from F_DUPFD survive exec, while the original closes
    // there.
    for (int from = fd + 1;; ++from) {
        int copy = fcntl(fd, F_DUPFD, from);
        if (copy < 0) {
            return false;
        }
        if (!isNamed(copy)) {
            return true;
        }
        from = copy;
    }
}

[[noreturn]] void StartInChild(const DoorStart& start) {
    // Ignored signals stay ignored across exec, so the launcher's settings have to be undone here.
    // StartDoor still blocks the stops, so OnStop cannot run in the child.
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // As a shell starts a command in the background.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGALRM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    if (start.errors != NoHandle && start.errors != 2) {
        dup2(static_cast<int>(start.errors), 2);
    }
    if (start.lock != nullptr && start.lock->Held() != NoHandle &&
        !PlaceLock(static_cast<int>(start.lock->Held()), start.handlesNamed)) {
        // Uses _exit so that the child neither flushes buffers copied from the launcher nor runs
        // its exit handlers.
        _exit(126);
    }
    for (const auto& [name, value] : start.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Comes before execve, so a relative program path is looked up from this directory.
    if (chdir(start.directory.c_str()) != 0) {
        _exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(start.program.c_str()));
    for (const std::string& a : start.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The mask outlives exec, so without this the door would start with stops blocked. A stop
    // already sent to the child acts here, before the program runs.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(start.program.c_str(), argv.data(), environ);
    _exit(errno == ENOENT ? 127 : 126);
}

} // namespace

long StartDoor(const DoorStart& start) {
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : StopSignals) {
        sigaddset(&stops, sig);
    }
    // Stops are held back until doorRunning is set; otherwise one arriving just after the fork
    // would find no door to pass it to.
    sigprocmask(SIG_BLOCK, &stops, &before);
    pid_t pid = fork();
    if (pid == 0) {
        StartInChild(start);
    }
    if (pid > 0) {
        doorRunning.store(pid);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        return -1;
    }
    // Catches a stop taken before there was a door. One that arrived while blocked has already
    // been passed on by OnStop, so the door may get it twice.
    if (int sig = stopTaken.load(); sig != 0) {
        kill(pid, sig);
    }
    return pid;
}

// An interrupted wait is resumed, so after a stop the launcher still waits for the door to end. A
// door ended by SIGTERM, signal 15, gives 143; a failed wait gives 127.
int WaitForDoor(long door) {
    int status = 0;
    while (waitpid(static_cast<pid_t>(door), &status, 0) < 0) {
        if (errno != EINTR) {
            doorRunning.store(0);
            return 127;
        }
    }
    doorRunning.store(0);
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}

bool MakeRelay(Handle& readEnd, Handle& writeEnd) {
    int fds[2];
    // Close-on-exec leaves the door only the copy StartInChild makes as its standard error. The
    // launcher has to close its own write end too, or RelayToTheEnd never sees the end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

// Once standard error fails, it keeps reading and drops the bytes, so the door neither blocks on a
// full pipe nor gets SIGPIPE. It closes readEnd itself.
void RelayToTheEnd(Handle readEnd) {
    bool writing = true;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(static_cast<int>(readEnd), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        if (writing) {
            writing = WriteAll(2, std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }
    close(static_cast<int>(readEnd));
}

} // namespace host::launch
