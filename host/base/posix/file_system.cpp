// Files and directories with the POSIX calls. A new file is put in place
// through a temporary file beside its target, unnamed where the file system
// allows it, locked with flock from before it has a name until after the
// rename.
#include "host/base/file_system.h"

#include "host/base/dos_error.h"
#include "host/base/posix/write_failure.h"
#include "host/codec/decimal.h"
#include "host/codec/letter_case.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host::detail {

namespace {

bool ParentExists(const char* hostPath) {
    std::string path(hostPath);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return true; // the current directory
    }
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int LastErrorFor(const std::string& hostPath) {
    return DosErrorOf(errno, hostPath.c_str());
}

int Fd(Handle h) {
    return static_cast<int>(h);
}

} // namespace

int DosErrorOf(int err, const char* hostPath) {
    switch (err) {
    case 0: return DosOk;
    case ENOENT:
        if (hostPath != nullptr && !ParentExists(hostPath)) {
            return DosPathNotFound;
        }
        return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosPathNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    case EBADF: return DosInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return DosDiskWriteError;
    default: return DosAccessDenied; // EACCES, EPERM, EROFS, EISDIR, EEXIST, ...
    }
}

long OpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return -1;
    }
    return static_cast<long>(limit.rlim_cur);
}

int OpenFile(const std::string& hostPath, FileOpen how, Handle& h) {
    h = NoHandle;
    int flags = O_RDONLY;
    switch (how) {
    case FileOpen::Read: flags = O_RDONLY; break;
    case FileOpen::ReadWrite: flags = O_RDWR; break;
    case FileOpen::Create: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileOpen::Append: flags = O_WRONLY | O_CREAT | O_APPEND; break;
    }
    // What is there as something other than a regular file (or a link to
    // one) is never opened at all: opening a device for writing can act on
    // it. O_NONBLOCK: even the open of a FIFO or a device must not wait
    // should one take the name's place between the look and the open; on a
    // regular file it changes nothing.
    if (struct stat st{}; ::stat(hostPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return DosAccessDenied;
    }
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(hostPath.c_str(), flags, 0666);
    if (fd < 0) {
        return LastErrorFor(hostPath); // a FIFO nobody reads: ENXIO, access denied
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosAccessDenied; // a directory, a FIFO, a device, a socket
    }
    h = fd;
    return DosOk;
}

int ReadFile(Handle h, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    for (;;) {
        ssize_t n = ::read(Fd(h), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return DosOk;
        }
        if (errno == EBADF) {
            return DosNotOpenForInput;
        }
        if (errno != EINTR) {
            return DosReadPastEnd;
        }
    }
}

int SyncFile(Handle h) {
    return ::fsync(Fd(h)) == 0 ? DosOk : DosDiskWriteError;
}

int CloseFile(Handle h) {
    return ::close(Fd(h)) == 0 ? DosOk : DosDiskWriteError;
}

int AppendInOneWrite(Handle h, std::string_view bytes) {
    int fd = Fd(h);
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<std::size_t>(n) == bytes.size()) {
        return DosOk;
    }
    int err = n < 0 ? DosWriteError(FailureOfErrno(errno)) : DosDiskWriteError;
    // A short append must not leave half a line behind; it is taken back
    // only while it is still the end of the file, so a line another node
    // appended after it is never cut.
    if (n > 0) {
        struct stat st {};
        off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= n && fstat(fd, &st) == 0 && st.st_size == end) {
            if (ftruncate(fd, end - n) != 0) {
                // nothing more can be done
            }
        }
    }
    return err;
}

namespace {

// Where the new bytes of a replacement wait: the target's directory, and
// the pattern of a temporary name there, ".auto.msg.<pid>-XXXXXX" (its
// last six characters vary). The name tells the sysop whose it is.
struct TempPlace {
    std::string dir;     // "." or the directory with its slash
    std::string dirPath; // the same, "./" for "."
    std::string prefix;  // ".auto.msg."
    std::string tmpl;
};

constexpr std::size_t TempVaryingChars = 6;

TempPlace TempPlaceFor(const std::string& target) {
    std::string::size_type slash = target.rfind('/');
    TempPlace place;
    place.dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    place.dirPath = place.dir == "." ? std::string("./") : place.dir;
    place.prefix = "." + base + ".";
    place.tmpl = place.dirPath + place.prefix + std::to_string(::getpid()) + "-" +
                 std::string(TempVaryingChars, 'X');
    return place;
}

// The writer's process id in a temporary name of `place`; 0 when the
// name is none of ours.
pid_t WriterOf(const TempPlace& place, const std::string& name) {
    if (name.compare(0, place.prefix.size(), place.prefix) != 0) {
        return 0;
    }
    std::string rest = name.substr(place.prefix.size());
    std::string::size_type dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 ||
        rest.size() - dash - 1 != TempVaryingChars ||
        rest.find_first_not_of("0123456789") != dash) {
        return 0;
    }
    for (char c : rest.substr(dash + 1)) {
        bool letter = UpCase(c) >= 'A' && UpCase(c) <= 'Z';
        if (!letter && (c < '0' || c > '9')) {
            return 0;
        }
    }
    return static_cast<pid_t>(DecimalNumber(std::string_view(rest).substr(0, dash), 9));
}

bool ProcessAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A writer holds an exclusive flock on its temporary file from before the
// file has a name until after the rename, and the lock goes with its
// holder however it dies (SIGKILL, a crash), so a temporary file that
// nobody holds is one whose writer is gone: it is removed. One still held
// is another node's save in progress and is left. The process id alone
// would not do: ids are reused, and a node in another pid namespace (a
// container sharing gfiles) counts its own. It guards only the moment the
// lock cannot: where the system has no unnamed files, a writer's file has
// its name a moment before its lock, so a file whose writer's id is a live
// process is left too.
void RemoveLeftTempFiles(const TempPlace& place) {
    DIR* d = ::opendir(place.dir.c_str());
    if (d == nullptr) {
        return;
    }
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        pid_t writer = WriterOf(place, name);
        if (writer <= 0 || ProcessAlive(writer)) {
            continue;
        }
        std::string path = place.dirPath + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
            now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
            (void)::unlink(path.c_str()); // a leftover is all it can be
        }
        ::close(fd);
    }
    ::closedir(d);
}

// An unnamed file is given its name through /proc.
bool UnnamedFilesWork() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

std::uint64_t TempNameSeed() {
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
        seed = static_cast<std::uint64_t>(::getpid()) * 2654435761U ^
               static_cast<std::uint64_t>(::time(nullptr));
    }
    return seed;
}

// `name` becomes `tmpl` with fresh varying characters.
void VaryTempName(const std::string& tmpl, std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::uint64_t seed = TempNameSeed();
    name = tmpl;
    for (std::size_t i = name.size() - TempVaryingChars; i < name.size(); ++i) {
        seed = seed * 6364136223846793005U + 1442695040888963407U;
        name[i] = letters[(seed >> 33) % (sizeof letters - 1)];
    }
}

// Gives the temporary file a free name made from `tmpl`: `claim(name)`
// makes a name the file's and answers 0, or the error why it could not;
// names that are taken already are passed over, up to a hundred of them.
// 0 when a name was claimed, else the last error (`name` then is empty).
template <typename Claim>
int ClaimTempName(const std::string& tmpl, std::string& name, const Claim& claim) {
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        VaryTempName(tmpl, name);
        err = claim(name.c_str());
    }
    if (err != 0) {
        name.clear();
    }
    return err;
}

// Opens the file the new bytes go to. Where the file system allows it has
// no name (`tmpName` stays empty) and gets one only to be renamed, so a
// door killed while it writes and flushes leaves nothing behind.
int OpenTempFile(const TempPlace& place, const std::string& target, int& fd, std::string& tmpName) {
    fd = UnnamedFilesWork() ? ::open(place.dirPath.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                            : -1;
    if (fd >= 0) {
        (void)::flock(fd, LOCK_EX | LOCK_NB); // nobody else can reach it yet
        return DosOk;
    }
    int err = ClaimTempName(place.tmpl, tmpName, [&fd](const char* name) {
        fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
    });
    if (err != 0) {
        struct stat st {};
        if (err == ENOENT || err == ENOTDIR || stat(place.dir.c_str(), &st) != 0) {
            return DosPathNotFound;
        }
        return DosErrorOf(err, target.c_str());
    }
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return DosOk;
}

// The new file takes the old one's permission bits, or the usual ones, and
// goes to disk.
int KeepModesAndSync(int fd, const std::string& target) {
    struct stat old {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    (void)fchmod(fd, mode); // a file system without modes keeps its own
    return ::fsync(fd) == 0 ? DosOk : DosDiskWriteError;
}

// Links the unnamed file open on `fd` under a free name made from `tmpl`.
int NameUnnamedFile(int fd, const std::string& tmpl, std::string& name) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    int err = ClaimTempName(tmpl, name, [&proc](const char* free) {
        return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, free, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
    if (err == 0) {
        return DosOk;
    }
    if (err == EEXIST) {
        return DosAccessDenied;
    }
    return err == ENOSPC || err == EDQUOT ? DosDiskWriteError : DosErrorOf(err, tmpl.c_str());
}

// The rename reaches the disk with the directory.
void SyncDirectory(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd); // the file itself is on disk already
        ::close(dfd);
    }
}

// The bytes in a new file beside `target`, whole and on disk, under a
// temporary name; `lockFd` holds the file's lock until the caller has put
// it in place. On failure nothing is left.
int WriteBeside(const std::string& target, std::string_view bytes, std::string& tmpName,
                int& lockFd) {
    TempPlace place = TempPlaceFor(target);
    RemoveLeftTempFiles(place);
    int fd = -1;
    tmpName.clear();
    lockFd = -1;
    if (int err = OpenTempFile(place, target, fd, tmpName); err != DosOk) {
        return err;
    }
    int result = DosOk;
    if (WriteFailure why = WriteAll(fd, bytes); why != WriteFailure::None) {
        result = DosWriteError(why);
    }
    if (result == DosOk) {
        result = KeepModesAndSync(fd, target);
    }
    if (result == DosOk && tmpName.empty()) {
        result = NameUnnamedFile(fd, place.tmpl, tmpName);
    }
    // The lock stays on through the rename on a second descriptor, so that
    // the close can still report a late write error first.
    lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (::close(fd) != 0 && result == DosOk) {
        result = DosDiskWriteError;
    }
    if (result != DosOk) {
        if (!tmpName.empty()) {
            ::unlink(tmpName.c_str());
        }
        if (lockFd >= 0) {
            ::close(lockFd);
        }
        lockFd = -1;
    }
    return result;
}

// The temporary file's end: removed when it was not put in place, the
// lock let go, and the new name on disk with its directory.
int Placed(int result, const std::string& target, const std::string& tmpName, int lockFd) {
    if (result != DosOk) {
        ::unlink(tmpName.c_str());
    }
    if (lockFd >= 0) {
        ::close(lockFd);
    }
    if (result == DosOk) {
        SyncDirectory(TempPlaceFor(target).dir);
    }
    return result;
}

} // namespace

int PutNewFile(const std::string& target, std::string_view bytes, Placing how) {
    std::string tmpName;
    int lockFd = -1;
    if (int err = WriteBeside(target, bytes, tmpName, lockFd); err != DosOk) {
        return err;
    }
    int result = DosOk;
    if (how == Placing::Replace) {
        if (::rename(tmpName.c_str(), target.c_str()) != 0) {
            result = DosErrorOf(errno, target.c_str());
        }
    } else if (::link(tmpName.c_str(), target.c_str()) != 0) {
        // A link, unlike a rename, never takes the place of a name that
        // came meanwhile.
        result = errno == EEXIST ? DosFileExists : DosErrorOf(errno, target.c_str());
    } else {
        ::unlink(tmpName.c_str());
    }
    return Placed(result, target, tmpName, lockFd);
}

PathInfo LookAtPath(const std::string& hostPath) {
    PathInfo info;
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0) {
        return info;
    }
    info.kind = S_ISDIR(st.st_mode)   ? PathKind::Directory
                : S_ISREG(st.st_mode) ? PathKind::File
                                      : PathKind::Other;
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

bool PathPresent(const std::string& hostPath) {
    struct stat st {};
    return lstat(hostPath.c_str(), &st) == 0;
}

std::string LinkTarget(const std::string& hostPath) {
    std::string target = hostPath;
    struct stat link {};
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(target.c_str(), nullptr); real != nullptr) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

bool MayWrite(const std::string& hostPath) {
    return access(hostPath.c_str(), W_OK) == 0;
}

bool MayMakeFilesIn(const std::string& hostDir) {
    return access(hostDir.c_str(), W_OK | X_OK) == 0;
}

int RemoveFile(const std::string& hostPath) {
    return ::unlink(hostPath.c_str()) == 0 ? DosOk : LastErrorFor(hostPath);
}

int AllowRunning(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return DosErrorOf(errno, path.c_str());
    }
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = st.st_mode & 07777;
    // Execute where read is allowed, within the umask.
    mode_t run = ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                 ((mode & S_IROTH) ? S_IXOTH : 0);
    mode |= run & ~mask;
    if (chmod(path.c_str(), mode) != 0) {
        return DosErrorOf(errno, path.c_str());
    }
    return DosOk;
}

void KeepNewFilesFromOthers() {
    mode_t mask = umask(0);
    umask(mask | S_IWGRP | S_IWOTH);
}

int MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return DosOk;
    }
    if (errno == ENOENT) {
        return DosPathNotFound;
    }
    return DosErrorOf(errno, path.c_str());
}

int ChangeDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0 ? DosOk : DosPathNotFound;
}

std::string DriveRoot(char) {
    return "/";
}

bool IsAbsolutePath(const std::string& hostPath) {
    return !hostPath.empty() && hostPath.front() == '/';
}

int CurrentDirectory(std::string& dir) {
    std::vector<char> buf(4096);
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        return DosPathNotFound;
    }
    dir = buf.data();
    return DosOk;
}

DirectoryNames::~DirectoryNames() {
    if (dir_ != nullptr) {
        closedir(static_cast<DIR*>(dir_));
    }
}

int DirectoryNames::Open(const std::string& hostDir) {
    if (dir_ != nullptr) {
        closedir(static_cast<DIR*>(dir_));
    }
    dir_ = opendir(hostDir.c_str());
    if (dir_ != nullptr) {
        return DosOk;
    }
    switch (errno) {
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    case EACCES: return DosAccessDenied;
    default: return DosPathNotFound;
    }
}

bool DirectoryNames::Next(std::string& name) {
    dirent* e = dir_ != nullptr ? readdir(static_cast<DIR*>(dir_)) : nullptr;
    if (e == nullptr) {
        return false;
    }
    name = e->d_name;
    return true;
}

} // namespace host::detail
