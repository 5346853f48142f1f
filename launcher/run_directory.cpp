#include "launcher/run_directory.h"

#include "launcher/launch_state.h"

#include <string>
#include <vector>

using namespace host::launch;

namespace {

// A run directory's lock and the mark that keeps it without one.
constexpr const char* LockName = "/.lock";
constexpr const char* KeepName = "/.keep";
constexpr int LockSeconds = 10;
constexpr int MostRunNames = 100;

// Makes the directory `path` in `in`; when it cannot, `why` says why in
// words and how to mend it: the system's words, and for a read-only file
// system or a directory of another user's what to do about it.
bool MakeDir(const std::string& path, const std::string& in, bool ownerOnly, std::string& why,
             bool& there) {
    if (MakeDirectory(path, ownerOnly, why, there)) {
        return true;
    }
    std::string me = UserName();
    if (why.find("ead-only") != std::string::npos) {
        why +=
            ": " + in +
            " is on a read-only filesystem; remount it writable (to keep the calls off it, make " +
            Launch.runs + " then and mount a RAM disk there)";
    } else if (why.find("ermission") != std::string::npos) {
        why += ": " + in + " belongs to " + OwnerName(in) + " (" + ModesShown(in) +
               ") and the launcher runs as " + me + ": give " + in + " to " + me + " (chown " + me +
               " " + in + "), or make " + Launch.runs + " and give it to " + me;
    }
    return false;
}

// Whether the name is one this launcher gives a run directory: its process
// number, alone or with a dot and a count.
bool RunName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') {
        return false;
    }
    int dots = 0;
    for (char c : name) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots <= 1;
}

// Whether `path` under run/ is what a killed call left: a run directory in
// the launcher's name form, a real one of this user's on run/'s file
// system, that no live call holds or keeps. It is only looked at: its lock
// is tried only when it is a plain file already there.
bool Leftover(const std::string& name, std::uint64_t disk) {
    std::string path = Launch.runs + "/" + name;
    PathFacts dir = LookAt(path, false);
    if (!RunName(name) || dir.link || !dir.directory || !dir.mine || dir.disk != disk) {
        return false;
    }
    if (LookAt(path + KeepName, false).present) {
        return false;
    }
    PathFacts lock = LookAt(path + LockName, false);
    if (lock.link) {
        return false;
    }
    if (!lock.present) {
        return true;
    }
    FileLock held;
    return lock.file && held.Open(path + LockName, false, false) && held.TryAlone();
}

// The leftovers of calls that are gone (killed) go. Only under run/'s lock.
void Sweep() {
    PathFacts runs = LookAt(Launch.runs, false);
    std::vector<std::string> names;
    if (!runs.directory || !DirectoryNames(Launch.runs, names)) {
        return;
    }
    for (const std::string& name : names) {
        if (Leftover(name, runs.disk)) {
            RemoveTree(Launch.runs + "/" + name);
        }
    }
}

// This call's run directory, made afresh for this user alone.
void MakeRun() {
    GoOn();
    std::string why;
    bool there = false;
    std::string base = Launch.runs + "/" + std::to_string(ProcessNumber());
    std::string run = base;
    for (int n = 1; !MakeDir(run, Launch.runs, true, why, there); ++n) {
        if (StopTaken() != Stop::None || !there || n > MostRunNames) {
            Fail(6,
                 "cannot make a run directory in " + Launch.runs + (why.empty() ? "" : ": " + why));
        }
        run = base + "." + std::to_string(n);
    }
    Launch.run = run;
    if (Launch.runLock.Open(run + LockName, true, true) && Launch.locking &&
        Launch.runLock.Hold(true, LockSeconds)) {
        return;
    }
    Launch.locking = false;
    if (!WriteWholeFile(run + KeepName, "", false)) {
        Fail(6, "cannot write " + run + KeepName);
    }
}

} // namespace

void CheckRuns() {
    std::string why;
    bool there = false;
    if (!LookAt(Launch.runs, false).present) {
        MakeDir(Launch.runs, Launch.program, false, why, there);
    }
    PathFacts runs = LookAt(Launch.runs, false);
    if (runs.link) {
        Fail(6, Launch.runs + " is a symbolic link: it must be a directory of its own");
    } else if (!runs.present) {
        Fail(6, "cannot make " + Launch.runs + (why.empty() ? "" : ": " + why));
    } else if (!runs.directory) {
        Fail(6, Launch.runs + " is not a directory");
    } else if (!runs.mine) {
        std::string me = UserName();
        Fail(6, Launch.runs + " is not this user's own: it belongs to " + OwnerName(Launch.runs) +
                    " and the launcher runs as " + me + "; give it to " + me + " (chown -R " + me +
                    " " + Launch.runs + ") or remove it, and the next call makes it afresh");
    }
}

// run/'s own lock covers the sweep and making a run directory with its
// lock; it is held for this step alone.
void SweepAndMake() {
    std::string lockPath = Launch.runs + LockName;
    PathFacts lock = LookAt(lockPath, false);
    if (lock.link || (lock.present && !lock.file)) {
        Fail(6, lockPath + " is not a plain file");
    }
    Launch.locking = false;
    FileLock runsLock;
    if (runsLock.Open(lockPath, true, false) && MayRead(lockPath)) {
        Launch.locking = true;
        GoOn();
        if (runsLock.Hold(false, LockSeconds)) {
            Sweep();
        }
    }
    MakeRun();
}
