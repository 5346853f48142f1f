#include "host/base/dos_files.h"

#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/signals.h"
#include "host/base/write_all.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

int LastErrorFor(const std::string& hostPath) {
    return DosErrorFromErrno(errno, hostPath.c_str());
}

int WriteErrorFor(int err) {
    if (err == EACCES || err == EPERM) {
        return DosAccessDenied;
    }
    return err == EBADF ? DosNotOpenForOutput : DosDiskWriteError;
}

// The host file a replacement replaces. A name that is a link (a drop file
// linked in from the host's node directory, say) keeps being one: the file
// it points to is replaced.
std::string ReplacedFile(std::string_view name) {
    std::string target = HostPath(name);
    struct stat link {};
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(target.c_str(), nullptr); real != nullptr) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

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
        return DosErrorFromErrno(err, target.c_str());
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
    return err == ENOSPC || err == EDQUOT ? DosDiskWriteError
                                          : DosErrorFromErrno(err, tmpl.c_str());
}

// The rename reaches the disk with the directory.
void SyncDirectory(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd); // the file itself is on disk already
        ::close(dfd);
    }
}

} // namespace

DosFile::~DosFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_), hostName_(std::move(other.hostName_)) {
    other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        hostName_ = std::move(other.hostName_);
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// Opens `path` unless it is there as something other than a regular file
// (or a link to one): a device, a FIFO or a directory is never opened at
// all, since opening a device for writing can act on it. -1 with EACCES
// for those.
int OpenIfRegular(const std::string& path, int flags) {
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    return ::open(path.c_str(), flags, 0666);
}

} // namespace

int DosFile::OpenWith(std::string_view name, int flags) {
    if (fd_ >= 0) {
        (void)Close(); // the file open before is done with
    }
    // Only a regular file (or a link to one) is a file here. O_NONBLOCK:
    // even the open of a FIFO or a device must not wait should one take
    // the name's place between the look and the open; on a regular file it
    // changes nothing.
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if ((flags & O_CREAT) == 0) {
        // A file that is there as spelled opens at once; only one that is
        // not has its name matched without regard to case. (A file to be
        // created is matched first: it must not get a second name.)
        hostName_ = detail::SpelledHostPath(name);
        fd = OpenIfRegular(hostName_, flags);
        if (int err = errno; fd < 0 && (err == ENOENT || err == ENOTDIR)) {
            std::string matched = HostPath(name);
            errno = err;
            if (matched != hostName_) {
                hostName_ = matched;
                fd = OpenIfRegular(hostName_, flags);
            }
        }
    } else {
        hostName_ = HostPath(name);
        fd = OpenIfRegular(hostName_, flags);
    }
    if (fd < 0) {
        return LastErrorFor(hostName_); // a FIFO nobody reads: ENXIO, access denied
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosAccessDenied; // a directory, a FIFO, a device, a socket
    }
    fd_ = fd;
    return DosOk;
}

int DosFile::OpenRead(std::string_view name) {
    return OpenWith(name, O_RDONLY);
}
int DosFile::OpenReadWrite(std::string_view name) {
    return OpenWith(name, O_RDWR);
}
int DosFile::Create(std::string_view name) {
    return OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC);
}
int DosFile::OpenAppend(std::string_view name) {
    return OpenWith(name, O_WRONLY | O_CREAT | O_APPEND);
}

int DosFile::Read(void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (fd_ < 0) {
        return DosFileNotOpen;
    }
    // A file that takes long to read (a huge one) must not hold off a
    // hang-up signal.
    CheckHangup();
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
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

int DosFile::ReadExact(void* buffer, std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        std::size_t got = 0;
        if (int err = Read(p, size, got); err != DosOk) {
            return err;
        }
        if (got == 0) {
            return DosReadPastEnd;
        }
        p += got;
        size -= got;
    }
    return DosOk;
}

int DosFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        return DosFileNotOpen;
    }
    int err = detail::WriteAll(fd_, bytes);
    return err == 0 ? DosOk : WriteErrorFor(err);
}

int DosFile::Sync() {
    if (fd_ < 0) {
        return DosFileNotOpen;
    }
    return ::fsync(fd_) == 0 ? DosOk : DosDiskWriteError;
}

int DosFile::Close() {
    if (fd_ < 0) {
        return DosFileNotOpen;
    }
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? DosOk : DosDiskWriteError;
}

namespace {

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
    if (int err = detail::WriteAll(fd, bytes); err != 0) {
        result = WriteErrorFor(err);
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

int ReplaceFile(std::string_view name, std::string_view bytes) {
    std::string target = ReplacedFile(name);
    // What is not a regular file is not replaced: a device or a FIFO behind
    // a link must never give way to a file in its directory.
    if (struct stat st{}; stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return DosAccessDenied;
    }
    std::string tmpName;
    int lockFd = -1;
    if (int err = WriteBeside(target, bytes, tmpName, lockFd); err != DosOk) {
        return err;
    }
    int result = DosOk;
    if (::rename(tmpName.c_str(), target.c_str()) != 0) {
        result = DosErrorFromErrno(errno, target.c_str());
    }
    return Placed(result, target, tmpName, lockFd);
}

int CreateNewFile(std::string_view name, std::string_view bytes) {
    std::string target = HostPath(name);
    if (struct stat st{}; lstat(target.c_str(), &st) == 0) {
        return DosFileExists; // whatever it is, even a link to nothing
    }
    std::string tmpName;
    int lockFd = -1;
    if (int err = WriteBeside(target, bytes, tmpName, lockFd); err != DosOk) {
        return err;
    }
    // A link, unlike a rename, never takes the place of a name that came
    // meanwhile.
    int result = DosOk;
    if (::link(tmpName.c_str(), target.c_str()) != 0) {
        result = errno == EEXIST ? DosFileExists : DosErrorFromErrno(errno, target.c_str());
    } else {
        ::unlink(tmpName.c_str());
    }
    return Placed(result, target, tmpName, lockFd);
}

int AppendOnce(std::string_view name, std::string_view bytes) {
    DosFile f;
    if (int err = f.OpenAppend(name); err != DosOk) {
        return err;
    }
    ssize_t n;
    do {
        n = ::write(f.Fd(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) {
        int err = n < 0 ? WriteErrorFor(errno) : DosDiskWriteError;
        // A short append must not leave half a line behind; it is taken
        // back only while it is still the end of the file, so a line another
        // node appended after it is never cut.
        if (n > 0) {
            struct stat st {};
            off_t end = lseek(f.Fd(), 0, SEEK_CUR);
            if (end >= n && fstat(f.Fd(), &st) == 0 && st.st_size == end) {
                if (ftruncate(f.Fd(), end - n) != 0) {
                    // nothing more can be done
                }
            }
        }
        (void)f.Close(); // the write's error is the one to report
        return err;
    }
    return f.Close();
}

int DeleteFile(std::string_view name) {
    std::string path = HostPath(name);
    return ::unlink(path.c_str()) == 0 ? DosOk : LastErrorFor(path);
}

int SetRunBit(std::string_view name) {
    std::string path = HostPath(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return DosErrorFromErrno(errno, path.c_str());
    }
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = st.st_mode & 07777;
    // Execute where read is allowed, within the umask.
    mode_t run = ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                 ((mode & S_IROTH) ? S_IXOTH : 0);
    mode |= run & ~mask;
    if (chmod(path.c_str(), mode) != 0) {
        return DosErrorFromErrno(errno, path.c_str());
    }
    return DosOk;
}

} // namespace host
