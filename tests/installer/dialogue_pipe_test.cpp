// The installer run over pipes, as a script would run it: the whole screen
// byte for byte, the files it writes on the mapped drives, and its endings.
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using harness::Visible;
using namespace install_test;

namespace {

const std::string ExampleQuestions =
    Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Y');

// The example's whole screen after Y: @NODE@ stands for the node's path.
std::string ExampleEnd(bool created, const std::string& bbs = "c/bbs",
                       const std::string& program = "d/doors/msg") {
    return ExampleAfterYes(created) + HostText("@NODE@/" + bbs, "@NODE@/" + program);
}

std::string WithNode(std::string text, const std::string& node) {
    for (std::size_t at; (at = text.find("@NODE@")) != std::string::npos;) {
        text.replace(at, 6, node);
    }
    return text;
}

} // namespace

// A whole run to its end: the directories and files there before, the
// keys, the screen byte for byte, and the files and directories after.
struct DialogueCase {
    const char* name;
    std::vector<std::string> dirs;
    std::map<std::string, std::string> before;
    std::string keys;
    std::string screen;
    std::map<std::string, std::string> after;    // whole files
    std::map<std::string, std::string> listings; // directories' names
    std::map<std::string, std::string> env = {};
    std::vector<std::string> runnable = {};
    std::map<std::string, std::string> replaced = {}; // files that no longer hold these bytes
    bool noErrors = false;                            // nothing on standard error
};

void PrintTo(const DialogueCase& c, std::ostream* os) {
    *os << c.name;
}

class InstallerRuns : public testing::TestWithParam<DialogueCase> {};

TEST_P(InstallerRuns, ScreenAndFiles) {
    const DialogueCase& c = GetParam();
    Drives drives;
    for (const std::string& dir : c.dirs) {
        drives.node.MakeDir(dir);
    }
    for (const auto& [name, bytes] : c.before) {
        drives.node.Write(name, bytes);
    }
    InstallRun run = RunInstaller(drives, c.keys, c.env);
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, WithNode(c.screen, drives.node.Path())) << Visible(run.screen);
    if (c.noErrors) {
        EXPECT_EQ(run.errors, "");
    }
    for (const auto& [name, bytes] : c.after) {
        EXPECT_EQ(drives.node.Read(name), bytes) << name;
    }
    for (const auto& [name, bytes] : c.replaced) {
        EXPECT_NE(drives.node.Read(name), bytes) << name;
    }
    for (const auto& [dir, names] : c.listings) {
        EXPECT_EQ(drives.node.List(dir), names) << dir;
    }
    for (const std::string& name : c.runnable) {
        EXPECT_TRUE(Runnable(drives.node / name)) << name;
    }
}

const std::string OldBatch = "an older batch file, much longer than the new one\r\n"
                             "with more lines\r\n"
                             "than ten lines could hold? no, but longer.\r\n"
                             "........................................................"
                             "........................................................"
                             "........................................................"
                             "\r\n";
const std::string OldLauncher = "#!/bin/sh\nexit 9\n";

INSTANTIATE_TEST_SUITE_P(
    Table, InstallerRuns,
    testing::Values(
        DialogueCase{
            "ExampleWritesBatchFileConfigExitInfoAndLauncher",
            {"c/bbs", "d/doors"},
            {},
            ExampleKeys,
            Header + ExampleQuestions + ExampleEnd(true),
            {{"c/bbs/TOVRI.BAT", ExampleBatch},
             {"d/doors/msg/tovri4.cfg", ExampleConfig},
             {"d/doors/msg/exitinfo.bbs", PlacedExitInfo}},
            {{"c/bbs", "TOVRI.BAT\ntovri.sh\n"}, {"d/doors/msg", "exitinfo.bbs\ntovri4.cfg\n"}},
            {},
            {"c/bbs/tovri.sh"},
            {},
            true},
        // The installer has no line: a port binding the host set for the door
        // does not take its keyboard and screen away.
        DialogueCase{"DoorLineBindingDoesNotReachTheInstaller",
                     {"c/bbs", "d/doors"},
                     {},
                     ExampleKeys,
                     Header + ExampleQuestions + ExampleEnd(true),
                     {{"d/doors/msg/tovri4.cfg", ExampleConfig}},
                     {},
                     {{"FOSSIL_COM1", "stdio"}}},
        // The EXITINFO.BBS there (in whatever case) is the sysop's and stays.
        DialogueCase{
            "SecondRunCannotCreateTheDirectoryReplacesTheFilesKeepsExitInfo",
            {"c/bbs", "d/doors/msg"},
            {{"c/bbs/TOVRI.BAT", OldBatch},
             {"d/doors/msg/tovri4.cfg", "E:\\old\\gfiles\\\r\nsecond line\r\n"},
             {"d/doors/msg/EXITINFO.BBS", "the sysop's own"},
             {"c/bbs/tovri.sh", OldLauncher}},
            ExampleKeys,
            Header + ExampleQuestions + ExampleEnd(false),
            {{"c/bbs/TOVRI.BAT", ExampleBatch},
             {"d/doors/msg/tovri4.cfg", ExampleConfig},
             {"d/doors/msg/EXITINFO.BBS", "the sysop's own"}},
            {{"c/bbs", "TOVRI.BAT\ntovri.sh\n"}, {"d/doors/msg", "EXITINFO.BBS\ntovri4.cfg\n"}},
            {},
            {},
            {{"c/bbs/tovri.sh", OldLauncher}}},
        // The drives and directories on disk are found whatever their case, as
        // the door later finds them; new files keep the spelling the installer
        // gives.
        DialogueCase{"WritesIntoExistingDirectoriesWhateverTheirCase",
                     {"c/BBS", "d/Doors"},
                     {},
                     ExampleKeys,
                     Header + ExampleQuestions + ExampleEnd(true, "c/BBS", "d/Doors/msg"),
                     {{"c/BBS/TOVRI.BAT", ExampleBatch}, {"d/Doors/msg/tovri4.cfg", ExampleConfig}},
                     {{"c", "BBS\n"}, {"d", "Doors\n"}}},
        DialogueCase{"NoAsksAllFourQuestionsAgain",
                     {"c/bbs", "d/doors", "e", "f"},
                     {},
                     "efirst\rfsecond\rn" + ExampleKeys,
                     Header + Questions('E', "first", "FIRST", 'F', "second", "SECOND", 'N') +
                         TryAgain + ExampleQuestions + ExampleEnd(true),
                     {{"c/bbs/TOVRI.BAT", ExampleBatch}, {"d/doors/msg/tovri4.cfg", ExampleConfig}},
                     {{"e", ""}, {"f", ""}}},
        DialogueCase{"QuitWritesNothing",
                     {"c/bbs", "d/doors"},
                     {},
                     "ddoors\\msg\rcbbs\rq",
                     Header + Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Q') +
                         "\r\nVelloran Door Installation aborted\r\n\r\n",
                     {},
                     {{"c/bbs", ""}, {"d/doors", ""}},
                     {},
                     {},
                     {},
                     true}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

// --help and --version answer and end, touching nothing; any other argument
// is ignored and the dialogue runs as it always does.
TEST(InstallerDialogue, FlagsAnswerOtherArgumentsAreIgnored) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    InstallRun version = RunInstaller(drives, ExampleKeys, {}, {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.screen, "tovri4-install " TOVRI_VERSION "\n");
    InstallRun help = RunInstaller(drives, ExampleKeys, {}, {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(
        help.screen.rfind("Usage: tovri4-install [--help | --version | --drop-file ...]\n", 0), 0u)
        << help.screen;
    EXPECT_EQ(version.errors + help.errors, "");
    EXPECT_EQ(drives.node.List("c/bbs") + drives.node.List("d/doors"), "");

    InstallRun other = RunInstaller(drives, "ddoors\\msg\rcbbs\rq", {}, {"--bogus", "--help"});
    EXPECT_EQ(other.code, 0);
    EXPECT_EQ(other.screen.rfind(Header, 0), 0u) << Visible(other.screen);
    EXPECT_TRUE(other.screen.ends_with("Velloran Door Installation aborted\r\n\r\n"));
}

// Drive letters: lower case taken and shown in upper case; A, B, I, digits,
// blanks, line ends and extended keys ignored without echo. Directories:
// echoed as typed with rub-outs, shown in upper case, used as typed.
TEST(InstallerDialogue, KeysOutsideTheChoicesAreIgnoredAndLinesEdited) {
    Drives drives;
    drives.node.MakeDir("c/Bbs");
    drives.node.MakeDir("d/doors");
    std::string keys = std::string("abi19 \r\n") + '\0' + "Hd" + "doorzz\b\x7fs\\m\x01\x1bsg\r" +
                       "\nAcB" + "\b\bBbs\r" + "xyzq1" + std::string(1, '\0') + "Qy";
    InstallRun run = RunInstaller(drives, keys);
    EXPECT_EQ(run.code, 0) << run.errors;
    std::string expected = Header + Questions('D', "doorzz\b \b\b \bs\\msg", "DOORS\\MSG", 'C',
                                              "B\b \bBbs", "BBS", 'Y');
    EXPECT_EQ(run.screen.substr(0, expected.size()), expected) << Visible(run.screen);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), "C:\\Bbs\\gfiles\\\r\n");
    EXPECT_NE(drives.node.Read("c/Bbs/TOVRI.BAT").find("cd \\Bbs\r\nexit\r\n"), std::string::npos);
}

// An empty directory answer would name the drive's root (with the drive
// unmapped, the system's own /): Enter on an empty line is ignored, as keys
// outside the choices are, also after the line was rubbed out.
TEST(InstallerDialogue, EmptyDirectoryAnswersAreIgnored) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    InstallRun run = RunInstaller(drives, "d\r\nx\b\rdoors\\msg\rc\rbbs\ry");
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen,
              Header + Questions('D', "x\b \bdoors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Y') +
                  WithNode(ExampleEnd(true), drives.node.Path()))
        << Visible(run.screen);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
}

// Under a careless umask (000) nothing the installer makes is writable by
// group or others: another local user could otherwise replace the launcher,
// or put a program where the launcher runs one.
TEST(InstallerDialogue, NothingWrittenIsWritableByOthersWhateverTheUmask) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    harness::StartOptions opts = drives.node.Options(ExampleKeys);
    opts.program = "/bin/sh";
    opts.args = {"-c", "umask 000 && exec \"$0\"", TOVRI_INSTALL_PATH};
    opts.closeStdin = true;
    harness::Program installer(opts);
    ASSERT_EQ(installer.Wait(std::chrono::seconds(20)), 0) << installer.ErrorBytes();
    for (const char* made : {"d/doors/msg", "d/doors/msg/tovri4.cfg", "d/doors/msg/exitinfo.bbs",
                             "c/bbs/TOVRI.BAT", "c/bbs/tovri.sh"}) {
        struct stat st {};
        ASSERT_EQ(stat((drives.node / made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << made << " " << std::oct << st.st_mode;
    }
    EXPECT_TRUE(Runnable(drives.node / "c/bbs/tovri.sh"));
}

TEST(InstallerDialogue, MissingMainBbsDirectoryIsRunTimeErrorThree) {
    Drives drives;
    drives.node.MakeDir("d/doors");
    InstallRun run = RunInstaller(drives, ExampleKeys);
    EXPECT_EQ(run.code, 3);
    std::string after = ExampleAfterYes(true);
    std::string upToWriting =
        after.substr(0, after.find("New directory doors\\msg created\r\n") +
                            std::string("New directory doors\\msg created\r\n").size());
    EXPECT_EQ(run.screen, Header + ExampleQuestions + upToWriting) << Visible(run.screen);
    EXPECT_EQ(run.errors.find("Runtime error 3 at "), 0u) << run.errors;
    EXPECT_NE(run.errors.find(": cannot write C:\\bbs\\TOVRI.BAT: path not found (host path " +
                              drives.C() + "/bbs/TOVRI.BAT)\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(drives.node.List("c"), "");
    EXPECT_EQ(drives.node.List("d/doors/msg"), "");
}

// A drive without its DOS_DRIVE_X is named beside what it is on this host:
// in the report of a file that cannot be written there, and in the closing
// words' host paths.
TEST(InstallerDialogue, AnUnsetDriveIsNamedWherePathsOnItAreShown) {
    Drives drives;
    drives.node.MakeDir("d/doors");
    drives.node.MakeDir("c/bbs");
    // The program directory typed from the root, on the unset drive D.
    std::string fromRoot = (drives.node / "d/doors/msg").substr(1);
    std::string typed = fromRoot;
    std::replace(typed.begin(), typed.end(), '/', '\\');
    InstallRun run = RunInstaller(drives, "d" + typed + "\rcbbs\ry", {{"DOS_DRIVE_D", ""}});
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.screen.find(" is /" + fromRoot + " (D: has no DOS_DRIVE_D, so D:\\" + typed +
                              " is /" + fromRoot + ")\r\n"),
              std::string::npos)
        << Visible(run.screen);
    EXPECT_EQ(run.screen.find("has no DOS_DRIVE_C"), std::string::npos) << Visible(run.screen);

    // A main BBS directory on the unset drive C that is not there.
    std::string missing = "no-bbs-" + drives.node.Path().substr(drives.node.Path().rfind('/') + 1);
    run = RunInstaller(drives, "ddoors\\msg\rc" + missing + "\ry", {{"DOS_DRIVE_C", ""}});
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.errors.find(": cannot write C:\\" + missing +
                              "\\TOVRI.BAT: path not found (host path /" + missing +
                              "/TOVRI.BAT; C: has no DOS_DRIVE_C, so C:\\" + missing + " is /" +
                              missing + ")\n"),
              std::string::npos)
        << run.errors;
}

// Without the parent directory the program directory is not made: the batch
// file is written whole before tovri4.cfg fails, and the launcher, written
// only after tovri4.cfg, is not written at all.
TEST(InstallerDialogue, ProgramDirectoryNotMadeLeavesWholeBatchFile) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    InstallRun run = RunInstaller(drives, ExampleKeys);
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.screen.find("Creating D:\\doors\\msg\r\nCannot create directory doors\\msg\r\n"),
              std::string::npos)
        << Visible(run.screen);
    EXPECT_EQ(run.screen.find("Directory D:\\DOORS\\MSG was created"), std::string::npos);
    EXPECT_NE(run.errors.find("cannot write D:\\doors\\msg\\tovri4.cfg: path not found"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.List("c/bbs"), "TOVRI.BAT\n");
    EXPECT_EQ(drives.node.List("d"), "");
}

// A second run naming a program directory whose parent is missing ends as
// the first one would, and the launcher of the working installation is
// left byte for byte: calls go on reaching the door.
TEST(InstallerDialogue, FailedReinstallLeavesTheWorkingLauncher) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    ASSERT_EQ(RunInstaller(drives, ExampleKeys).code, 0);
    const std::string launcher = drives.node.Read("c/bbs/tovri.sh");
    InstallRun again = RunInstaller(drives, "dgone\\msg\rcbbs\ry");
    EXPECT_EQ(again.code, 3) << again.errors;
    EXPECT_EQ(drives.node.Read("c/bbs/tovri.sh"), launcher);
    EXPECT_TRUE(Runnable(drives.node / "c/bbs/tovri.sh"));
    EXPECT_NE(drives.node.Read("c/bbs/TOVRI.BAT").find("D:\\gone\\msg"), std::string::npos);
    EXPECT_EQ(drives.node.List("d/doors/msg"), "exitinfo.bbs\ntovri4.cfg\n");
}

// Input that ends before an answer is complete stops the installer at once
// with a report naming what it waited for; nothing is made or written.
TEST(InstallerDialogue, EndOfInputStopsWithClearReport) {
    struct Case {
        std::string keys;
        std::string awaited;
    };
    const Case cases[] = {
        {"", "the program drive letter"},
        {"abz", "the program drive letter"},
        {"d", "the program directory"},
        {"ddoors\\ms", "the program directory"},
        {"ddoors\\msg\r", "the main BBS drive letter"},
        {"ddoors\\msg\rc", "the main BBS directory"},
        {"ddoors\\msg\rcbbs\r", "the answer Y, N or Q"},
        {"ddoors\\msg\rcbbs\rx", "the answer Y, N or Q"},
        {std::string("d") + '\0', "the program directory"},
        {"d\r\n\r", "the program directory"},
        {"ddoors\\msg\rcx\b\r", "the main BBS directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.keys));
        Drives drives;
        drives.node.MakeDir("c/bbs");
        drives.node.MakeDir("d/doors");
        InstallRun run = RunInstaller(drives, c.keys);
        EXPECT_EQ(run.code, 100);
        EXPECT_EQ(run.errors.find("Runtime error 100 at "), 0u) << run.errors;
        std::string tail = ": standard input ended while waiting for " + c.awaited + "\n";
        EXPECT_TRUE(run.errors.size() > tail.size() &&
                    run.errors.compare(run.errors.size() - tail.size(), tail.size(), tail) == 0)
            << run.errors;
        EXPECT_EQ(drives.node.List("c/bbs"), "");
        EXPECT_EQ(drives.node.List("d/doors"), "");
    }
}

// A TOVRI.BAT that is a link to a FIFO (or to a device) is no file to
// replace: the installer ends with access denied and leaves it as it is.
TEST(InstallerDialogue, ABatchFileThatIsNoFileIsAccessDenied) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    const std::string fifo = drives.node / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink(fifo.c_str(), (drives.node / "c/bbs/TOVRI.BAT").c_str()), 0);
    InstallRun run = RunInstaller(drives, ExampleKeys);
    EXPECT_EQ(run.code, 5);
    EXPECT_NE(run.errors.find(": cannot write C:\\bbs\\TOVRI.BAT: access denied"),
              std::string::npos)
        << run.errors;
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(drives.node.List("c/bbs"), "TOVRI.BAT\n");
}
