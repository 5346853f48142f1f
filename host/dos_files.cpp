/*
 * Carries out DOS-style file calls with POSIX ones and gives failures back as DOS error numbers. A
 * name from the caller goes through HostPath first, which turns drive letter and backslashes into
 * a host path and looks up each component's spelling on disk. DosFile owns one descriptor, -1 when
 * closed, and gets it only through OpenWith; ReplaceFile and FindFirst open descriptors and
 * directories of their own. Relative names depend on the current directory of the process, so
 * ChangeDir affects the later calls that use them.
 */
#include "host/dos_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Runs of separators give no empty part: "a//b\c" becomes a, b, c. Leading and trailing separators
// vanish too, which is why HostPath looks for both itself.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

// The name in `dir` that equals `name` without regard to case, or `name`.
std::string MatchCase(const std::string& dir, const std::string& name) {
    std::string probe = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    struct stat st {};
    // An exact spelling wins over one that differs in case. With lstat a link to nothing counts as
    // present.
    if (lstat(probe.c_str(), &st) == 0 || name == "." || name == "..") {
        return name;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        return name;
    }
    std::string found = name;
    while (dirent* e = readdir(d)) {
        // Where several entries differ only in case, the first one readdir happens to give is
        // taken.
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string Join(const std::string& dir, const std::string& name) {
    // Adding "/" to an empty directory would turn a relative name into an absolute one.
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Reads errno, so it has to come straight after the failed call, with nothing between that could
// change it.
int LastErrorFor(const std::string& hostPath) {
    return DosErrorFromErrno(errno, hostPath.c_str());
}

// An unnamed file is given its name through /proc.
bool UnnamedFilesWork() {
    static const bool work = ::access("/proc/self/fd", X_OK) == 0;
    return work;
}

// Links the unnamed file open on `fd` under a free name made from `tmpl`
// (its last six characters replaced).
int NameUnnamedFile(int fd, const std::string& tmpl, std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Starting from the process number keeps processes running side by side from trying the same
    // names; being static, it moves on from call to call.
    static unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL;
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tmpl;
        // `tmpl` must have at least six characters; ReplaceFile's ends in ".XXXXXX".
        for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            // The high bits are used because the low bits of such a generator repeat after a short
            // period. The -1 leaves out the string's closing zero, so 62 letters remain.
            name[i] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes linkat link the open file
        // behind it instead of that link itself. linkat never replaces an existing name, it fails
        // with EEXIST, and another name is tried.
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return DosOk;
        }
        if (errno != EEXIST) {
            int err = errno;
            // An empty name tells ReplaceFile that there is nothing to unlink.
            name.clear();
            return err == ENOSPC || err == EDQUOT ? DosDiskWriteError
                                                  : DosErrorFromErrno(err, tmpl.c_str());
        }
    }
    name.clear();
    return DosAccessDenied;
}

// EBADF on an open descriptor means it was opened for reading only, hence 105. Whatever is not a
// matter of permission, a full disk among it, becomes 101.
int WriteErrorFor(int err) {
    if (err == EACCES || err == EPERM) {
        return DosAccessDenied;
    }
    return err == EBADF ? DosNotOpenForOutput : DosDiskWriteError;
}

// DOS matching of a search mask: as fnmatch without regard to case, except
// that a mask ending in ".*" also takes names without an extension.
bool MaskMatches(const std::string& mask, const std::string& name) {
    // FNM_NOESCAPE makes a backslash an ordinary character; FNM_PERIOD lets a leading dot match
    // only a dot written in the mask, so "*" does not find ".profile".
    constexpr int flags = FNM_CASEFOLD | FNM_NOESCAPE | FNM_PERIOD;
    if (fnmatch(mask.c_str(), name.c_str(), flags) == 0) {
        return true;
    }
    // "*.*" fails on "README" in fnmatch, which wants the dot; cut to "*" it matches. Names that
    // contain a dot have had their answer above.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos) {
        std::string base = mask.substr(0, mask.size() - 2);
        return fnmatch(base.c_str(), name.c_str(), flags) == 0;
    }
    return false;
}

} // namespace

std::string HostPath(std::string_view dosPath) {
    std::string base;
    std::string_view rest = dosPath;
    if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
        // Clearing bit 0x20 makes the letter upper case: 'c' (0x63) becomes 'C' (0x43), and the
        // variable is DOS_DRIVE_C.
        char letter = static_cast<char>(rest[0] & ~0x20);
        std::string var = std::string("DOS_DRIVE_") + letter;
        const char* mapped = std::getenv(var.c_str());
        base = (mapped != nullptr && *mapped != '\0') ? mapped : "/";
        // "C:GAMES" and "C:\GAMES" come to the same path from here on, since a drive has no
        // current directory of its own.
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
        base = "/";
    }
    bool trailingSlash = !rest.empty() && (rest.back() == '/' || rest.back() == '\\');
    std::string path = base;
    bool matching = true;
    // Goes from the top down, because a component can only be looked up once the directory above
    // it has its true spelling.
    for (const std::string& part : SplitComponents(rest)) {
        std::string name = matching ? MatchCase(path, part) : part;
        path = Join(path, name);
        struct stat st {};
        if (matching && lstat(path.c_str(), &st) != 0) {
            matching = false; // below a missing component nothing can match
        }
    }
    // No drive, no root and no component, as with an empty name: the current directory is meant.
    if (path.empty()) {
        path = ".";
    }
    // Splitting dropped the closing separator; it is put back, except on a root that already ends
    // in one.
    if (trailingSlash && path.back() != '/') {
        path += '/';
    }
    return path;
}

void Check(int dosError, RunOp op, std::string_view name, std::source_location where) {
    if (dosError != DosOk) {
        RunError(dosError, op, name, where);
    }
}

DosFile::~DosFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_), hostName_(std::move(other.hostName_)) {
    // Otherwise both objects would close the same number, which may belong to another file by the
    // second time.
    other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
    // Moving an object onto itself would otherwise close its own descriptor and then keep -1.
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

// A file still open is closed first and the result of that is dropped. `hostName_` is set before
// the open, so it names the file tried even after a failure.
int DosFile::OpenWith(std::string_view name, int flags) {
    if (fd_ >= 0) {
        Close();
    }
    hostName_ = HostPath(name);
    int fd = ::open(hostName_.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        return LastErrorFor(hostName_);
    }
    struct stat st {};
    // Opening a directory for reading succeeds on POSIX, so it is turned away here with 5.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return DosAccessDenied;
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
// Write-only: a Read on such a file gets EBADF from the kernel and returns 104.
int DosFile::Create(std::string_view name) {
    return OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC);
}
// O_APPEND places each write at the end the file has at that moment, whatever others have added;
// AppendOnce relies on it.
int DosFile::OpenAppend(std::string_view name) {
    return OpenWith(name, O_WRONLY | O_CREAT | O_APPEND);
}

// Makes one successful read at most, so `got` may be less than `size` before the end of the file.
// Only an interrupted call is repeated.
int DosFile::Read(void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (fd_ < 0) {
        return DosFileNotOpen;
    }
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

// Repeats Read until the buffer is full. With 60 bytes left and 100 wanted, the first round takes
// 60, the next gets 0 and the result is 100; those 60 bytes stay in the buffer.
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
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WriteErrorFor(errno);
        }
        // The kernel may take only part; the loop goes on with the rest. After an error, what was
        // already taken stays in the file.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return DosOk;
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
    // Given up before the close, so that neither a second Close nor the destructor touches the
    // number again, even when closing fails.
    fd_ = -1;
    return ::close(fd) == 0 ? DosOk : DosDiskWriteError;
}

int ReplaceFile(std::string_view name, std::string_view bytes) {
    std::string target = HostPath(name);
    // A name that is a link (a drop file linked in from the host's node
    // directory, say) keeps being one: the file it points to is replaced.
    struct stat link {};
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // For a link to nothing realpath gives null; `target` then stays the link's own name, and
        // the rename puts the new file in the link's place.
        if (char* real = realpath(target.c_str(), nullptr); real != nullptr) {
            target = real;
            std::free(real);
        }
    }
    std::string::size_type slash = target.rfind('/');
    // Keeps the closing slash, so "/x" gives "/" and not an empty name.
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string dirPath = dir == "." ? std::string("./") : dir;
    // The temporary name lies beside the target because rename cannot cross file systems.
    std::string tmpl = dirPath + "." + base + ".XXXXXX";
    // Where the file system allows, the new bytes go to a file without a
    // name, which gets one only to be renamed: a door killed while it
    // writes and flushes leaves nothing behind.
    int fd =
        UnnamedFilesWork() ? ::open(dirPath.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    std::string tmpName;
    // Reached without /proc or where O_TMPFILE is refused. mkostemp writes the chosen name into
    // its argument, hence the writable copy with a closing zero.
    if (fd < 0) {
        std::vector<char> tmp(tmpl.begin(), tmpl.end());
        tmp.push_back('\0');
        fd = mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) {
            // Saved because the stat below may change errno.
            int err = errno;
            struct stat st {};
            if (err == ENOENT || err == ENOTDIR || stat(dir.c_str(), &st) != 0) {
                return DosPathNotFound;
            }
            return DosErrorFromErrno(err, target.c_str());
        }
        tmpName = tmp.data();
    }
    int result = DosOk;
    std::string_view rest = bytes;
    while (result == DosOk && !rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno != EINTR) {
                result = WriteErrorFor(errno);
            }
            continue;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (result == DosOk) {
        // The new file takes the old one's permission bits, or the usual ones.
        struct stat old {};
        mode_t mode = 0666;
        if (stat(target.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            // The mask can only be read by setting it, so it is put back at once. With 022 a new
            // file gets 0644.
            mode_t mask = umask(0);
            umask(mask);
            mode &= ~mask;
        }
        // Modes and flush come before the rename, so the target's name never stands for a file
        // with temporary modes or with bytes not yet on disk.
        fchmod(fd, mode);
        if (::fsync(fd) != 0) {
            result = DosDiskWriteError;
        }
    }
    if (result == DosOk && tmpName.empty()) {
        result = NameUnnamedFile(fd, tmpl, tmpName);
    }
    // The descriptor is closed on every path, but an earlier error is the one reported.
    if (::close(fd) != 0 && result == DosOk) {
        result = DosDiskWriteError;
    }
    if (result == DosOk && ::rename(tmpName.c_str(), target.c_str()) != 0) {
        result = DosErrorFromErrno(errno, target.c_str());
    }
    if (result != DosOk) {
        if (!tmpName.empty()) {
            ::unlink(tmpName.c_str());
        }
        return result;
    }
    // Flushing the directory makes the rename itself last through a crash. By now the file is
    // replaced, so a failure here does not change the result.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return DosOk;
}

int AppendOnce(std::string_view name, std::string_view bytes) {
    DosFile f;
    if (int err = f.OpenAppend(name); err != DosOk) {
        return err;
    }
    // A single write keeps the bytes together among other processes' appends; DosFile::Write could
    // split them over several. The loop repeats only when an interruption came before anything was
    // written.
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
            // After the write the position is just behind our bytes. If 30 of 80 went to a file of
            // 500, `end` is 530, and only while the size is still 530 is it cut back to 500.
            off_t end = lseek(f.Fd(), 0, SEEK_CUR);
            if (end >= n && fstat(f.Fd(), &st) == 0 && st.st_size == end) {
                if (ftruncate(f.Fd(), end - n) != 0) {
                    // nothing more to be done
                }
            }
        }
        f.Close();
        return err;
    }
    return f.Close();
}

int DeleteFile(std::string_view name) {
    std::string path = HostPath(name);
    return ::unlink(path.c_str()) == 0 ? DosOk : LastErrorFor(path);
}

int MakeDir(std::string_view name) {
    std::string path = HostPath(name);
    if (::mkdir(path.c_str(), 0777) == 0) {
        return DosOk;
    }
    // mkdir reports ENOENT for a missing directory above the new one, so it is always 3 here.
    if (errno == ENOENT) {
        return DosPathNotFound;
    }
    return DosErrorFromErrno(errno, path.c_str());
}

// Any failure gives 3, a refused permission too.
int ChangeDir(std::string_view name) {
    std::string path = HostPath(name);
    if (::chdir(path.c_str()) == 0) {
        return DosOk;
    }
    return DosPathNotFound;
}

// Gives the host's path, without a drive letter. `dir` is left alone on failure.
int GetCurDir(std::string& dir) {
    std::vector<char> buf(4096);
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        return DosPathNotFound;
    }
    dir = buf.data();
    return DosOk;
}

// Entries are tried in the order readdir gives them, unsorted; `found` is filled only on success.
int FindFirst(std::string_view pattern, std::uint8_t attrMask, FoundEntry& found) {
    std::string path = HostPath(pattern);
    std::string::size_type slash = path.rfind('/');
    // For "/x" the part before the slash is empty, so the root is named outright.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return DosPathNotFound;
    }
    int result = DosNoMoreFiles;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (!MaskMatches(mask, name)) {
            continue;
        }
        struct stat st {};
        std::string full = dir == "/" ? "/" + name : dir + "/" + name;
        // stat follows links, so a link is judged by what it names, and one to nothing is passed
        // over.
        if (stat(full.c_str(), &st) != 0) {
            continue;
        }
        std::uint8_t attr = S_ISDIR(st.st_mode) ? AttrDirectory : AttrArchive;
        if (access(full.c_str(), W_OK) != 0) {
            attr |= AttrReadOnly;
        }
        if (name[0] == '.') {
            attr |= AttrHidden;
        }
        // Ordinary files are always found; directories and hidden entries
        // only when the mask asks for them, as DOS searches.
        bool wanted = true;
        // Each special attribute must be asked for separately: a hidden directory needs both bits,
        // 0x12.
        if ((attr & AttrDirectory) && !(attrMask & AttrDirectory)) {
            wanted = false;
        }
        if ((attr & AttrHidden) && !(attrMask & AttrHidden)) {
            wanted = false;
        }
        // Devices, pipes and sockets count as system files for the search, though `Attr` does not
        // show it.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !(attrMask & AttrSystem)) {
            wanted = false;
        }
        if (!wanted) {
            continue;
        }
        found.Name = name;
        found.Size = static_cast<std::uint32_t>(st.st_size);
        found.Attr = attr;
        result = DosOk;
        break;
    }
    closedir(d);
    return result;
}

} // namespace host
