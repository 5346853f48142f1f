/*
 * Serves directory calls by turning DOS names into host paths and answering with DOS error
 * numbers. The searches all run through FindFirst, which splits the path at its last slash, reads
 * that directory name by name and puts each through the mask, a look at the path and the attribute
 * filter. LookForFile, FileExists and FileSizeOf are questions put to that search. Nothing is kept
 * between calls, so each search starts afresh.
 */
#include "host/base/dos_dirs.h"

#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/file_system.h"
#include "host/codec/bounded_text.h"
#include "host/codec/letter_case.h"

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
    // On a mismatch the match goes back to the last star and gives it one more byte of the name.
    // With *.c on a.b.c the star first grows to a, .b then fails against .c, and it grows on to
    // a.b, after which .c fits. Earlier stars need no second try.
    while (n < name.size()) {
        // The star is tested before the literal compare, or a * in the name would use it up as an
        // ordinary byte.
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
    // The name is used up, and stars left over may stand for nothing: ab* takes ab.
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

// The DOS attributes of a directory entry.
std::uint8_t AttributesOf(const std::string& name, const std::string& full,
                          const detail::PathInfo& info) {
    std::uint8_t attr = info.kind == detail::PathKind::Directory ? AttrDirectory : AttrArchive;
    if (!detail::MayWrite(full)) {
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
bool Wanted(std::uint8_t attr, const detail::PathInfo& info, std::uint8_t attrMask) {
    if ((attr & AttrDirectory) && !(attrMask & AttrDirectory)) {
        return false;
    }
    if ((attr & AttrHidden) && !(attrMask & AttrHidden)) {
        return false;
    }
    // AttributesOf never sets AttrSystem, so a socket or device is told by its kind here, not by
    // attr.
    return info.kind == detail::PathKind::Directory || info.kind == detail::PathKind::File ||
           (attrMask & AttrSystem);
}

} // namespace

bool MaskMatches(std::string_view mask, std::string_view name) {
    if (Wildcard(mask, name)) {
        return true;
    }
    // README fails *.* at first for want of a dot; with the .* cut off, the mask left is * and
    // takes it.
    return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           Wildcard(mask.substr(0, mask.size() - 2), name);
}

int MakeDir(std::string_view name) {
    return detail::MakeDirectory(HostPath(name));
}

int ChangeDir(std::string_view name) {
    return detail::ChangeDirectory(HostPath(name));
}

int GetCurDir(std::string& dir) {
    return detail::CurrentDirectory(dir);
}

int FindFirst(std::string_view pattern, std::uint8_t attrMask, FoundEntry& found) {
    std::string path = HostPath(pattern);
    std::string::size_type slash = path.rfind('/');
    // A plain name is sought in the current directory, /data in the root, and a/b in a.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
    detail::DirectoryNames names;
    if (int err = names.Open(dir); err != DosOk) {
        return err;
    }
    std::string name;
    while (names.Next(name)) {
        if (name == "." || name == ".." || !MaskMatches(mask, name)) {
            continue;
        }
        std::string full = detail::JoinPath(dir, name);
        detail::PathInfo info = detail::LookAtPath(full);
        // A name may be gone between the listing and this look, which must not end the search.
        if (info.kind == detail::PathKind::None) {
            continue;
        }
        std::uint8_t attr = AttributesOf(name, full, info);
        if (!Wanted(attr, info, attrMask)) {
            continue;
        }
        found.Name = name;
        found.Size = static_cast<std::uint32_t>(info.size);
        found.Attr = attr;
        return DosOk;
    }
    return DosNoMoreFiles;
}

// The name may hold wildcards, and directories count as found too. A search that runs out means
// file not found here, while an error from opening the directory passes through unchanged.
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
    if (path.empty()) {
        path = ".";
    }
    // Set before the check, so the caller has a defined answer on failure too.
    writable = false;
    if (detail::LookAtPath(path).kind != detail::PathKind::Directory) {
        return DosPathNotFound;
    }
    writable = detail::MayMakeFilesIn(path);
    return DosOk;
}

// A result of 0 stands for an empty file as well as for none found.
std::uint32_t FileSizeOf(std::string_view fileName) {
    FoundEntry found;
    if (FindFirst(fileName, AttrArchive, found) != DosOk) {
        return 0;
    }
    return found.Size;
}

} // namespace host
