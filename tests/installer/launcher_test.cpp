// tovri.sh, run as a host runs it: from the host's directory (or naming the
// drop-file directory) with the caller's user number as the third argument,
// a stand-in door in place that records what it was handed.
#include "installer/shell_quote.h"
#include "tests/harness/child.h"
#include "tests/harness/scratch_mount.h"
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using harness::Visible;
using namespace install_test;
namespace fs = std::filesystem;

namespace {

struct ScriptRun {
    std::string script;
    std::string directory;
    std::vector<std::string> args = {"1", "2", "17"};
    std::map<std::string, std::string> env; // an empty value removes the variable
    bool onlyEnv = false;                   // env is the whole environment
    // Once the door has made this file, `hangUp` goes to the launcher (or
    // to its whole process group).
    std::string waitMarker;
    // Or once this holds of the launcher's process.
    std::function<bool(pid_t)> hangUpWhen;
    int hangUp = SIGTERM;
    bool toGroup = true;
    // A host's limit on the size of the files it writes, in 512-byte
    // blocks (`ulimit -f`); 0: none.
    int fileSizeLimit = 0;
    // Redirections of the host's own, as it starts the launcher with them
    // (descriptors it leaks: "3</dev/null 4</dev/null", or "<&-").
    std::string hostFds;
    // Shell commands of the host's before it starts the launcher
    // ("umask 000").
    std::string hostSetUp;
};

std::map<std::string, std::string> HostEnvironment() {
    std::map<std::string, std::string> env = harness::DoorEnvironment();
    std::erase_if(env, [](const auto& kv) { return kv.first.rfind("DOS_DRIVE_", 0) == 0; });
    return env;
}

struct LauncherEnd {
    int code = -1;      // -1 when it did not end in time
    std::string errors; // what it wrote to standard error
};

// Runs the script in a process group of its own, its standard error a
// pipe that the test reads.
LauncherEnd RunLauncherFor(const ScriptRun& run) {
    std::map<std::string, std::string> env;
    if (!run.onlyEnv) {
        env = HostEnvironment();
    }
    for (const auto& [k, v] : run.env) {
        if (v.empty()) {
            env.erase(k);
        } else {
            env[k] = v;
        }
    }
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    harness::ChildSetup setup;
    setup.directory = run.directory;
    setup.ownGroup = true;
    setup.fds = {{2, err[1]}};
    std::string program = run.script;
    std::vector<std::string> args = run.args;
    if (run.fileSizeLimit > 0 || !run.hostFds.empty() || !run.hostSetUp.empty()) {
        std::string setUp = run.hostSetUp.empty() ? "" : run.hostSetUp + " && ";
        if (run.fileSizeLimit > 0) {
            setUp += "ulimit -f " + std::to_string(run.fileSizeLimit) + " && ";
        }
        program = "/bin/sh";
        args.insert(args.begin(), {"-c", setUp + "exec \"$0\" \"$@\" " + run.hostFds, run.script});
    }
    harness::Child launcher = harness::StartProgram(setup, program, args, env);
    close(err[1]);
    LauncherEnd end;
    bool hangsUp = !run.waitMarker.empty() || run.hangUpWhen;
    bool hungUp = !hangsUp;
    // Once it has been hung up on, a launcher that sleeps on waits in vain.
    harness::QuietWatch quiet;
    bool inVain = false;
    end.code = launcher.Wait(
        std::chrono::seconds(20),
        [&] {
            std::size_t had = end.errors.size();
            harness::ReadReady(err[0], end.errors);
            if (end.errors.size() != had) {
                quiet.Activity();
            }
            if (!hungUp &&
                (run.hangUpWhen ? run.hangUpWhen(launcher.Pid()) : fs::exists(run.waitMarker))) {
                if (run.toGroup) {
                    launcher.Signal(run.hangUp);
                } else {
                    launcher.SignalLeader(run.hangUp);
                }
                hungUp = true;
                quiet.Activity();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        [&] { return inVain = hangsUp && hungUp && quiet.InVain(launcher.Pid()); });
    // (A look that found the launcher asleep as it ended is no giving up:
    // the wait then has its exit code.)
    if (inVain && end.code == -1) {
        ADD_FAILURE() << "the launcher sleeps on after the hang-up, quiet for "
                      << harness::QuietInVain.count() << " ms: given up";
    }
    harness::ReadReady(err[0], end.errors);
    close(err[0]);
    return end;
}

// The exit code alone (-1 when it did not end in time).
int RunLauncher(const ScriptRun& run) {
    return RunLauncherFor(run).code;
}

const std::string StubDoor = std::string(TOVRI_FIXTURES) + "/installer/stub_door.sh";

void PlaceStubDoor(const std::string& path) {
    fs::copy_file(StubDoor, path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

std::string Canonical(const std::string& path) {
    return fs::canonical(path).string();
}

// The example installed with the stand-in door and an EXITINFO.BBS of the
// program directory's own, and the host's drop file in the main BBS
// directory, where the host starts the launcher.
struct ExampleNode : ExampleBoard {
    std::string record = drives.node / "record";
    explicit ExampleNode(const std::string& dropName = "DORINFO1.DEF")
        : ExampleBoard(StubDoor, "the program directory's exitinfo") {
        if (!dropName.empty()) {
            Drop(dropName, "this call's drop file\r\n");
        }
    }
    ScriptRun Launch() const {
        ScriptRun run;
        run.script = launcher;
        run.directory = bbs;
        run.env = {{"STUB_RECORD", record}, {"STUB_EXIT", "42"}};
        return run;
    }
    std::string Recorded(const std::string& what) const {
        return drives.node.Read("record." + what);
    }
    void Drop(const std::string& name, const std::string& bytes) const {
        drives.node.Write("c/bbs/" + name, bytes);
    }
};

// A leftover run directory, as a call killed in mid-run leaves it.
void LeaveRun(const ExampleNode& node, const std::string& name) {
    std::string dir = "d/doors/msg/run/" + name;
    node.drives.node.MakeDir(dir);
    node.drives.node.Write(dir + "/.lock", "");
    node.drives.node.Write(dir + "/usernum.tvr", "99\r\n");
    node.drives.node.Write(dir + "/dorinfo1.def", "a killed call's drop file\r\n");
}

const std::string RunFiles = ".lock\ndorinfo1.def\nexitinfo.bbs\ntovri4.cfg\nusernum.tvr\n";

// Everything under `dir`, links not followed: each path with its file's
// bytes, "dir", "not a file" (a FIFO, say) or where its link points.
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string path = fs::relative(e.path(), dir).string();
        if (e.is_symlink()) {
            tree[path] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            tree[path] = "dir";
        } else if (!e.is_regular_file()) {
            tree[path] = "not a file";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            tree[path] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

// A sysop's directory of files and directories, some named as the launcher
// names its run directories.
void SysopsFiles(const harness::NodeDir& node, const std::string& dir) {
    node.MakeDir(dir + "/a/b");
    node.Write(dir + "/a/b/data.txt", "the sysop's data\n");
    node.Write(dir + "/notes.txt", "notes\n");
    node.MakeDir(dir + "/12345");
    node.Write(dir + "/12345/data.txt", "named like a call\n");
    node.MakeDir(dir + "/4711.2/deeper");
    node.Write(dir + "/.lock", "not a lock\n");
}

// Whether the process is the launcher mode by now (tovri.sh has started
// it) and has the file open.
bool HoldsOpen(pid_t pid, const std::string& file) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string args(std::istreambuf_iterator<char>(cmdline), {});
    if (args.find(std::string("\0--drop\0", 8)) == std::string::npos) {
        return false;
    }
    std::error_code err;
    std::string wanted = fs::canonical(file, err).string();
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", err)) {
        if (fs::read_symlink(fd.path(), err).string() == wanted) {
            return true;
        }
    }
    return false;
}

// One line on standard error, naming `what`.
void ExpectOneLineNaming(const std::string& errors, const std::string& what) {
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << Visible(errors);
    EXPECT_EQ(errors.rfind("tovri.sh: ", 0), 0u) << Visible(errors);
    EXPECT_NE(errors.find(what), std::string::npos) << Visible(errors);
}

} // namespace

TEST(InstallerLauncher, RunsTheDoorInARunDirectoryOfItsOwn) {
    ExampleNode node;
    // What a launcher of old left in the program directory is never read.
    node.drives.node.Write("d/doors/msg/dorinfo1.def", "an earlier call's drop file\r\n");
    node.drives.node.Write("d/doors/msg/usernum.tvr", "99\r\n");
    ASSERT_TRUE(Runnable(node.bbs + "/tovri.sh"));
    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    std::string cwd = node.Recorded("cwd");
    EXPECT_EQ(cwd.rfind(Canonical(node.program) + "/run/", 0), 0u) << cwd;
    EXPECT_EQ(node.Recorded("files"), RunFiles);
    EXPECT_EQ(node.Recorded("mode"), "700");
    EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
    EXPECT_EQ(node.Recorded("dorinfo"), "this call's drop file\r\n");
    EXPECT_EQ(node.Recorded("exitinfo"), "the program directory's exitinfo");
    EXPECT_EQ(node.Recorded("cfg"), ExampleConfig);
    // The door finds its gfiles directory through drive C as installed.
    EXPECT_EQ(node.Recorded("drive"), node.drives.C());
    EXPECT_FALSE(fs::exists(cwd.substr(0, cwd.size() - 1)));
    EXPECT_EQ(node.Runs(), ".lock\n");
    EXPECT_EQ(node.drives.node.List("d/doors/msg"),
              "dorinfo1.def\nexitinfo.bbs\nrun\ntovri4\ntovri4.cfg\nusernum.tvr\n");
    EXPECT_EQ(node.drives.node.Read("d/doors/msg/exitinfo.bbs"),
              "the program directory's exitinfo");
}

// Hosts name the drop file for their node (DORINFO2.DEF on node 2, 0 for
// node 10, a for 11) in either case; the door reads it as dorinfo1.def.
TEST(InstallerLauncher, DropFileWhateverItsNodeAndCase) {
    for (const char* name : {"DORINFO2.DEF", "dorinfo1.def", "DorInfo0.Def", "dorinfoa.def"}) {
        SCOPED_TRACE(name);
        ExampleNode node(name);
        EXPECT_EQ(RunLauncher(node.Launch()), 42);
        EXPECT_EQ(node.Recorded("dorinfo"), "this call's drop file\r\n");
        EXPECT_EQ(node.Recorded("files"), RunFiles);
        EXPECT_EQ(node.Runs(), ".lock\n");
    }
}

// A directory shared by several nodes: the newest drop file is this call's.
TEST(InstallerLauncher, NewestDropFileWhenThereAreSeveral) {
    ExampleNode node("");
    node.Drop("DORINFO1.DEF", "node 1's drop file\r\n");
    node.Drop("DORINFO3.DEF", "node 3's drop file\r\n");
    node.Drop("dorinfo2.def", "node 2's drop file\r\n");
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(node.bbs + "/DORINFO1.DEF", now - std::chrono::minutes(3));
    fs::last_write_time(node.bbs + "/DORINFO3.DEF", now - std::chrono::minutes(2));
    fs::last_write_time(node.bbs + "/dorinfo2.def", now - std::chrono::minutes(1));
    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    EXPECT_EQ(node.Recorded("dorinfo"), "node 2's drop file\r\n");
}

// Each call gets its own user number and drop file, written fresh; a call
// without a drop file gets none, whatever came before.
TEST(InstallerLauncher, NothingOfAnEarlierCallReachesTheNext) {
    ExampleNode node;
    ScriptRun first = node.Launch();
    EXPECT_EQ(RunLauncher(first), 42);
    EXPECT_EQ(node.Recorded("usernum"), "17\r\n");

    node.Drop("DORINFO1.DEF", "the next call's drop file\r\n");
    ScriptRun second = node.Launch();
    second.args = {"1", "2", "42"};
    EXPECT_EQ(RunLauncher(second), 42);
    EXPECT_EQ(node.Recorded("usernum"), "42\r\n");
    EXPECT_EQ(node.Recorded("dorinfo"), "the next call's drop file\r\n");

    fs::remove(node.bbs + "/DORINFO1.DEF");
    ScriptRun third = node.Launch();
    third.args = {"1", "2", "5"};
    EXPECT_EQ(RunLauncher(third), 42);
    EXPECT_EQ(node.Recorded("usernum"), "5\r\n");
    EXPECT_EQ(node.Recorded("dorinfo"), "none");
    EXPECT_EQ(node.Runs(), ".lock\n");
}

// Leftovers of calls that were killed go with the next call, once nothing
// holds their lock; a call whose launcher (or door) still lives keeps its
// run directory.
TEST(InstallerLauncher, LeftoversOfKilledCallsGoWhenTheirLauncherIsGone) {
    ExampleNode node;
    LeaveRun(node, "4711");
    LeaveRun(node, "4712.3");
    LeaveRun(node, "4713");
    node.drives.node.Write("d/doors/msg/run/4711/.lock", "");
    fs::remove(node.program + "/run/4712.3/.lock"); // killed before it took its lock
    int held = open((node.program + "/run/4713/.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
    EXPECT_EQ(node.Recorded("dorinfo"), "this call's drop file\r\n");
    EXPECT_EQ(node.Runs(), ".lock\n4713\n");
    EXPECT_EQ(node.drives.node.Read("d/doors/msg/run/4713/usernum.tvr"), "99\r\n");
    close(held);
    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    EXPECT_EQ(node.Runs(), ".lock\n");
}

// The lock of a run directory takes no descriptor of the host's: started
// with every descriptor the shell can name held (from 3 up, the caller's
// input on the one left, or none and no input), a call keeps its run
// directory for as long as it lives, by its launcher or, once that was
// killed, by its door; the next call after both are gone sweeps it.
TEST(InstallerLauncher, RunDirectoryHeldWhateverDescriptorsTheHostLeftOpen) {
    auto leaked = [](int upTo) {
        std::string fds;
        for (int fd = 3; fd <= upTo; ++fd) {
            fds += std::to_string(fd) + "</dev/null ";
        }
        return fds;
    };
    for (const std::string& hostFds : {leaked(8), leaked(9) + "<&-"}) {
        SCOPED_TRACE(hostFds);
        ExampleNode node;
        ScriptRun first = node.Launch();
        first.hostFds = hostFds;
        first.waitMarker = node.drives.node / "door-running";
        first.env["STUB_WAIT"] = first.waitMarker;
        first.hangUp = SIGKILL;
        first.toGroup = false;
        EXPECT_EQ(RunLauncher(first), 128 + SIGKILL);
        const int door = std::stoi(node.Recorded("pid"));
        std::string cwd = node.Recorded("cwd");
        std::string live = cwd.substr(cwd.rfind('/') + 1);
        live.pop_back();
        EXPECT_EQ(node.Runs(), ".lock\n" + live + "\n");

        ScriptRun second = node.Launch();
        second.args = {"1", "2", "42"};
        EXPECT_EQ(RunLauncher(second), 42);
        EXPECT_EQ(node.Runs(), ".lock\n" + live + "\n");
        EXPECT_EQ(node.drives.node.Read("d/doors/msg/run/" + live + "/usernum.tvr"), "17\r\n");

        ASSERT_EQ(kill(door, SIGTERM), 0);
        // The door is gone once nothing holds the lock any more.
        int lock = open((node.program + "/run/" + live + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        for (int i = 0; i < 2000 && flock(lock, LOCK_EX | LOCK_NB) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close(lock);
        EXPECT_EQ(RunLauncher(second), 42);
        EXPECT_EQ(node.Runs(), ".lock\n");
    }
}

// An EXITINFO.BBS the host wrote beside its drop file is the one the door
// gets, and the door's version of it goes back to the host; the program
// directory's stays as it is.
TEST(InstallerLauncher, HostExitInfoIsUsedAndGivenBack) {
    ExampleNode node;
    node.Drop("EXITINFO.BBS", "the host's exitinfo");
    std::string bbsFiles = node.drives.node.List("c/bbs");
    ScriptRun run = node.Launch();
    run.env["STUB_EXITINFO"] = "converted back";
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Recorded("exitinfo"), "the host's exitinfo");
    EXPECT_EQ(node.drives.node.Read("c/bbs/EXITINFO.BBS"), "converted back");
    EXPECT_EQ(node.drives.node.List("c/bbs"), bbsFiles);
    EXPECT_EQ(node.drives.node.Read("d/doors/msg/exitinfo.bbs"),
              "the program directory's exitinfo");

    // A door killed before it could convert the file back hands nothing back.
    run.env["STUB_EXITINFO"] = "converted for the run";
    run.env["STUB_SIGNAL"] = "KILL";
    EXPECT_EQ(RunLauncher(run), 128 + SIGKILL);
    EXPECT_EQ(node.drives.node.Read("c/bbs/EXITINFO.BBS"), "converted back");
    EXPECT_EQ(node.Runs(), ".lock\n");
}

TEST(InstallerLauncher, ProgramDirectoryExitInfoIsNeverWritten) {
    ExampleNode node;
    ScriptRun run = node.Launch();
    run.env["STUB_EXITINFO"] = "converted back";
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Recorded("exitinfo"), "the program directory's exitinfo");
    EXPECT_EQ(node.drives.node.Read("d/doors/msg/exitinfo.bbs"),
              "the program directory's exitinfo");
}

// The door reads tovri4.cfg in its run directory: a gfiles directory named
// relative to the program directory is named from there in the copy.
TEST(InstallerLauncher, GfilesDirectoryKeepsItsMeaningInTheRunDirectory) {
    ExampleNode node;
    std::string program = node.program;
    struct Case {
        std::string line;
        std::string copy;
    } cases[] = {
        {"C:\\bbs\\gfiles\\\r\n", "C:\\bbs\\gfiles\\\r\n"},
        {"c:\\bbs\\gfiles\\\r\n", "c:\\bbs\\gfiles\\\r\n"},
        {"/srv/bbs/gfiles/\n", "/srv/bbs/gfiles/\n"},
        {"\\bbs\\gfiles\\\r\n", "\\bbs\\gfiles\\\r\n"},
        {"gfiles\\\r\n", program + "/gfiles\\\r\n"},
        {"../bbs/gfiles/\n", program + "/../bbs/gfiles/\r\n"},
        {"", program + "/\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.line));
        node.drives.node.Write("d/doors/msg/tovri4.cfg", c.line);
        EXPECT_EQ(RunLauncher(node.Launch()), 42);
        EXPECT_EQ(node.Recorded("cfg"), c.copy);
    }
    fs::remove(node.program + "/tovri4.cfg");
    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    EXPECT_EQ(node.Recorded("cfg"), "none");
}

TEST(InstallerLauncher, DoorFromPathWhenNotInTheProgramDirectory) {
    ExampleNode node;
    fs::remove(node.program + "/tovri4");
    node.drives.node.MakeDir("bin");
    PlaceStubDoor(node.drives.node / "bin/tovri4");
    ScriptRun run = node.Launch();
    run.env["PATH"] = (node.drives.node / "bin") + ":" + HostEnvironment()["PATH"];
    run.env["STUB_EXIT"] = "5";
    EXPECT_EQ(RunLauncher(run), 5);
    EXPECT_EQ(node.Recorded("cwd").rfind(Canonical(node.program) + "/run/", 0), 0u);
    EXPECT_EQ(node.drives.node.List("d/doors/msg"), "exitinfo.bbs\nrun\ntovri4.cfg\n");
}

// A hang-up or a stop, to the whole process group or to the launcher alone
// (as a host that signals only the process it started does), ends the door
// at once, and the run directory goes with it.
TEST(InstallerLauncher, HangUpReachesTheDoorAndTheRunDirectoryGoes) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        for (bool toGroup : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) +
                         (toGroup ? " to the group" : " to the launcher"));
            ExampleNode node;
            ScriptRun run = node.Launch();
            run.waitMarker = node.drives.node / "door-running";
            run.env["STUB_WAIT"] = run.waitMarker;
            run.hangUp = sig;
            run.toGroup = toGroup;
            ASSERT_EQ(RunLauncher(run), 1);
            EXPECT_TRUE(node.drives.node.Exists("door-running"));
            EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
            EXPECT_EQ(node.Runs(), ".lock\n");
        }
    }
}

// A hang-up or a stop to the launcher's process group during the set-up
// breaks off the command it runs at that moment (a copy, the drop-file
// reader, a lock, a new directory): the call ends with 1 and no reason, as
// on a lost carrier, no door runs, and the run directory goes.
TEST(InstallerLauncher, HangUpDuringTheSetUpEndsWithOne) {
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        ExampleNode node("");
        node.Drop("DOOR32.SYS", harness::Door32Sys());
        node.Drop("DORINFO1.DEF", "this call's drop file\r\n");
        // The set-up at work as the host's signal finds it: waiting for the
        // lock of run/, which another call's sweep holds.
        const std::string runsLock = node.program + "/run/.lock";
        node.drives.node.MakeDir("d/doors/msg/run");
        node.drives.node.Write("d/doors/msg/run/.lock", "");
        int held = open(runsLock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        ScriptRun run = node.Launch();
        run.args = {"1", "2", ""};
        run.hangUpWhen = [&](pid_t pid) { return HoldsOpen(pid, runsLock); };
        run.hangUp = sig;
        LauncherEnd end = RunLauncherFor(run);
        close(held);
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(end.errors, "");
        EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
        EXPECT_EQ(node.Runs(), ".lock\n");
    }
}

TEST(InstallerLauncher, MissingDirectoriesEndWithSix) {
    ExampleNode node;
    ScriptRun run = node.Launch();
    run.args = {"1", "2", "17", node.drives.node / "no such node"};
    EXPECT_EQ(RunLauncher(run), 6);
    EXPECT_FALSE(node.drives.node.Exists("record.cwd"));
    EXPECT_FALSE(node.drives.node.Exists("d/doors/msg/run"));
    fs::remove_all(node.program);
    EXPECT_EQ(RunLauncher(node.Launch()), 6);
    EXPECT_FALSE(node.drives.node.Exists("record.cwd"));
}

// Directory names and drive mappings holding quotes, blanks, $, ` and ( )
// reach the script as plain words: nothing in them runs or breaks it.
TEST(InstallerLauncher, OddDirectoryNamesAreQuotedSafely) {
    harness::Node node;
    node.Drive('C', "c drive's $HOME `x`").Drive('D', "d \"drive\" $(touch pwned-drive)");
    std::string c = node.Env().at("DOS_DRIVE_C");
    std::string d = node.Env().at("DOS_DRIVE_D");
    std::string bbs = c + "/my bbs's";
    fs::create_directories(bbs);
    std::string programDir = "it's $(touch pwned) \"x\" `touch pwned2` ${PATH}; exit 9";
    harness::StartOptions opts = node.Options("d" + programDir + "\rc" + "my bbs's\ry");
    opts.program = TOVRI_INSTALL_PATH;
    opts.closeStdin = true;
    harness::Program installer(opts);
    ASSERT_EQ(installer.Wait(std::chrono::seconds(20)), 0) << installer.ErrorBytes();
    std::string program = d + "/" + programDir;
    ASSERT_TRUE(fs::is_directory(program)) << Visible(installer.LocalBytes());
    PlaceStubDoor(program + "/tovri4");
    node.Write("c drive's $HOME `x`/my bbs's/dorinfo1.def", "drop file\r\n");

    // The line the closing words give a host runs the launcher as it is.
    const std::string screen = installer.LocalBytes();
    const std::string tail = " 1 2 USERNUMBER DROPDIR stdio\r\n";
    std::size_t end = screen.find(tail);
    std::size_t start = screen.rfind("\r\n    ", end);
    ASSERT_TRUE(end != std::string::npos && start != std::string::npos) << Visible(screen);
    std::string word = screen.substr(start + 6, end - start - 6);
    EXPECT_EQ(word, ShellQuote(bbs + "/tovri.sh"));
    ScriptRun run;
    run.script = "/bin/sh";
    run.args = {"-c", word + " 1 2 17 ."};
    run.directory = bbs;
    // The mapping of installation time holds, whatever the host has set.
    run.env = {{"STUB_RECORD", node / "record"}, {"STUB_EXIT", "42"}, {"DOS_DRIVE_C", "/nowhere"}};
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Read("record.cwd").rfind(Canonical(program) + "/run/", 0), 0u);
    EXPECT_EQ(node.Read("record.usernum"), "17\r\n");
    EXPECT_EQ(node.Read("record.dorinfo"), "drop file\r\n");
    EXPECT_EQ(node.Read("record.drive"), c);
    EXPECT_EQ(node.List("d \"drive\" $(touch pwned-drive)/" + programDir + "/run"), ".lock\n");
    for (const auto& entry : fs::recursive_directory_iterator(node.Path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "pwned" && name != "pwned2" && name != "pwned-drive") << entry.path();
    }
}

// The host's arguments are data in every position: the user number as
// text, the drop-file directory as a name (an option-like one too), the
// binding as the value of FOSSIL_COM1.
TEST(InstallerLauncher, HostileArgumentsExecuteNothing) {
    ExampleNode node;
    std::string odd = "-rf $(touch pwned5) `touch pwned6` *";
    node.drives.node.MakeDir("c/bbs/" + odd);
    node.Drop(odd + "/DORINFO1.DEF", "the odd directory's drop file\r\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string usernum;
        std::string dorinfo;
        std::string binding;
    } cases[] = {
        {{"$(touch pwned1)", "`touch pwned2`", "17; touch pwned3"},
         42,
         "17; touch pwned3\r\n",
         "this call's drop file\r\n",
         "unset"},
        {{"1", "2", "$(touch pwned4)\n42 ' \" \\ %s %n"},
         42,
         "$(touch pwned4)\n42 ' \" \\ %s %n\r\n",
         "this call's drop file\r\n",
         "unset"},
        {{"1", "2", "17", odd, "`touch pwned7`; $(touch pwned8) |"},
         42,
         "17\r\n",
         "the odd directory's drop file\r\n",
         "`touch pwned7`; $(touch pwned8) |"},
        {{"1", "2", "17", "$(touch pwned9)"}, 6, "", "", ""},
        {{"1", "2", "17", "*"}, 6, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.args.back()));
        fs::remove(node.record + ".usernum");
        ScriptRun run = node.Launch();
        run.args = c.args;
        EXPECT_EQ(RunLauncher(run), c.code);
        if (c.code == 42) {
            EXPECT_EQ(node.Recorded("usernum"), c.usernum);
            EXPECT_EQ(node.Recorded("dorinfo"), c.dorinfo);
            EXPECT_EQ(node.Recorded("binding"), c.binding);
        }
        EXPECT_EQ(node.Runs(), ".lock\n");
    }
    for (const auto& entry : fs::recursive_directory_iterator(node.drives.node.Path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("pwned", 0), std::string::npos)
            << entry.path();
    }
    EXPECT_TRUE(fs::is_directory(node.bbs + "/" + odd));
}

// run/ in the program directory must be a directory of this user's own:
// a link there (to a RAM disk, say), a dangling one, a file or another
// user's directory ends the call with 6 and a line naming it, and nothing
// it points at is touched; so does a link as the lock of run/ itself.
TEST(InstallerLauncher, RunThatIsNotADirectoryOfItsOwnIsRefused) {
    enum class Run { LinkToADirectory, DanglingLink, File, OthersDirectory, LockLink };
    for (Run kind : {Run::LinkToADirectory, Run::DanglingLink, Run::File, Run::OthersDirectory,
                     Run::LockLink}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ExampleNode node;
        std::string runs = node.program + "/run";
        SysopsFiles(node.drives.node, "ramdisk");
        std::map<std::string, std::string> before = Tree(node.drives.node / "ramdisk");
        switch (kind) {
        case Run::LinkToADirectory:
            fs::create_directory_symlink(node.drives.node / "ramdisk", runs);
            break;
        case Run::DanglingLink:
            fs::create_directory_symlink(node.drives.node / "nowhere", runs);
            break;
        case Run::File: node.drives.node.Write("d/doors/msg/run", "a file\n"); break;
        case Run::OthersDirectory:
            if (geteuid() != 0) {
                continue; // only root can give a directory away
            }
            fs::create_directory(runs);
            ASSERT_EQ(chown(runs.c_str(), 65534, 65534), 0);
            break;
        case Run::LockLink:
            fs::create_directory(runs);
            fs::create_symlink(node.drives.node / "ramdisk/new lock", runs + "/.lock");
            break;
        }
        LauncherEnd end = RunLauncherFor(node.Launch());
        EXPECT_EQ(end.code, 6);
        ExpectOneLineNaming(end.errors, kind == Run::LockLink ? runs + "/.lock" : runs);
        EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
        EXPECT_EQ(Tree(node.drives.node / "ramdisk"), before);
        EXPECT_FALSE(node.drives.node.Exists("nowhere"));
        if (kind == Run::File) {
            EXPECT_EQ(node.drives.node.Read("d/doors/msg/run"), "a file\n");
        }
        if (kind == Run::OthersDirectory || kind == Run::LockLink) {
            EXPECT_EQ(node.Runs(), kind == Run::LockLink ? ".lock\n" : "");
        }
    }
}

// Under a careless umask (000) nothing the call makes is writable by group
// or others: run/ and its lock, and what the door makes (it inherits the
// launcher's umask). A drop-file reader that another user could have put
// or changed is never run: the launcher takes the next one.
TEST(InstallerLauncher, NothingItMakesOrRunsIsOpenToOthersWhateverTheUmask) {
    ExampleNode node("");
    node.Drop("DOOR32.SYS", harness::Door32Sys());
    ScriptRun run = node.Launch();
    run.args = {"1", "2", ""};
    run.hostSetUp = "umask 000";
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
    for (const std::string& made : {node.program + "/run", node.program + "/run/.lock"}) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << made << " " << std::oct << st.st_mode;
    }
    EXPECT_EQ(std::stoi(node.Recorded("umask"), nullptr, 8) & 022, 022) << node.Recorded("umask");
}

// A run/ that cannot be made, or is another user's, ends the call with 6
// and a line that gives the cause in words and the fix: the error, a
// read-only filesystem, the owner and the user the launcher runs as.
TEST(InstallerLauncher, RunThatCannotBeUsedSaysWhyAndHowToMendIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: a read-only mount and a directory given away";
    }
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "a read-only program directory" : "another user's run/");
        ExampleNode node;
        std::string runs = node.program + "/run";
        harness::ScratchMount mount;
        std::string said;
        if (readOnly) {
            ASSERT_TRUE(mount.ReadOnly(node.program));
            said = "cannot make " + runs + ": Read-only file system: " + node.program +
                   " is on a read-only filesystem; remount it writable";
        } else {
            fs::create_directory(runs);
            ASSERT_EQ(chown(runs.c_str(), 65534, 65534), 0);
            passwd* other = getpwuid(65534);
            std::string owner = other != nullptr ? other->pw_name : "UNKNOWN";
            passwd* self = getpwuid(0);
            std::string me = self != nullptr ? self->pw_name : "0";
            said = runs + " is not this user's own: it belongs to " + owner +
                   " and the launcher runs as " + me + "; give it to " + me + " (chown -R " + me +
                   " " + runs + ")";
        }
        LauncherEnd end = RunLauncherFor(node.Launch());
        EXPECT_EQ(end.code, 6);
        ExpectOneLineNaming(end.errors, said);
        EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
    }
}

// The sweep of killed calls' leftovers takes only directories of the
// launcher's own name form, real ones, of this user, on run/'s own
// filesystem, and writes into none of them: a link named like a call keeps
// its target as it was (and stays), a directory that is not a call's stays.
TEST(InstallerLauncher, SweepTakesOnlyRunDirectoriesOfItsOwn) {
    ExampleNode node;
    harness::NodeDir elsewhere;
    SysopsFiles(elsewhere, "dir");
    elsewhere.Write("file", "a file elsewhere\n");
    std::map<std::string, std::string> before = Tree(elsewhere.Path());
    std::string runs = node.program + "/run";
    fs::create_directory(runs);
    fs::create_directory_symlink(elsewhere / "dir", runs + "/12345");
    fs::create_symlink(elsewhere / "file", runs + "/4711.2");
    fs::create_symlink(elsewhere / "no lock here", runs + "/777");
    // A call's directory whose lock is a link: never opened.
    node.drives.node.MakeDir("d/doors/msg/run/4712");
    fs::create_symlink(elsewhere / "lock", runs + "/4712/.lock");
    for (const char* name : {"notes", "12x", "1.2.3", ".9", "9."}) {
        node.drives.node.MakeDir(std::string("d/doors/msg/run/") + name);
        node.drives.node.Write(std::string("d/doors/msg/run/") + name + "/kept", "kept\n");
    }
    LeaveRun(node, "4713"); // a killed call's: goes
    harness::ScratchMount mount;
    node.drives.node.MakeDir("d/doors/msg/run/4714");
    bool mounted = mount.Tmpfs(runs + "/4714", "64k");
    if (mounted) {
        node.drives.node.Write("d/doors/msg/run/4714/other disk", "kept\n");
    }

    ScriptRun run = node.Launch();
    run.env["STUB_EXIT"] = "0";
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        LauncherEnd end = RunLauncherFor(run);
        EXPECT_EQ(end.code, 0) << Visible(end.errors);
        EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
        EXPECT_EQ(Tree(elsewhere.Path()), before);
        EXPECT_EQ(node.Runs(), std::string(".9\n.lock\n1.2.3\n12345\n12x\n4711.2\n4712\n") +
                                   (mounted ? "4714\n" : "") + "777\n9.\nnotes\n");
        EXPECT_EQ(node.drives.node.Read("d/doors/msg/run/notes/kept"), "kept\n");
        if (mounted) {
            EXPECT_EQ(node.drives.node.Read("d/doors/msg/run/4714/other disk"), "kept\n");
        }
    }
}

// Every file of the run directory is checked as it is written: one that
// cannot be (past the host's file-size limit here, of 512 bytes) ends the
// call with 6 and a line naming it before the door starts, and the run
// directory goes with what was written into it.
TEST(InstallerLauncher, SetUpThatCannotBeWrittenEndsWithSix) {
    const std::string big(600, 'x');
    struct Case {
        std::string file;
        std::function<void(ExampleNode&, ScriptRun&)> setUp;
    } cases[] = {
        {"usernum.tvr", [&](ExampleNode&, ScriptRun& run) { run.args[2] = big; }},
        {"dorinfo1.def", [&](ExampleNode& node, ScriptRun&) { node.Drop("DORINFO1.DEF", big); }},
        {"exitinfo.bbs", [&](ExampleNode& node, ScriptRun&) { node.Drop("EXITINFO.BBS", big); }},
        {"tovri4.cfg",
         [&](ExampleNode& node, ScriptRun&) {
             node.drives.node.Write("d/doors/msg/tovri4.cfg", "C:\\" + big + "\r\n");
         }},
        {"tovri4.cfg",
         [&](ExampleNode& node, ScriptRun&) {
             node.drives.node.Write("d/doors/msg/tovri4.cfg", big + "\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExampleNode node;
        ScriptRun run = node.Launch();
        run.fileSizeLimit = 1;
        c.setUp(node, run);
        std::string bbsFiles = node.drives.node.List("c/bbs");
        LauncherEnd end = RunLauncherFor(run);
        EXPECT_EQ(end.code, 6);
        ExpectOneLineNaming(end.errors, "/run/");
        ExpectOneLineNaming(end.errors, c.file);
        EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
        EXPECT_EQ(node.Runs(), ".lock\n");
        EXPECT_EQ(node.drives.node.List("c/bbs"), bbsFiles);
    }
}

// A program directory on a full disk: the first copy fails, and the door
// is never started on empty files.
TEST(InstallerLauncher, FullProgramDiskEndsWithSixBeforeTheDoorStarts) {
    ExampleNode node;
    harness::ScratchMount mount;
    node.drives.node.MakeDir("d/doors/msg/run");
    if (!mount.Tmpfs(node.program + "/run", "64k")) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    ASSERT_TRUE(harness::FillDisk(node.program + "/run/.filler"));
    LauncherEnd end = RunLauncherFor(node.Launch());
    EXPECT_EQ(end.code, 6);
    ExpectOneLineNaming(end.errors, "dorinfo1.def"); // the first file the call writes
    EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
    EXPECT_EQ(node.Runs(), ".filler\n.lock\n");
}

// A host's EXITINFO.BBS that is a link to the file it keeps elsewhere is
// given back through the link: the link stays, its target (through a chain
// of links too) holds the door's version with its own modes, and nothing
// is left beside it. A link to anything but a regular file is not the
// host's EXITINFO.BBS.
TEST(InstallerLauncher, HostExitInfoGivenBackThroughItsLink) {
    for (bool chain : {false, true}) {
        SCOPED_TRACE(chain ? "a chain of links" : "one link");
        ExampleNode node;
        node.drives.node.MakeDir("host/users");
        node.drives.node.Write("host/users/EXITINFO.BBS", "the host's exitinfo");
        const fs::perms modes =
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
        fs::permissions(node.drives.node / "host/users/EXITINFO.BBS", modes);
        std::string link = node.bbs + "/EXITINFO.BBS";
        if (chain) {
            fs::create_symlink("users/EXITINFO.BBS", node.drives.node / "host/current");
            fs::create_symlink("../../host/current", link);
        } else {
            fs::create_symlink(node.drives.node / "host/users/EXITINFO.BBS", link);
        }
        fs::path pointsTo = fs::read_symlink(link);
        ScriptRun run = node.Launch();
        run.env["STUB_EXITINFO"] = "converted back";
        EXPECT_EQ(RunLauncher(run), 42);
        EXPECT_EQ(node.Recorded("exitinfo"), "the host's exitinfo");
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_EQ(node.drives.node.Read("host/users/EXITINFO.BBS"), "converted back");
        EXPECT_EQ(fs::status(node.drives.node / "host/users/EXITINFO.BBS").permissions(), modes);
        EXPECT_EQ(node.drives.node.List("host/users"), "EXITINFO.BBS\n");
    }

    ExampleNode node;
    node.drives.node.MakeDir("host/a directory");
    std::string link = node.bbs + "/EXITINFO.BBS";
    fs::create_directory_symlink(node.drives.node / "host/a directory", link);
    ScriptRun run = node.Launch();
    run.env["STUB_EXITINFO"] = "converted back";
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Recorded("exitinfo"), "the program directory's exitinfo");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(node.drives.node.List("host/a directory"), "");
}

// The sixth argument names a log file in the program directory: the
// door's standard error (its local copy and exit report under the stdio
// binding) and the launcher's own reasons go there, appended call after
// call, and nothing to the host's standard error.
TEST(InstallerLauncher, LogFileInTheProgramDirectory) {
    ExampleNode node;
    ScriptRun run = node.Launch();
    run.args = {"1", "2", "17", "", "", "tovri4.log"};
    for (const char* report : {"first call's report\r\n", "second call's report\r\n"}) {
        run.env["STUB_STDERR"] = report;
        LauncherEnd end = RunLauncherFor(run);
        EXPECT_EQ(end.code, 42);
        EXPECT_EQ(end.errors, "");
    }
    EXPECT_EQ(node.Recorded("dorinfo"), "this call's drop file\r\n");
    EXPECT_EQ(node.drives.node.Read("d/doors/msg/tovri4.log"),
              "first call's report\r\nsecond call's report\r\n");

    run.args = {"1", "2", "17", node.drives.node / "no such node", "stdio", "tovri4.log"};
    LauncherEnd end = RunLauncherFor(run);
    EXPECT_EQ(end.code, 6);
    EXPECT_EQ(end.errors, "");
    std::string log = node.drives.node.Read("d/doors/msg/tovri4.log");
    EXPECT_EQ(log.rfind("first call's report\r\nsecond call's report\r\ntovri.sh: ", 0), 0u)
        << Visible(log);
    EXPECT_NE(log.find("no such node"), std::string::npos) << Visible(log);
}

// A log that is not a plain file of the program directory's own ends the
// call with 6 and a line on the host's standard error; nothing is written.
TEST(InstallerLauncher, LogThatIsNotAFileOfItsOwnIsRefused) {
    for (const char* name : {"../tovri4.log", "logs/tovri4.log", ".", "..", "run", "tovri4",
                             "TOVRI4.CFG", "ExitInfo.Bbs", "fifo", "a directory"}) {
        SCOPED_TRACE(name);
        ExampleNode node;
        node.drives.node.MakeDir("d/doors/msg/logs");
        node.drives.node.MakeDir("d/doors/msg/a directory");
        node.drives.node.MakeDir("d/doors/msg/run");
        ASSERT_EQ(mkfifo((node.program + "/fifo").c_str(), 0600), 0);
        std::map<std::string, std::string> before = Tree(node.drives.node.Path());
        ScriptRun run = node.Launch();
        run.args = {"1", "2", "17", ".", "stdio", name};
        LauncherEnd end = RunLauncherFor(run);
        EXPECT_EQ(end.code, 6);
        ExpectOneLineNaming(end.errors, name);
        EXPECT_EQ(Tree(node.drives.node.Path()), before);
    }
}

// Nor is a log any file the door, the launcher or the installer use or run
// there, in any case (the reader, the launcher and TOVRI.BAT where the
// program directory is the main BBS directory too, the drop files, the
// user number, the gfiles files), nor a link of either kind: a symbolic
// link's target is never written or made, a hard link to a program never
// appended to.
TEST(InstallerLauncher, LogThatIsAFileInUseOrALinkIsRefused) {
    for (const char* name :
         {"Tovri4-Install", "tovri.sh", "TOVRI.BAT", "USERNUM.TVR", "dorinfo1.def", "Door32.Sys",
          "DOOR.SYS", "chain.txt", "AUTO.MSG", "sysop.log", "exitinfo.bbs.tovri12", "evil.log",
          "dangling.log", "hard.log"}) {
        SCOPED_TRACE(name);
        ExampleNode node;
        node.drives.node.Write("elsewhere", "not the log's\n");
        fs::create_symlink(node.drives.node / "elsewhere", node.program + "/evil.log");
        fs::create_symlink(node.drives.node / "nowhere", node.program + "/dangling.log");
        fs::create_hard_link(node.program + "/tovri4", node.program + "/hard.log");
        std::map<std::string, std::string> before = Tree(node.drives.node.Path());
        ScriptRun run = node.Launch();
        run.args = {"1", "2", "17", ".", "stdio", name};
        LauncherEnd end = RunLauncherFor(run);
        EXPECT_EQ(end.code, 6);
        ExpectOneLineNaming(end.errors, name);
        EXPECT_EQ(Tree(node.drives.node.Path()), before);
        EXPECT_FALSE(node.drives.node.Exists("nowhere"));
    }
}

namespace {

// The dorinfo1.def the launcher makes for the caller of the DOOR32.SYS or
// DOOR.SYS the harness writes (harness::Door32Sys, harness::DoorSys), on
// port `port`.
std::string MadeFromDoor32(const std::string& port, const std::string& graphics = "1") {
    return harness::TextLines({"Some BBS 1.0", "", "", port, "38400 BAUD,N,8,1", "0", "Jz", "", "",
                               graphics, "50", "45"});
}
std::string MadeFromDoorSys(const std::string& port) {
    return harness::TextLines({"the BBS", "", "", port, "57600 BAUD,N,8,1", "0", "ellie", "",
                               "Anywhere", "1", "10", "256"});
}

const std::string HostDorInfo = "the host's own DORINFO1.DEF\r\n";

} // namespace

// What DOOR32.SYS, DOOR.SYS or CHAIN.TXT gives that the call lacks: the user
// number when none is given (empty or -), from the first found of the
// three; the line (DOOR32.SYS's handle) when no binding is given, by
// argument or FOSSIL_COM1; a dorinfo1.def made from DOOR32.SYS or DOOR.SYS
// when the host wrote no DORINFO<n>.DEF (whose is taken as it is).
TEST(InstallerLauncher, HostDropFilesGiveWhatTheCallLacks) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string fossil; // FOSSIL_COM1 in the host's environment
        std::string usernum, dorinfo, binding;
    } cases[] = {
        {"DOOR32.SYS",
         {{"DOOR32.SYS", harness::Door32Sys()}},
         {"1", "2", ""},
         "",
         "17\r\n",
         MadeFromDoor32("COM1"),
         "telnet:5"},
        {"DOOR32.SYS, user number -",
         {{"DOOR32.SYS", harness::Door32Sys()}},
         {"1", "2", "-"},
         "",
         "17\r\n",
         MadeFromDoor32("COM1"),
         "telnet:5"},
        {"a given user number wins",
         {{"door32.sys", harness::Door32Sys()}},
         {"1", "2", "42"},
         "",
         "42\r\n",
         MadeFromDoor32("COM1"),
         "telnet:5"},
        {"a given binding wins",
         {{"DOOR32.SYS", harness::Door32Sys()}},
         {"1", "2", "", ".", "tcp:127.0.0.1:2323"},
         "",
         "17\r\n",
         MadeFromDoor32("COM1"),
         "tcp:127.0.0.1:2323"},
        {"FOSSIL_COM1 wins",
         {{"DOOR32.SYS", harness::Door32Sys({{1, "0"}, {2, "-1"}})}},
         {"1", "2", ""},
         "stdio",
         "17\r\n",
         MadeFromDoor32("COM1"),
         "stdio"},
        {"serial, a descriptor",
         {{"DOOR32.SYS", harness::Door32Sys({{1, "1"}, {2, "4"}})}},
         {"1", "2", ""},
         "",
         "17\r\n",
         MadeFromDoor32("COM1"),
         "fd:4"},
        {"a local caller",
         {{"DOOR32.SYS", harness::Door32Sys({{1, "0"}, {10, "0"}})}},
         {"1", "2", ""},
         "",
         "17\r\n",
         MadeFromDoor32("COM0", "0"),
         "unset"},
        {"DOOR.SYS",
         {{"DOOR.SYS", harness::DoorSys()}},
         {"1", "2", ""},
         "",
         "3\r\n",
         MadeFromDoorSys("COM1"),
         "unset"},
        {"DOOR.SYS, a local caller",
         {{"door.sys", harness::DoorSys({{1, "COM0:"}})}},
         {"1", "2", "-"},
         "",
         "3\r\n",
         MadeFromDoorSys("COM0"),
         "unset"},
        {"CHAIN.TXT alone",
         {{"CHAIN.TXT", "99\r\nJOHN\r\n"}},
         {"1", "2", ""},
         "",
         "99\r\n",
         "none",
         "unset"},
        {"DORINFO1.DEF with CHAIN.TXT",
         {{"dorinfo1.def", HostDorInfo}, {"chain.txt", "99\r\nJOHN\r\n"}},
         {"1", "2", ""},
         "",
         "99\r\n",
         HostDorInfo,
         "unset"},
        {"DORINFO1.DEF with DOOR32.SYS",
         {{"DORINFO1.DEF", HostDorInfo}, {"DOOR32.SYS", harness::Door32Sys()}},
         {"1", "2", ""},
         "",
         "17\r\n",
         HostDorInfo,
         "telnet:5"},
        {"DOOR32.SYS first of the three",
         {{"DOOR32.SYS", harness::Door32Sys()},
          {"DOOR.SYS", harness::DoorSys()},
          {"CHAIN.TXT", "99\r\n"}},
         {"1", "2", ""},
         "",
         "17\r\n",
         MadeFromDoor32("COM1"),
         "telnet:5"},
        {"DOOR.SYS before CHAIN.TXT",
         {{"DOOR.SYS", harness::DoorSys()}, {"CHAIN.TXT", "99\r\n"}},
         {"1", "2", "-"},
         "",
         "3\r\n",
         MadeFromDoorSys("COM1"),
         "unset"},
        {"user number - and no drop file to give it",
         {{"DORINFO2.DEF", HostDorInfo}},
         {"1", "2", "-"},
         "",
         "\r\n",
         HostDorInfo,
         "unset"},
        // Nothing is asked of it: a broken DOOR32.SYS is not read.
        {"all given",
         {{"DORINFO1.DEF", HostDorInfo}, {"DOOR32.SYS", "2\r\nsocket\r\n"}},
         {"1", "2", "42", ".", "fd:3"},
         "",
         "42\r\n",
         HostDorInfo,
         "fd:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExampleNode node("");
        for (const auto& [name, bytes] : c.files) {
            node.Drop(name, bytes);
        }
        ScriptRun run = node.Launch();
        run.args = c.args;
        if (!c.fossil.empty()) {
            run.env["FOSSIL_COM1"] = c.fossil;
        }
        EXPECT_EQ(RunLauncher(run), 42);
        EXPECT_EQ(node.Recorded("usernum"), c.usernum);
        EXPECT_EQ(Visible(node.Recorded("dorinfo")), Visible(c.dorinfo));
        EXPECT_EQ(node.Recorded("binding"), c.binding);
        EXPECT_EQ(node.Runs(), ".lock\n");
    }
}

// Of the case variants of one drop file the newest is taken, as of several
// nodes' DORINFO<n>.DEF; and of drop files of different kinds the newest
// is the call's, with those written together with it: one an earlier call
// left minutes before is not read, whatever its kind.
TEST(InstallerLauncher, NewestDropFileOfEachKindAndOfAll) {
    const auto minutesAgo = [](int minutes) {
        return fs::file_time_type::clock::now() - std::chrono::minutes(minutes);
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // oldest first
        std::vector<int> ages;                                  // minutes, each file's
        std::string usernum, dorinfo, binding, exitinfo = "the program directory's exitinfo";
    } cases[] = {
        {"DOOR32.SYS beside a newer door32.sys",
         {{"DOOR32.SYS", harness::Door32Sys({{5, "41"}})}, {"door32.sys", harness::Door32Sys()}},
         {3, 0},
         "17\r\n",
         MadeFromDoor32("COM1"),
         "telnet:5"},
        {"door.sys beside a newer DOOR.SYS",
         {{"door.sys", harness::DoorSys({{26, "41"}})}, {"DOOR.SYS", harness::DoorSys()}},
         {3, 0},
         "3\r\n",
         MadeFromDoorSys("COM1"),
         "unset"},
        {"an earlier call's DORINFO1.DEF, this call's DOOR32.SYS",
         {{"DORINFO1.DEF", HostDorInfo}, {"DOOR32.SYS", harness::Door32Sys()}},
         {5, 0},
         "17\r\n",
         MadeFromDoor32("COM1"),
         "telnet:5"},
        {"an earlier call's DOOR32.SYS, this call's DORINFO1.DEF",
         {{"DOOR32.SYS", harness::Door32Sys()}, {"DORINFO1.DEF", HostDorInfo}},
         {5, 0},
         "\r\n",
         HostDorInfo,
         "unset"},
        {"an earlier call's CHAIN.TXT, this call's DOOR.SYS",
         {{"CHAIN.TXT", "99\r\n"}, {"DOOR.SYS", harness::DoorSys()}},
         {5, 0},
         "3\r\n",
         MadeFromDoorSys("COM1"),
         "unset"},
        {"EXITINFO.BBS beside a newer exitinfo.bbs",
         {{"DORINFO1.DEF", HostDorInfo}, {"EXITINFO.BBS", "older"}, {"exitinfo.bbs", "newer"}},
         {0, 3, 0},
         "\r\n",
         HostDorInfo,
         "unset",
         "newer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExampleNode node("");
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            node.Drop(c.files[i].first, c.files[i].second);
            fs::last_write_time(node.bbs + "/" + c.files[i].first, minutesAgo(c.ages[i]));
        }
        ScriptRun run = node.Launch();
        run.args = {"1", "2", "-"};
        EXPECT_EQ(RunLauncher(run), 42);
        EXPECT_EQ(node.Recorded("usernum"), c.usernum);
        EXPECT_EQ(Visible(node.Recorded("dorinfo")), Visible(c.dorinfo));
        EXPECT_EQ(node.Recorded("binding"), c.binding);
        EXPECT_EQ(node.Recorded("exitinfo"), c.exitinfo);
    }
}

// A give-back killed midway leaves its temporary beside the host's
// EXITINFO.BBS; the next call that gives the file back removes it, once the
// launcher named in it is gone. Nothing else there is touched.
TEST(InstallerLauncher, GiveBackLeftoversOfKilledCallsGo) {
    ExampleNode node;
    node.Drop("EXITINFO.BBS", "the host's exitinfo");
    int gone = 4194000;
    while (kill(gone, 0) == 0 || errno != ESRCH) {
        --gone;
    }
    const std::string live = std::to_string(getpid());
    node.Drop("EXITINFO.BBS.tovri" + std::to_string(gone), "a killed give-back's");
    node.Drop("EXITINFO.BBS.tovri" + live, "a live give-back's");
    node.Drop("EXITINFO.BBS.tovrix", "the sysop's");
    fs::create_symlink(node.bbs + "/EXITINFO.BBS.tovrix",
                       node.bbs + "/EXITINFO.BBS.tovri" + std::to_string(gone - 1));
    ScriptRun run = node.Launch();
    run.env["STUB_EXITINFO"] = "converted back";
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.drives.node.Read("c/bbs/EXITINFO.BBS"), "converted back");
    EXPECT_FALSE(node.drives.node.Exists("c/bbs/EXITINFO.BBS.tovri" + std::to_string(gone)));
    EXPECT_EQ(node.drives.node.Read("c/bbs/EXITINFO.BBS.tovri" + live), "a live give-back's");
    EXPECT_EQ(node.drives.node.Read("c/bbs/EXITINFO.BBS.tovrix"), "the sysop's");
    EXPECT_TRUE(fs::is_symlink(node.bbs + "/EXITINFO.BBS.tovri" + std::to_string(gone - 1)));
}

// A program directory that is the file system's root (an installation into
// an empty answer's drive root, with the drive unmapped) is never worked
// in: its run/ would be the system's /run.
TEST(InstallerLauncher, RootAsTheProgramDirectoryIsRefused) {
    for (const char* root : {"/", "//", "/."}) {
        SCOPED_TRACE(root);
        ExampleNode node;
        std::string script = node.drives.node.Read("c/bbs/tovri.sh");
        std::size_t at = script.find("\nprogram=");
        ASSERT_NE(at, std::string::npos);
        script.replace(at + 1, script.find('\n', at + 1) - at - 1,
                       std::string("program='") + root + "'");
        node.drives.node.Write("c/bbs/tovri.sh", script);
        LauncherEnd end = RunLauncherFor(node.Launch());
        EXPECT_EQ(end.code, 6);
        ExpectOneLineNaming(end.errors, "the root of the file system");
        EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
    }
}

// TOVRI4_BBS names the board in a dorinfo1.def made from DOOR32.SYS (whose
// line 4 Synchronet fills with its software's name) or DOOR.SYS (which
// names none), by its first line; a host's own DORINFO<n>.DEF keeps its
// name.
TEST(InstallerLauncher, TheBoardsNameFromTovri4Bbs) {
    auto named = [](const std::string& made, const std::string& name) {
        return name + made.substr(made.find("\r\n"));
    };
    struct Case {
        const char* what;
        std::string file, bytes, bbs, dorinfo;
    } cases[] = {
        {"DOOR32.SYS", "DOOR32.SYS", harness::Door32Sys(), "Fenwick BBS",
         named(MadeFromDoor32("COM1"), "Fenwick BBS")},
        {"DOOR.SYS", "door.sys", harness::DoorSys(), "Fenwick BBS",
         named(MadeFromDoorSys("COM1"), "Fenwick BBS")},
        {"its first line alone", "DOOR32.SYS", harness::Door32Sys(), "Fenwick BBS\r\nCOM2\n",
         named(MadeFromDoor32("COM1"), "Fenwick BBS")},
        {"empty: the drop file's", "DOOR32.SYS", harness::Door32Sys(), "", MadeFromDoor32("COM1")},
        {"a host's own DORINFO1.DEF", "DORINFO1.DEF", HostDorInfo, "Fenwick BBS", HostDorInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExampleNode node("");
        node.Drop(c.file, c.bytes);
        ScriptRun run = node.Launch();
        run.args = {"1", "2", "17", ".", "fd:3"};
        run.env["TOVRI4_BBS"] = c.bbs;
        EXPECT_EQ(RunLauncher(run), 42);
        EXPECT_EQ(Visible(node.Recorded("dorinfo")), Visible(c.dorinfo));
    }
}

// A DOOR32.SYS, DOOR.SYS or CHAIN.TXT that the call needs and cannot use
// ends it with 5 and one line naming the file and what is wrong, at once:
// no door runs, nothing is written but in the run directory, which goes.
TEST(InstallerLauncher, UnusableHostDropFilesEndWithFive) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"DOOR32.SYS", "", "is empty"},
        {"DOOR32.SYS", "2\r\n5\r\n38400\r\n", "is too short: 3 lines, DOOR32.SYS has 11"},
        {"door32.sys", harness::Door32Sys({{2, "socket"}}),
         "line 2 (the comm or socket handle) is not a number"},
        {"DOOR32.SYS",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0",
                     13) +
             std::string(4000, '\0'),
         "holds binary data (byte 0x7F in line 1), not text"},
        {"DOOR32.SYS", std::string(200 * 1024, 'x') + "\r\n", "line 1 is longer than 255 bytes"},
        {"DOOR32.SYS", harness::Door32Sys({{2, "-1"}}),
         "line 2 (the caller's line) is -1, no descriptor: give the door's line as the binding"},
        {"DOOR.SYS", harness::DoorSys({{26, "ellie"}}),
         "line 26 (the user number) is not a number"},
        {"CHAIN.TXT", "JOHN DOE\r\n", "line 1 (the user number) is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.why);
        ExampleNode node("");
        node.Drop(c.name, c.bytes);
        std::string bbs = node.drives.node.List("c/bbs");
        ScriptRun run = node.Launch();
        run.args = {"1", "2", ""};
        auto start = std::chrono::steady_clock::now();
        LauncherEnd end = RunLauncherFor(run);
        EXPECT_EQ(end.code, 5);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(end.errors, "tovri.sh: ./" + c.name + ": " + c.why + "\n");
        EXPECT_FALSE(node.drives.node.Exists("record.cwd")) << "the door ran";
        EXPECT_EQ(node.drives.node.List("c/bbs"), bbs);
        EXPECT_EQ(node.drives.node.List("d/doors/msg"), "exitinfo.bbs\nrun\ntovri4\ntovri4.cfg\n");
        EXPECT_EQ(node.Runs(), ".lock\n");
    }
}

// The launcher is the door installed with the tovri4-install that wrote
// the script, else the one on PATH, else the program directory's; one that
// another user could have put or changed is never run, and without one the
// call ends with 6 before anything is made.
TEST(InstallerLauncher, LauncherFromTheInstallationPathOrProgramDirectory) {
    ExampleNode node("");
    node.Drop("DOOR32.SYS", harness::Door32Sys());
    // As if the installation had moved away since.
    std::string script = node.drives.node.Read("c/bbs/tovri.sh");
    std::size_t at = script.find("\nlauncher=");
    ASSERT_NE(at, std::string::npos);
    script.replace(at + 1, script.find('\n', at + 1) - at - 1, "launcher='/nowhere/tovri4'");
    node.drives.node.Write("c/bbs/tovri.sh", script);
    fs::remove(node.program + "/tovri4");

    // The host's PATH without a tovri4 that this machine has installed
    // (the package's, or make install's).
    std::string path;
    std::istringstream dirs(HostEnvironment()["PATH"]);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/tovri4").c_str(), X_OK) != 0) {
            path += (path.empty() ? "" : ":") + dir;
        }
    }
    ScriptRun run = node.Launch();
    run.args = {"1", "2", ""};
    run.env["PATH"] = path;
    LauncherEnd end = RunLauncherFor(run);
    EXPECT_EQ(end.code, 6);
    ExpectOneLineNaming(end.errors, "no tovri4 to run the call");
    EXPECT_FALSE(node.drives.node.Exists("d/doors/msg/run"));

    // One of the sysop's own on PATH runs the call; in a directory others
    // may write, or writable by others itself, it is never run.
    node.drives.node.MakeDir("bin");
    const std::string planted = node.drives.node / "bin/tovri4";
    node.drives.node.Write("bin/tovri4", "#!/bin/sh\n: >\"$STUB_RECORD.planted\"\nexit 42\n");
    run.env["PATH"] = (node.drives.node / "bin") + ":" + path;
    const auto ownerOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (bool writableFile : {true, false}) {
        SCOPED_TRACE(writableFile ? "a launcher others may write"
                                  : "in a directory others may write");
        fs::permissions(planted, writableFile ? fs::perms::all : ownerOnly);
        fs::permissions(node.drives.node / "bin", writableFile ? ownerOnly : fs::perms::all);
        EXPECT_EQ(RunLauncher(run), 6);
        EXPECT_FALSE(node.drives.node.Exists("record.planted"));
    }
    fs::permissions(node.drives.node / "bin", ownerOnly);
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_TRUE(node.drives.node.Exists("record.planted")) << "the sysop's own launcher";

    // The door program on PATH launches the call, the program directory's
    // door serves it.
    fs::remove(planted);
    fs::copy_file(TOVRI_DOOR_PATH, planted);
    PlaceStubDoor(node.program + "/tovri4");
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
    EXPECT_EQ(node.Recorded("binding"), "telnet:5");
}

// A binding that names a descriptor the host handed nothing on, which the
// launcher holds for the run directory's lock, finds it closed in the door
// (the door then says so): the lock file never becomes the caller's line.
// The host's own descriptors reach the door on their numbers.
TEST(InstallerLauncher, TheLaunchersLockIsNoLine) {
    ExampleNode node;
    auto doorFds = [&] {
        std::map<std::string, std::string> open;
        std::istringstream lines(node.Recorded("fds"));
        for (std::string fd, target; lines >> fd >> target;) {
            open[fd] = target;
        }
        return open;
    };
    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    std::string lockFd;
    for (const auto& [fd, target] : doorFds()) {
        if (target.ends_with("/.lock") && !target.ends_with("/run/.lock")) {
            lockFd = fd;
        }
    }
    ASSERT_FALSE(lockFd.empty()) << node.Recorded("fds");

    for (const std::string& binding : {"telnet:" + lockFd, "fd:0" + lockFd}) {
        SCOPED_TRACE(binding);
        ScriptRun run = node.Launch();
        run.args = {"1", "2", "17", ".", binding};
        EXPECT_EQ(RunLauncher(run), 42);
        EXPECT_EQ(node.Recorded("binding"), binding);
        EXPECT_FALSE(doorFds().contains(lockFd)) << node.Recorded("fds");
    }
}
