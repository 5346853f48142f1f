#include "host/base/dos_dirs.h"

#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/codec/bounded_text.h"
#include "host/codec/letter_case.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

// `mask` matches all of `name`: * any run of bytes, ? any one, letters
// without regard to case, every other byte itself; a name's leading '.'
// only by a '.' of the mask.
bool Wildcard(std::string_view mask, std::string_view name) {
    if (!name.empty() && name[0] == '.' && (mask.empty() || mask[0] != '.')) {
        return false;
    }
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos; // the last * seen in the mask
    std::size_t starTook = 0;                    // where the name stood at it
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starAt = m++;
            starTook = n;
        } else if (m < mask.size() && (mask[m] == '?' || UpCase(mask[m]) == UpCase(name[n]))) {
            ++m;
            ++n;
        } else if (starAt != std::string_view::npos) {
            m = starAt + 1; // the * takes one byte more
            n = ++starTook;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

// DOS matching of a search mask, which also lets a mask ending in ".*"
// take names without an extension.
bool MaskMatches(std::string_view mask, std::string_view name) {
    if (Wildcard(mask, name)) {
        return true;
    }
    return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           Wildcard(mask.substr(0, mask.size() - 2), name);
}

// The DOS attributes of a directory entry.
std::uint8_t AttributesOf(const std::string& name, const std::string& full, const struct stat& st) {
    std::uint8_t attr = S_ISDIR(st.st_mode) ? AttrDirectory : AttrArchive;
    if (access(full.c_str(), W_OK) != 0) {
        attr |= AttrReadOnly;
    }
    if (name[0] == '.') {
        attr |= AttrHidden;
    }
    return attr;
}

// Ordinary files are always found; directories, hidden entries and what is
// neither a file nor a directory only when the mask asks for them, as DOS
// searches.
bool Wanted(std::uint8_t attr, const struct stat& st, std::uint8_t attrMask) {
    if ((attr & AttrDirectory) && !(attrMask & AttrDirectory)) {
        return false;
    }
    if ((attr & AttrHidden) && !(attrMask & AttrHidden)) {
        return false;
    }
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) || (attrMask & AttrSystem);
}

} // namespace

int MakeDir(std::string_view name) {
    std::string path = HostPath(name);
    if (::mkdir(path.c_str(), 0777) == 0) {
        return DosOk;
    }
    if (errno == ENOENT) {
        return DosPathNotFound;
    }
    return DosErrorFromErrno(errno, path.c_str());
}

int ChangeDir(std::string_view name) {
    std::string path = HostPath(name);
    if (::chdir(path.c_str()) == 0) {
        return DosOk;
    }
    return DosPathNotFound;
}

int GetCurDir(std::string& dir) {
    std::vector<char> buf(4096);
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        return DosPathNotFound;
    }
    dir = buf.data();
    return DosOk;
}

int FindFirst(std::string_view pattern, std::uint8_t attrMask, FoundEntry& found) {
    std::string path = HostPath(pattern);
    std::string::size_type slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        switch (errno) {
        case EMFILE:
        case ENFILE: return DosTooManyOpenFiles;
        case EACCES: return DosAccessDenied;
        default: return DosPathNotFound;
        }
    }
    int result = DosNoMoreFiles;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !MaskMatches(mask, name)) {
            continue;
        }
        struct stat st {};
        std::string full = detail::JoinPath(dir, name);
        if (stat(full.c_str(), &st) != 0) {
            continue;
        }
        std::uint8_t attr = AttributesOf(name, full, st);
        if (!Wanted(attr, st, attrMask)) {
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

int LookForFile(std::string_view fileName) {
    Text<79> name(fileName);
    FoundEntry found;
    int err = FindFirst(name, AttrAnyFile, found);
    return err == DosNoMoreFiles ? DosFileNotFound : err;
}

bool FileExists(std::string_view fileName) {
    return LookForFile(fileName) == DosOk;
}

int LookAtDirectory(std::string_view dosPath, bool& writable) {
    std::string path = HostPath(dosPath);
    struct stat st {};
    writable = false;
    if (stat(path.empty() ? "." : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return DosPathNotFound;
    }
    writable = access(path.empty() ? "." : path.c_str(), W_OK | X_OK) == 0;
    return DosOk;
}

std::uint32_t FileSizeOf(std::string_view fileName) {
    FoundEntry found;
    if (FindFirst(fileName, AttrArchive, found) != DosOk) {
        return 0;
    }
    return found.Size;
}

} // namespace host
