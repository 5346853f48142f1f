// tovri.sh, run as a host runs it: from the BBS's directory with the
// caller's user number as the third argument, a stand-in door in place.
#include "tests/harness/child.h"
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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
    std::string waitMarker;                 // hang up once the door has made it
};

std::map<std::string, std::string> HostEnvironment() {
    std::map<std::string, std::string> env = harness::Environment();
    std::erase_if(env, [](const auto& kv) { return kv.first.rfind("DOS_DRIVE_", 0) == 0; });
    return env;
}

// Runs the script in a process group of its own and returns its exit code
// (-1 when it did not end in time).
int RunLauncher(const ScriptRun& run) {
    std::map<std::string, std::string> env = HostEnvironment();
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
            launcher.Signal(SIGTERM);
            hungUp = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
}

void PlaceStubDoor(const std::string& path) {
    fs::copy_file(std::string(TOVRI_FIXTURES) + "/installer/stub_door.sh", path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

std::string Canonical(const std::string& path) {
    return fs::canonical(path).string();
}

// The example installed, the host's drop file in the main BBS directory.
struct ExampleNode {
    Drives drives;
    std::string bbs;
    std::string program;
    std::string record;
    ExampleNode() {
        drives.node.MakeDir("c/bbs");
        drives.node.MakeDir("d/doors");
        InstallRun run = RunInstaller(drives, ExampleKeys);
        EXPECT_EQ(run.code, 0) << run.errors;
        bbs = drives.node / "c/bbs";
        program = drives.node / "d/doors/msg";
        record = drives.node / "record";
        drives.node.Write("c/bbs/DORINFO1.DEF", "this call's drop file\r\n");
    }
    ScriptRun Launch() const {
        ScriptRun run;
        run.script = bbs + "/tovri.sh";
        run.directory = bbs;
        run.env = {{"STUB_RECORD", record}, {"STUB_EXIT", "42"}};
        return run;
    }
};

} // namespace

TEST(InstallerLauncher, RunsTheDoorInTheProgramDirectoryAndCleansUp) {
    ExampleNode node;
    PlaceStubDoor(node.program + "/tovri4");
    // The copy of an earlier run, in another case than the host writes it now.
    node.drives.node.Write("d/doors/msg/dorinfo1.def", "an earlier call's drop file\r\n");
    ASSERT_TRUE(Runnable(node.bbs + "/tovri.sh"));
    EXPECT_EQ(RunLauncher(node.Launch()), 42);
    EXPECT_EQ(node.drives.node.Read("record.cwd"), Canonical(node.program) + "\n");
    EXPECT_EQ(node.drives.node.Read("record.usernum"), "17\r\n");
    // The door finds its gfiles directory through drive C as installed.
    EXPECT_EQ(node.drives.node.Read("record.drive"), node.drives.C());
    EXPECT_EQ(node.drives.node.List("d/doors/msg"), "dorinfo1.def\ntovri4\ntovri4.cfg\n");
    EXPECT_EQ(node.drives.node.Read("d/doors/msg/dorinfo1.def"), "this call's drop file\r\n");
}

TEST(InstallerLauncher, DoorFromPathWhenNotInTheProgramDirectory) {
    ExampleNode node;
    node.drives.node.MakeDir("bin");
    PlaceStubDoor(node.drives.node / "bin/tovri4");
    ScriptRun run = node.Launch();
    run.env["PATH"] = (node.drives.node / "bin") + ":" + HostEnvironment()["PATH"];
    run.env["STUB_EXIT"] = "5";
    EXPECT_EQ(RunLauncher(run), 5);
    EXPECT_EQ(node.drives.node.Read("record.cwd"), Canonical(node.program) + "\n");
    EXPECT_EQ(node.drives.node.List("d/doors/msg"), "DORINFO1.DEF\ntovri4.cfg\n");
}

// A hang-up signals the whole group: the door ends on it, and the launcher
// still removes usernum.tvr, so the next caller's number is not read behind
// a stale one.
TEST(InstallerLauncher, HangUpStillRemovesTheUserNumber) {
    ExampleNode node;
    PlaceStubDoor(node.program + "/tovri4");
    ScriptRun run = node.Launch();
    run.waitMarker = node.drives.node / "door-running";
    run.env["STUB_WAIT"] = run.waitMarker;
    EXPECT_EQ(RunLauncher(run), 1);
    EXPECT_TRUE(node.drives.node.Exists("door-running"));
    EXPECT_EQ(node.drives.node.Read("record.usernum"), "17\r\n");
    EXPECT_EQ(node.drives.node.List("d/doors/msg"), "DORINFO1.DEF\ntovri4\ntovri4.cfg\n");
}

TEST(InstallerLauncher, MissingProgramDirectoryEndsWithSix) {
    ExampleNode node;
    fs::remove_all(node.program);
    EXPECT_EQ(RunLauncher(node.Launch()), 6);
    EXPECT_FALSE(node.drives.node.Exists("record.cwd"));
}

// Directory names and drive mappings holding quotes, blanks, $, ` and ( )
// reach the script as plain words: nothing in them runs or breaks it.
TEST(InstallerLauncher, OddDirectoryNamesAreQuotedSafely) {
    harness::NodeDir node;
    std::string c = node / "c drive's $HOME `x`";
    std::string d = node / "d \"drive\" $(touch pwned-drive)";
    std::string bbs = c + "/my bbs's";
    fs::create_directories(bbs);
    fs::create_directories(d);
    harness::StartOptions opts;
    opts.program = TOVRI_INSTALL_PATH;
    opts.directory = node.Path();
    opts.env = {{"DOS_DRIVE_C", c}, {"DOS_DRIVE_D", d}};
    std::string programDir = "it's $(touch pwned) \"x\" `touch pwned2` ${PATH}; exit 9";
    opts.stdinBytes = "d" + programDir + "\rc" + "my bbs's\ry";
    opts.closeStdin = true;
    harness::Program installer(opts);
    ASSERT_EQ(installer.Wait(std::chrono::seconds(20)), 0) << installer.ErrorBytes();
    std::string program = d + "/" + programDir;
    ASSERT_TRUE(fs::is_directory(program)) << Visible(installer.LocalBytes());
    PlaceStubDoor(program + "/tovri4");
    node.Write("c drive's $HOME `x`/my bbs's/dorinfo1.def", "drop file\r\n");

    ScriptRun run;
    run.script = bbs + "/tovri.sh";
    run.directory = bbs;
    // The mapping of installation time holds, whatever the host has set.
    run.env = {{"STUB_RECORD", node / "record"}, {"STUB_EXIT", "42"}, {"DOS_DRIVE_C", "/nowhere"}};
    EXPECT_EQ(RunLauncher(run), 42);
    EXPECT_EQ(node.Read("record.cwd"), Canonical(program) + "\n");
    EXPECT_EQ(node.Read("record.usernum"), "17\r\n");
    EXPECT_EQ(node.Read("record.drive"), c);
    EXPECT_EQ(fs::exists(program + "/usernum.tvr"), false);
    EXPECT_EQ(node.Read("d \"drive\" $(touch pwned-drive)/" + programDir + "/dorinfo1.def"),
              "drop file\r\n");
    for (const auto& entry : fs::recursive_directory_iterator(node.Path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "pwned" && name != "pwned2" && name != "pwned-drive") << entry.path();
    }
}
