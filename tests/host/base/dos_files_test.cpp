// DOS file services on the host: error numbers from real failures, names
// found whatever their case, drive letters mapped, files replaced whole.
#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/dos_paths.h"
#include "host/base/problem_lines.h"

#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

// This test program is linked with fsync, rename and open wrapped
// (tests/CMakeLists.txt): a test can watch the order in which the file
// services sync and rename, make a sync fail, and take unnamed temporary
// files away, as a file system without them does.
namespace filecalls {
bool watching = false;
std::string seen;       // one line per call: "fsync file <inode>", "fsync directory", "rename"
int fsyncError = 0;     // the errno a sync of a regular file fails with
bool noUnnamed = false; // an open of an unnamed file fails
} // namespace filecalls

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_open(const char* path, int flags, ...);

int __wrap_fsync(int fd) {
    struct stat st {};
    if (!filecalls::watching || fstat(fd, &st) != 0) {
        return __real_fsync(fd);
    }
    if (S_ISDIR(st.st_mode)) {
        filecalls::seen += "fsync directory\n";
        return __real_fsync(fd);
    }
    filecalls::seen += "fsync file " + std::to_string(st.st_ino) + "\n";
    if (filecalls::fsyncError != 0) {
        errno = filecalls::fsyncError;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
    if (filecalls::watching) {
        filecalls::seen += "rename\n";
    }
    return __real_rename(from, to);
}

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (filecalls::watching && filecalls::noUnnamed && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return __real_open(path, flags, mode);
}
}

namespace {

// Watches the file calls for one test.
class WatchedFileCalls {
  public:
    WatchedFileCalls(bool noUnnamed, int fsyncError = 0) {
        filecalls::seen.clear();
        filecalls::noUnnamed = noUnnamed;
        filecalls::fsyncError = fsyncError;
        filecalls::watching = true;
    }
    ~WatchedFileCalls() {
        filecalls::watching = false;
        filecalls::noUnnamed = false;
        filecalls::fsyncError = 0;
    }
    const std::string& Seen() const { return filecalls::seen; }
};

class DosFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        dir.MakeDir("sub");
        dir.Write("afile", "abc");
    }
    std::string P(std::string_view name) const { return dir / name; }

    harness::NodeDir dir;
};

// Sets an environment variable for one test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            hadOld_ = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

TEST_F(DosFilesTest, FailedOperationsGiveDosErrorNumbers) {
    struct Case {
        const char* what;
        std::function<int()> op;
        int dosError;
    };
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0644), 0);
    DosFile f;
    char buf[16];
    const Case cases[] = {
        {"open a missing file", [&] { return f.OpenRead(P("missing.txt")); }, DosFileNotFound},
        {"open in a missing directory", [&] { return f.OpenRead(P("nodir/x.txt")); },
         DosPathNotFound},
        {"create in a missing directory", [&] { return f.Create(P("nodir/x.txt")); },
         DosPathNotFound},
        {"append in a missing directory", [&] { return f.OpenAppend(P("nodir/x.txt")); },
         DosPathNotFound},
        {"a file as a directory", [&] { return f.OpenRead(P("afile/x.txt")); }, DosPathNotFound},
        {"open a directory", [&] { return f.OpenRead(P("sub")); }, DosAccessDenied},
        {"create over a directory", [&] { return f.Create(P("sub")); }, DosAccessDenied},
        {"delete a missing file", [&] { return DeleteFile(P("missing.txt")); }, DosFileNotFound},
        {"delete in a missing directory", [&] { return DeleteFile(P("nodir/x")); },
         DosPathNotFound},
        {"delete a directory", [&] { return DeleteFile(P("sub")); }, DosAccessDenied},
        {"make an existing directory", [&] { return MakeDir(P("sub")); }, DosAccessDenied},
        {"make a directory in a missing one", [&] { return MakeDir(P("nodir/x")); },
         DosPathNotFound},
        {"change to a missing directory", [&] { return ChangeDir(P("nodir")); }, DosPathNotFound},
        {"replace in a missing directory", [&] { return ReplaceFile(P("nodir/x"), "data"); },
         DosPathNotFound},
        {"append once in a missing directory", [&] { return AppendOnce(P("nodir/x"), "data"); },
         DosPathNotFound},
        {"read past the end",
         [&] {
             (void)f.OpenRead(P("afile"));
             return f.ReadExact(buf, sizeof buf);
         },
         DosReadPastEnd},
        // Only regular files are files; the open of the others never waits.
        {"open a device", [&] { return f.OpenAppend("/dev/full"); }, DosAccessDenied},
        {"append once to a device", [&] { return AppendOnce("/dev/full", "data"); },
         DosAccessDenied},
        {"open a FIFO nobody writes", [&] { return f.OpenRead(P("fifo")); }, DosAccessDenied},
        {"open a FIFO nobody reads", [&] { return f.OpenAppend(P("fifo")); }, DosAccessDenied},
        {"replace a FIFO", [&] { return ReplaceFile(P("fifo"), "data"); }, DosAccessDenied},
        {"write to a file open for reading",
         [&] {
             (void)f.OpenRead(P("afile"));
             return f.Write("data");
         },
         DosNotOpenForOutput},
        {"read a file open for appending",
         [&] {
             (void)f.OpenAppend(P("afile"));
             std::size_t got = 0;
             return f.Read(buf, sizeof buf, got);
         },
         DosNotOpenForInput},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.op(), c.dosError) << c.what;
        (void)f.Close();
    }
    EXPECT_EQ(dir.Read("afile"), "abc");
}

namespace {

// Root writes where others may not; the checks run as nobody then.
void DropRoot() {
    if (geteuid() == 0 &&
        (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
        _exit(99);
    }
}

void Tell(const std::string& s) {
    ssize_t ignored = write(STDERR_FILENO, s.data(), s.size());
    (void)ignored;
}

} // namespace

TEST_F(DosFilesTest, ReadOnlyPlacesGiveAccessDenied) {
    dir.MakeDir("ro");
    dir.Write("ro/old.txt", "old");
    chmod(dir.Path().c_str(), 0755);
    chmod(P("ro/old.txt").c_str(), 0444);
    chmod(P("ro").c_str(), 0555);
    auto attempt = [&] {
        DropRoot();
        DosFile f;
        Tell(std::to_string(f.Create(P("ro/new.txt"))) + " ");
        Tell(std::to_string(f.OpenReadWrite(P("ro/old.txt"))) + " ");
        Tell(std::to_string(ReplaceFile(P("ro/old.txt"), "new")) + " ");
        Tell(std::to_string(DeleteFile(P("ro/old.txt"))) + " ");
        Tell(std::to_string(MakeDir(P("ro/d"))));
        std::exit(0);
    };
    EXPECT_EXIT(attempt(), testing::ExitedWithCode(0), "^5 5 5 5 5$");
    EXPECT_EQ(dir.Read("ro/old.txt"), "old");
    EXPECT_EQ(dir.List("ro"), "old.txt\n");
    // Untested, the same failure ends the program with the number.
    auto create = [&] {
        DropRoot();
        DosFile f;
        Check(f.Create(P("ro/auto.msg")), RunOp::Create, "auto.msg");
    };
    EXPECT_EXIT(create(), testing::ExitedWithCode(5), "Runtime error 5 at 2:[0-9]+: auto.msg");
}

TEST_F(DosFilesTest, AnUntestedFailureEndsAsRunTimeErrorWithItsNumber) {
    auto openRead = [](const std::string& name) {
        DosFile f;
        Check(f.OpenRead(name), RunOp::Open, name);
    };
    EXPECT_EXIT(openRead(P("missing.txt")), testing::ExitedWithCode(2),
                "Runtime error 2 at 1:[0-9]+: .*missing.txt");
    EXPECT_EXIT(openRead(P("nodir/x.txt")), testing::ExitedWithCode(3),
                "Runtime error 3 at 1:[0-9]+: .*nodir/x.txt");
    EXPECT_EXIT(Check(AppendOnce(P("nodir/sysop.log"), "line\r\n"), RunOp::Append, "sysop.log"),
                testing::ExitedWithCode(3), "Runtime error 3 at 6:");
}

TEST_F(DosFilesTest, NamesAreFoundWhateverTheirCase) {
    dir.MakeDir("GFiles");
    dir.Write("DORINFO1.DEF", "dorinfo");
    dir.Write("GFiles/Auto.Msg", "message");
    DosFile f;
    ASSERT_EQ(f.OpenRead(P("dorinfo1.def")), DosOk);
    EXPECT_EQ(f.HostName(), P("DORINFO1.DEF"));
    char buf[7];
    EXPECT_EQ(f.ReadExact(buf, 7), DosOk);
    EXPECT_EQ(std::string(buf, 7), "dorinfo");
    (void)f.Close();

    // Directories on the way too, with DOS separators.
    EXPECT_EQ(HostPath(P("gfiles\\AUTO.MSG")), P("GFiles/Auto.Msg"));
    EXPECT_EQ(HostPath(P("GFILES\\")), P("GFiles/"));
    // A name that is not there keeps its spelling below what was found.
    EXPECT_EQ(HostPath(P("gfiles\\sysop.log")), P("GFiles/sysop.log"));
    EXPECT_EQ(HostPath(P("nodir\\Sub\\x")), P("nodir/Sub/x"));
}

TEST_F(DosFilesTest, AnExactNameWinsOverOneInAnotherCase) {
    dir.Write("auto.msg", "lower");
    dir.Write("AUTO.MSG", "upper");
    EXPECT_EQ(HostPath(P("auto.msg")), P("auto.msg"));
    EXPECT_EQ(HostPath(P("AUTO.MSG")), P("AUTO.MSG"));
}

TEST_F(DosFilesTest, ANewFileIsCreatedWithTheNameAsSpelled) {
    DosFile f;
    ASSERT_EQ(f.Create(P("sub/New.Msg")), DosOk);
    EXPECT_EQ(f.Write("x"), DosOk);
    EXPECT_EQ(f.Close(), DosOk);
    EXPECT_EQ(dir.List("sub"), "New.Msg\n");
    // Created again under another case, the one file is replaced.
    ASSERT_EQ(f.Create(P("SUB/new.msg")), DosOk);
    (void)f.Close();
    EXPECT_EQ(dir.List("sub"), "New.Msg\n");
    EXPECT_EQ(dir.Read("sub/New.Msg"), "");
}

TEST_F(DosFilesTest, BareNamesAreLookedForInTheCurrentDirectory) {
    dir.Write("TOVRI4.CFG", "C:\\BBS\\GFILES\\\r\n");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    DosFile f;
    int err = f.OpenRead("tovri4.cfg");
    std::string host = f.HostName();
    (void)f.Close();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(err, DosOk);
    EXPECT_EQ(host, "TOVRI4.CFG");
}

TEST_F(DosFilesTest, DriveLettersStandForTheirDirectories) {
    dir.MakeDir("bbs/gfiles");
    ScopedEnv c("DOS_DRIVE_C", dir.Path());
    unsetenv("DOS_DRIVE_Q");
    struct Case {
        const char* dosPath;
        std::string hostPath;
    };
    const Case cases[] = {
        {"C:\\BBS\\GFILES\\", P("bbs/gfiles/")},
        {"c:\\bbs\\gfiles\\auto.msg", P("bbs/gfiles/auto.msg")},
        {"C:\\", dir.Path() + "/"},
        {"C:BBS", P("bbs")},
        {"C:\\BBS\\NEW\\", P("bbs/NEW/")},
        // An unset drive stands for the root.
        {"Q:\\", "/"},
        {"Q:\\NoSuchDir\\x.txt", "/NoSuchDir/x.txt"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(HostPath(k.dosPath), k.hostPath) << k.dosPath;
    }
    // Without a drive letter a path is a host path, absolute or relative.
    EXPECT_EQ(HostPath(dir.Path() + "/BBS/GFiles"), P("bbs/gfiles"));
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    std::string relative = HostPath("BBS\\GFILES\\auto.msg");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(relative, "bbs/gfiles/auto.msg");

    // The mapped drive opens files.
    dir.Write("bbs/gfiles/AUTO.MSG", "msg");
    DosFile f;
    EXPECT_EQ(f.OpenRead("C:\\BBS\\gfiles\\auto.msg"), DosOk);
}

// A path on a drive left unmapped is told as such beside its failure,
// with where it went instead; a mapped drive, an empty mapping's opposite,
// and a path without a drive say nothing.
TEST_F(DosFilesTest, AnUnsetDriveIsNamedWithWhereItsPathWent) {
    ScopedEnv c("DOS_DRIVE_C", dir.Path());
    ScopedEnv e("DOS_DRIVE_E", "");
    unsetenv("DOS_DRIVE_Q");
    struct Case {
        const char* dosPath;
        const char* note;
    };
    const Case cases[] = {
        {"E:\\doors", "E: has no DOS_DRIVE_E, so E:\\doors is /doors"},
        {"q:\\BBS\\GFILES\\", "Q: has no DOS_DRIVE_Q, so q:\\BBS\\GFILES is /BBS/GFILES"},
        {"Q:", "Q: has no DOS_DRIVE_Q, so Q:\\ is /"},
        {"Q:\\", "Q: has no DOS_DRIVE_Q, so Q:\\ is /"},
        {"C:\\BBS", ""},
        {"BBS\\GFILES", ""},
        {"/srv/bbs", ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(UnsetDriveNote(k.dosPath), k.note) << k.dosPath;
    }
    EXPECT_EQ(FileProblem("Q:\\NOWHERE\\sysop.log", DosPathNotFound, FileUse::Write),
              "sysop.log not found: there is no directory /NOWHERE (Q: has no DOS_DRIVE_Q, so "
              "Q:\\NOWHERE is /NOWHERE)");
}

TEST_F(DosFilesTest, ReplacedFilesAreWhole) {
    dir.Write("auto.msg", "old message");
    chmod(P("auto.msg").c_str(), 0640);
    EXPECT_EQ(ReplaceFile(P("AUTO.MSG"), "new"), DosOk);
    EXPECT_EQ(dir.Read("auto.msg"), "new");
    EXPECT_EQ(dir.List(), "afile\nauto.msg\nsub\n"); // no temporary file left
    struct stat st {};
    ASSERT_EQ(stat(P("auto.msg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A file that is not there yet is created.
    EXPECT_EQ(ReplaceFile(P("sub/exitinfo.bbs"), std::string(476, '\0')), DosOk);
    EXPECT_EQ(dir.Read("sub/exitinfo.bbs"), std::string(476, '\0'));
}

// The new file is on disk before it takes the old one's name, and the
// rename after it, so that a crash leaves the old file or the new one whole;
// with or without unnamed temporary files.
TEST_F(DosFilesTest, AReplacedFileIsSyncedBeforeTheRename) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        dir.Write("auto.msg", "old message");
        std::string seen;
        {
            WatchedFileCalls calls(!unnamed);
            ASSERT_EQ(ReplaceFile(P("auto.msg"), "new"), DosOk);
            seen = calls.Seen();
        }
        struct stat st {};
        ASSERT_EQ(stat(P("auto.msg").c_str(), &st), 0);
        EXPECT_EQ(seen, "fsync file " + std::to_string(st.st_ino) + "\nrename\nfsync directory\n");
        EXPECT_EQ(dir.Read("auto.msg"), "new");
    }
}

// A sync that fails is a disk write error, as the write itself would be:
// nothing is renamed, the old file stays whole and no temporary file is
// left.
TEST_F(DosFilesTest, AFailedSyncIsADiskWriteErrorAndTheOldFileStays) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        dir.Write("auto.msg", "old message");
        std::string seen;
        {
            WatchedFileCalls calls(!unnamed, EIO);
            EXPECT_EQ(ReplaceFile(P("auto.msg"), "new"), DosDiskWriteError);
            seen = calls.Seen();
        }
        EXPECT_EQ(seen.find("rename"), std::string::npos) << seen;
        EXPECT_EQ(dir.Read("auto.msg"), "old message");
        EXPECT_EQ(dir.List(), "afile\nauto.msg\nsub\n");
    }
}

// A replacement removes the temporary files of its own name whose writer
// is gone (nobody holds their lock and their process has ended), and no
// other: not one still locked, not one whose writer's process lives, not a
// name of another pattern or another file, not what is no regular file.
TEST_F(DosFilesTest, ReplaceFileRemovesTheTemporaryFilesOfGoneWriters) {
    harness::Child ended = harness::StartBody({}, [] {});
    ended.Wait(std::chrono::seconds(10));
    const std::string gone = std::to_string(ended.Pid());
    const std::string self = std::to_string(getpid());
    const std::string leftover = ".auto.msg." + gone + "-Ab12Cd";
    const std::string kept[] = {
        ".auto.msg." + gone + "-L0cked", ".auto.msg." + self + "-Unl0ck",     ".auto.msg.Ab12Cd",
        ".auto.msg." + gone + "-Ab1",    ".exitinfo.bbs." + gone + "-Ab12Cd",
    };
    dir.Write(leftover, "half a message");
    for (const std::string& name : kept) {
        dir.Write(name, "");
    }
    const std::string fifo = ".auto.msg." + gone + "-F1f0ab";
    ASSERT_EQ(mkfifo(P(fifo).c_str(), 0644), 0);
    int held = open(P(kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(ReplaceFile(P("auto.msg"), "new"), DosOk);
    close(held);
    EXPECT_EQ(dir.Read("auto.msg"), "new");
    EXPECT_FALSE(dir.Exists(leftover));
    for (const std::string& name : kept) {
        EXPECT_TRUE(dir.Exists(name)) << name;
    }
    EXPECT_TRUE(dir.Exists(fifo));
}

// A new file takes only a name that nothing holds, in any case: a file, a
// directory and a link to nothing all keep it, as they were.
TEST_F(DosFilesTest, CreateNewFileNeverTakesANameThatIsThere) {
    const std::string record(476, '\0');
    EXPECT_EQ(CreateNewFile(P("sub/exitinfo.bbs"), record), DosOk);
    EXPECT_EQ(dir.Read("sub/exitinfo.bbs"), record);
    EXPECT_EQ(dir.List("sub"), "exitinfo.bbs\n"); // no temporary file left

    dir.Write("EXITINFO.BBS", "the host's");
    EXPECT_EQ(CreateNewFile(P("exitinfo.bbs"), record), DosFileExists);
    EXPECT_EQ(dir.Read("EXITINFO.BBS"), "the host's");
    dir.MakeDir("d/Exitinfo.Bbs");
    EXPECT_EQ(CreateNewFile(P("d/exitinfo.bbs"), record), DosFileExists);
    dir.MakeDir("l");
    ASSERT_EQ(symlink("nowhere", P("l/exitinfo.bbs").c_str()), 0);
    EXPECT_EQ(CreateNewFile(P("l/exitinfo.bbs"), record), DosFileExists);
    EXPECT_EQ(dir.List("l"), "exitinfo.bbs\n");
    EXPECT_EQ(CreateNewFile(P("none/exitinfo.bbs"), record), DosPathNotFound);
    EXPECT_FALSE(dir.Exists("none"));
}

// Where an unnamed file cannot be named (no /proc), the new bytes go to a
// temporary file that has a free name of the same pattern from the start:
// the replacement is just as whole, keeps the old file's modes, leaves
// nothing behind and takes a free name again the next time.
TEST_F(DosFilesTest, WithoutProcTheTemporaryFileIsNamedAtOnce) {
    dir.Write("auto.msg", "old message");
    chmod(P("auto.msg").c_str(), 0640);
    harness::Child child = harness::StartBody({}, [&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0) {
            std::_Exit(77); // no right to mount
        }
        if (access("/proc/self/fd", X_OK) == 0) {
            std::_Exit(1);
        }
        bool ok = ReplaceFile(P("AUTO.MSG"), "first") == DosOk && dir.Read("auto.msg") == "first" &&
                  ReplaceFile(P("auto.msg"), "second") == DosOk;
        std::_Exit(ok ? 0 : 2);
    });
    int code = child.Wait(std::chrono::seconds(10));
    if (code == 77) {
        GTEST_SKIP() << "needs the right to mount";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.Read("auto.msg"), "second");
    EXPECT_EQ(dir.List(), "afile\nauto.msg\nsub\n");
    struct stat st {};
    ASSERT_EQ(stat(P("auto.msg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DosFilesTest, AppendOnceAddsToTheEndOrCreates) {
    EXPECT_EQ(AppendOnce(P("sysop.log"), "one\r\n"), DosOk);
    EXPECT_EQ(AppendOnce(P("SYSOP.LOG"), "two\r\n"), DosOk);
    EXPECT_EQ(dir.Read("sysop.log"), "one\r\ntwo\r\n");
}

TEST_F(DosFilesTest, DirectorySearchMatchesAsDosDoes) {
    dir.Write("EXITINFO.BBS", std::string(644, 'x'));
    dir.Write(".hidden", "");
    FoundEntry e;
    ASSERT_EQ(FindFirst(P("exitinfo.bbs"), AttrArchive, e), DosOk);
    EXPECT_EQ(e.Name, "EXITINFO.BBS");
    EXPECT_EQ(e.Size, 644u);
    EXPECT_EQ(e.Attr & AttrDirectory, 0);
    ASSERT_EQ(FindFirst(P("*.bbs"), AttrArchive, e), DosOk);
    EXPECT_EQ(e.Name, "EXITINFO.BBS");
    // "*.*" takes names without an extension as well.
    ASSERT_EQ(FindFirst(P("af*.*"), AttrArchive, e), DosOk);
    EXPECT_EQ(e.Name, "afile");
    // Directories and hidden entries only when asked for.
    EXPECT_EQ(FindFirst(P("sub"), AttrArchive, e), DosNoMoreFiles);
    ASSERT_EQ(FindFirst(P("SUB"), AttrAnyFile, e), DosOk);
    EXPECT_NE(e.Attr & AttrDirectory, 0);
    EXPECT_EQ(FindFirst(P(".hidden"), AttrArchive, e), DosNoMoreFiles);
    EXPECT_EQ(FindFirst(P(".hidden"), AttrAnyFile, e), DosOk);
    EXPECT_EQ(FindFirst(P("nothing.*"), AttrAnyFile, e), DosNoMoreFiles);
    EXPECT_EQ(FindFirst(P("nodir/*.*"), AttrAnyFile, e), DosPathNotFound);
    // ? is one byte, * any run; a leading '.' only matches a '.'; other
    // bytes, brackets too, are themselves.
    ASSERT_EQ(FindFirst(P("?xit*o.b?s"), AttrArchive, e), DosOk);
    EXPECT_EQ(e.Name, "EXITINFO.BBS");
    EXPECT_EQ(FindFirst(P("*hidden"), AttrAnyFile, e), DosNoMoreFiles);
    dir.Write("[1].txt", "");
    dir.Write("1.txt", "");
    ASSERT_EQ(FindFirst(P("[1].*"), AttrArchive, e), DosOk);
    EXPECT_EQ(e.Name, "[1].txt");
}
