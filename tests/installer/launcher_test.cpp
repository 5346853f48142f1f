// tovri.sh, run as a host runs it: from the host's directory (or naming the
// drop-file directory) with the caller's user number as the third argument,
// a stand-in door in place that records what it was handed.
#include "installer/shell_quote.h"
#include "tests/harness/child.h"
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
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
    int hangUp = SIGTERM;
    bool toGroup = true;
};

std::map<std::string, std::string> HostEnvironment() {
    std::map<std::string, std::string> env = harness::DoorEnvironment();
    std::erase_if(env, [](const auto& kv) { return kv.first.rfind("DOS_DRIVE_", 0) == 0; });
    return env;
}

// Runs the script in a process group of its own and returns its exit code
// (-1 when it did not end in time).
int RunLauncher(const ScriptRun& run) {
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
    harness::ChildSetup setup;
    setup.directory = run.directory;
    setup.ownGroup = true;
    harness::Child launcher = harness::StartProgram(setup, run.script, run.args, env);
    bool hungUp = run.waitMarker.empty();
    return launcher.Wait(std::chrono::seconds(20), [&] {
        if (!hungUp && fs::exists(run.waitMarker)) {
            if (run.toGroup) {
                launcher.Signal(run.hangUp);
            } else {
                launcher.SignalLeader(run.hangUp);
            }
            hungUp = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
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
            EXPECT_EQ(RunLauncher(run), 1);
            EXPECT_TRUE(node.drives.node.Exists("door-running"));
            EXPECT_EQ(node.Recorded("usernum"), "17\r\n");
            EXPECT_EQ(node.Runs(), ".lock\n");
        }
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
    const std::string tail = " 1 2 USERNUMBER DROPDIR\r\n";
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
