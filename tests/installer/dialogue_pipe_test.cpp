// The installer run over pipes, as a script would run it: the whole screen
// byte for byte, the files it writes on the mapped drives, and its endings.
#include "tests/installer/install_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using harness::Visible;
using namespace install_test;

namespace {

const std::string ExampleQuestions =
    Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Y');

} // namespace

TEST(InstallerDialogue, ExampleWritesBatchFileConfigAndLauncher) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    InstallRun run = RunInstaller(drives, ExampleKeys);
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, Header + ExampleQuestions + ExampleAfterYes(true)) << Visible(run.screen);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
    EXPECT_EQ(drives.node.List("c/bbs"), "TOVRI.BAT\ntovri.sh\n");
    EXPECT_EQ(drives.node.List("d/doors/msg"), "tovri4.cfg\n");
    EXPECT_TRUE(Runnable(drives.node / "c/bbs/tovri.sh"));
}

// The installer has no line: a port binding the host set for the door does
// not take its keyboard and screen away.
TEST(InstallerDialogue, DoorLineBindingDoesNotReachTheInstaller) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    InstallRun run = RunInstaller(drives, ExampleKeys, {{"FOSSIL_COM1", "stdio"}});
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, Header + ExampleQuestions + ExampleAfterYes(true)) << Visible(run.screen);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
}

TEST(InstallerDialogue, SecondRunCannotCreateTheDirectoryAndReplacesBothFiles) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors/msg");
    drives.node.Write("c/bbs/TOVRI.BAT", "an older batch file, much longer than the new one\r\n"
                                         "with more lines\r\n"
                                         "than ten lines could hold? no, but longer.\r\n"
                                         "........................................................"
                                         "........................................................"
                                         "........................................................"
                                         "\r\n");
    drives.node.Write("d/doors/msg/tovri4.cfg", "E:\\old\\gfiles\\\r\nsecond line\r\n");
    drives.node.Write("c/bbs/tovri.sh", "#!/bin/sh\nexit 9\n");
    InstallRun run = RunInstaller(drives, ExampleKeys);
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, Header + ExampleQuestions + ExampleAfterYes(false))
        << Visible(run.screen);
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
    EXPECT_NE(drives.node.Read("c/bbs/tovri.sh"), "#!/bin/sh\nexit 9\n");
    EXPECT_EQ(drives.node.List("c/bbs"), "TOVRI.BAT\ntovri.sh\n");
    EXPECT_EQ(drives.node.List("d/doors/msg"), "tovri4.cfg\n");
}

// The drives and directories on disk are found whatever their case, as the
// door later finds them; new files keep the spelling the installer gives.
TEST(InstallerDialogue, WritesIntoExistingDirectoriesWhateverTheirCase) {
    Drives drives;
    drives.node.MakeDir("c/BBS");
    drives.node.MakeDir("d/Doors");
    InstallRun run = RunInstaller(drives, ExampleKeys);
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, Header + ExampleQuestions + ExampleAfterYes(true)) << Visible(run.screen);
    EXPECT_EQ(drives.node.Read("c/BBS/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/Doors/msg/tovri4.cfg"), ExampleConfig);
    EXPECT_EQ(drives.node.List("c"), "BBS\n");
    EXPECT_EQ(drives.node.List("d"), "Doors\n");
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

TEST(InstallerDialogue, NoAsksAllFourQuestionsAgain) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    drives.node.MakeDir("e");
    drives.node.MakeDir("f");
    std::map<std::string, std::string> env = drives.Env();
    InstallRun run = RunInstaller(drives, "efirst\rfsecond\rn" + ExampleKeys);
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, Header + Questions('E', "first", "FIRST", 'F', "second", "SECOND", 'N') +
                              TryAgain + ExampleQuestions + ExampleAfterYes(true))
        << Visible(run.screen);
    EXPECT_EQ(drives.node.Read("c/bbs/TOVRI.BAT"), ExampleBatch);
    EXPECT_EQ(drives.node.Read("d/doors/msg/tovri4.cfg"), ExampleConfig);
    EXPECT_EQ(drives.node.List("e"), "");
    EXPECT_EQ(drives.node.List("f"), "");
}

TEST(InstallerDialogue, QuitWritesNothing) {
    Drives drives;
    drives.node.MakeDir("c/bbs");
    drives.node.MakeDir("d/doors");
    InstallRun run = RunInstaller(drives, "ddoors\\msg\rcbbs\rq");
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.screen, Header +
                              Questions('D', "doors\\msg", "DOORS\\MSG", 'C', "bbs", "BBS", 'Q') +
                              "\r\nVelloran Door Installation aborted\r\n\r\n")
        << Visible(run.screen);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(drives.node.List("c/bbs"), "");
    EXPECT_EQ(drives.node.List("d/doors"), "");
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

// Without the parent directory the program directory is not made; the batch
// file and its shell twin are written whole before tovri4.cfg fails.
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
    EXPECT_EQ(drives.node.List("c/bbs"), "TOVRI.BAT\ntovri.sh\n");
    EXPECT_EQ(drives.node.List("d"), "");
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
