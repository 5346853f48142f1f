/*
 * Turns DOS paths into host paths. A path is taken apart into a base directory and its components,
 * which are joined again either as spelled or, in HostPath, matched against the names on disk
 * without regard to case. The notes and directory names given to callers are built from HostPath's
 * result. Nothing is cached: the drive variables and the directories are read at each call, so an
 * answer can change with the environment or the disk.
 */
#include "host/base/dos_paths.h"

#include "host/base/dos_error.h"
#include "host/base/file_system.h"
#include "host/codec/letter_case.h"

#include <cstdlib>
#include <vector>

namespace host {

namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Empty components are dropped, so a leading, closing or doubled separator adds none: "\a\\b\"
// gives "a" and "b". PartsOf must therefore note the root and the closing separator itself.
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

// The name in `dir` that equals `name` without regard to case, or `name`;
// `exists` says whether `dir` holds it.
std::string MatchCase(const std::string& dir, const std::string& name, bool& exists) {
    // The exact spelling wins over a name that differs in case, and it spares reading the
    // directory.
    exists = detail::PathPresent(detail::JoinPath(dir, name));
    if (exists || name == "." || name == "..") {
        return name;
    }
    detail::DirectoryNames names;
    if (names.Open(dir.empty() ? "." : dir) != DosOk) {
        return name;
    }
    // Where several names differ only in case, the first one the directory yields is taken.
    std::string entry;
    while (names.Next(entry)) {
        if (SameIgnoringCase(entry, name)) {
            exists = true;
            return entry;
        }
    }
    return name;
}

} // namespace

namespace detail {
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}
} // namespace detail

namespace {

// A DOS path taken apart: the host directory its drive or root stands for,
// its components, and whether it ends in a separator.
struct DosPathParts {
    std::string base;
    std::vector<std::string> parts;
    bool trailingSlash = false;
};

// The drive letter a DOS path begins with, upper case; 0 when it has none.
char DriveOf(std::string_view dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':' && IsDriveLetter(dosPath[0])) {
        // Clearing bit 0x20 makes an ASCII letter upper case: 'e' (0x65) becomes 'E' (0x45). It
        // holds only for letters, which the test above ensures.
        return static_cast<char>(dosPath[0] & ~0x20);
    }
    return 0;
}

std::string DriveVariable(char letter) {
    return std::string("DOS_DRIVE_") + letter;
}

// The directory DOS_DRIVE_X names; null when it is unset or empty.
const char* MappedDrive(char letter) {
    const char* mapped = std::getenv(DriveVariable(letter).c_str());
    return mapped != nullptr && *mapped != '\0' ? mapped : nullptr;
}

// With DOS_DRIVE_D set to /srv/d, "d:\games\" gives the base "/srv/d", the one part "games" and
// trailingSlash true. An empty base means the current directory.
DosPathParts PartsOf(std::string_view dosPath) {
    DosPathParts d;
    std::string_view rest = dosPath;
    if (char letter = DriveOf(rest); letter != 0) {
        const char* mapped = MappedDrive(letter);
        d.base = mapped != nullptr ? mapped : detail::DriveRoot(letter);
        // What follows the colon counts from the drive's base with or without a separator, so
        // "E:doors" and "E:\doors" come out the same.
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
        d.base = "/";
    }
    d.trailingSlash = !rest.empty() && (rest.back() == '/' || rest.back() == '\\');
    d.parts = SplitComponents(rest);
    return d;
}

std::string Spelled(const DosPathParts& d) {
    std::string spelled = d.base;
    for (const std::string& part : d.parts) {
        spelled = detail::JoinPath(spelled, part);
    }
    return spelled;
}

std::string Finished(std::string path, bool trailingSlash) {
    // An empty path becomes "." first, as back() below needs at least one character.
    if (path.empty()) {
        path = ".";
    }
    if (trailingSlash && path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

// When only "doors" exists, "DOORS\New\x.txt" gives "doors/New/x.txt": the first component takes
// its name from disk, "New" is not found, and from there on the spelling is kept without reading
// more directories.
std::string HostPath(std::string_view dosPath) {
    DosPathParts d = PartsOf(dosPath);
    std::string spelled = Spelled(d);
    std::string path = d.base;
    if (detail::PathPresent(spelled.empty() ? "." : spelled)) {
        path = spelled; // there as spelled: nothing to match
    } else {
        bool matching = true;
        for (const std::string& part : d.parts) {
            bool exists = false;
            std::string name = matching ? MatchCase(path, part, exists) : part;
            path = detail::JoinPath(path, name);
            if (!exists) {
                matching = false; // below a missing component nothing can match
            }
        }
    }
    return Finished(path, d.trailingSlash);
}

namespace detail {
std::string SpelledHostPath(std::string_view dosPath) {
    DosPathParts d = PartsOf(dosPath);
    return Finished(Spelled(d), d.trailingSlash);
}
} // namespace detail

std::string AbsolutePath(std::string hostPath) {
    if (detail::IsAbsolutePath(hostPath)) {
        return hostPath;
    }
    std::string cwd;
    // When the current directory can't be had, the path comes back still relative, with no error
    // told.
    if (detail::CurrentDirectory(cwd) != DosOk) {
        return hostPath;
    }
    if (hostPath == "." || hostPath.empty()) {
        return cwd;
    }
    // One leading "./" is cut, so "./a" in /srv gives "/srv/a". Any ".." stays unresolved.
    if (hostPath.rfind("./", 0) == 0) {
        hostPath.erase(0, 2);
    }
    return detail::JoinPath(cwd, hostPath);
}

std::string UnsetDriveNote(std::string_view dosPath) {
    char letter = DriveOf(dosPath);
    if (letter == 0 || MappedDrive(letter) != nullptr) {
        return {};
    }
    // Stopping at three characters keeps the root's own separator: "E:\doors\" is cut to
    // "E:\doors", but "E:\" stays.
    while (dosPath.size() > 3 && (dosPath.back() == '\\' || dosPath.back() == '/')) {
        dosPath.remove_suffix(1);
    }
    std::string host = HostPath(dosPath);
    if (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    std::string shown(dosPath);
    if (shown.size() == 2) {
        shown += '\\'; // the drive's root
    }
    return std::string(1, letter) + ": has no " + DriveVariable(letter) + ", so " + shown + " is " +
           host;
}

std::string HostDirectoryOf(std::string_view dosName) {
    std::string path = HostPath(dosName);
    std::string::size_type slash = path.rfind('/');
    // Without a slash the name lies in the current directory. A slash at position 0 is the root
    // itself, where substr would give an empty path.
    if (slash == std::string::npos) {
        return AbsolutePath(".");
    }
    return AbsolutePath(slash == 0 ? "/" : path.substr(0, slash));
}

} // namespace host
