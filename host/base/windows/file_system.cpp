// Files and directories with the Windows calls. Every file is opened
// shared for reading, writing and deleting, as other nodes and the host
// open the same files. A new file is written under a temporary name beside
// its target, locked (LockFileEx) against the sweep of leftovers, flushed
// to disk, then renamed over the target: by a rename with POSIX semantics
// where the file system has it (a reader that holds the old file open
// keeps reading it), else by MoveFileEx, which fails while another process
// holds the target open and is tried again for a while. Whatever fails,
// the target stays as it was and the temporary goes.
#include "host/base/file_system.h"

#include "host/base/dos_error.h"
#include "host/base/windows/wide_text.h"
#include "host/codec/decimal.h"
#include "host/codec/letter_case.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <vector>

namespace host::detail {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Win(Handle h) {
    return reinterpret_cast<HANDLE>(h);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool ParentExists(const char* hostPath) {
    std::string path(hostPath);
    while (path.size() > 1 && IsSeparator(path.back())) {
        path.pop_back();
    }
    std::string::size_type slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return true;
    }
    std::string parent = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
    DWORD attrs = GetFileAttributesA(parent.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int LastErrorFor(const std::string& hostPath) {
    return DosErrorOf(static_cast<int>(GetLastError()), hostPath.c_str());
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n == 0 || n >= sizeof full ? path : std::string(full, n);
}

} // namespace

int DosErrorOf(int err, const char* hostPath) {
    switch (static_cast<DWORD>(err)) {
    case NO_ERROR: return DosOk;
    case ERROR_FILE_NOT_FOUND:
        if (hostPath != nullptr && !ParentExists(hostPath)) {
            return DosPathNotFound;
        }
        return DosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return DosPathNotFound;
    case ERROR_INVALID_DRIVE: return DosInvalidDrive;
    case ERROR_TOO_MANY_OPEN_FILES: return DosTooManyOpenFiles;
    case ERROR_INVALID_HANDLE: return DosInvalidHandle;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_WRITE_FAULT:
    case ERROR_CRC: return DosDiskWriteError;
    default: return DosAccessDenied; // denied, shared, locked, exists, ...
    }
}

long OpenFileLimit() {
    return -1; // handles have no limit a host sets
}

int OpenFile(const std::string& hostPath, FileOpen how, Handle& h) {
    h = NoHandle;
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (how) {
    case FileOpen::Read: break;
    case FileOpen::ReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    case FileOpen::Create:
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case FileOpen::Append:
        // Each write goes to the end of the file, whoever wrote last.
        access = FILE_APPEND_DATA | SYNCHRONIZE;
        disposition = OPEN_ALWAYS;
        break;
    }
    // A device name (CON, NUL, COM1) opens the device: only a file on
    // disk is kept. A directory does not open at all.
    HANDLE f = CreateFileA(hostPath.c_str(), access, ShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return LastErrorFor(hostPath);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(f) != FILE_TYPE_DISK || !GetFileInformationByHandle(f, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(f);
        return DosAccessDenied;
    }
    h = reinterpret_cast<Handle>(f);
    return DosOk;
}

int ReadFile(Handle h, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    DWORD n = 0;
    if (!::ReadFile(Win(h), buffer, static_cast<DWORD>(size), &n, nullptr)) {
        DWORD err = GetLastError();
        if (err == ERROR_HANDLE_EOF) {
            return DosOk;
        }
        return err == ERROR_INVALID_HANDLE || err == ERROR_ACCESS_DENIED ? DosNotOpenForInput
                                                                         : DosReadPastEnd;
    }
    got = n;
    return DosOk;
}

int SyncFile(Handle h) {
    return FlushFileBuffers(Win(h)) ? DosOk : DosDiskWriteError;
}

int CloseFile(Handle h) {
    return CloseHandle(Win(h)) ? DosOk : DosDiskWriteError;
}

int AppendInOneWrite(Handle h, std::string_view bytes) {
    DWORD done = 0;
    if (::WriteFile(Win(h), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
        done == bytes.size()) {
        return DosOk;
    }
    DWORD err = GetLastError();
    return err == ERROR_ACCESS_DENIED ? DosAccessDenied : DosDiskWriteError;
}

namespace {

// Where the new bytes of a replacement wait: beside the target, as
// ".auto.msg.<pid>-XXXXXX" (its last six characters vary), which tells
// the sysop whose it is.
struct TempPlace {
    std::string dir; // "" or the directory with its separator
    std::string prefix;
};

constexpr std::size_t TempVaryingChars = 6;

TempPlace TempPlaceFor(const std::string& target) {
    std::string::size_type slash = target.find_last_of("/\\");
    TempPlace place;
    place.dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    place.prefix = "." + base + ".";
    return place;
}

DWORD WriterOf(const TempPlace& place, const std::string& name) {
    if (name.compare(0, place.prefix.size(), place.prefix) != 0) {
        return 0;
    }
    std::string rest = name.substr(place.prefix.size());
    std::string::size_type dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10 ||
        rest.size() - dash - 1 != TempVaryingChars ||
        rest.find_first_not_of("0123456789") != dash) {
        return 0;
    }
    return static_cast<DWORD>(DecimalNumber(std::string_view(rest).substr(0, dash), 10));
}

bool ProcessAlive(DWORD pid) {
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (p == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to look at
    }
    bool alive = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
    CloseHandle(p);
    return alive;
}

// Temporaries that writers which have ended left behind (killed in the
// middle of a save), each removed only while nobody holds its lock.
void RemoveLeftTempFiles(const TempPlace& place) {
    WIN32_FIND_DATAA found;
    std::string pattern = place.dir + place.prefix + "*";
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::string name = found.cFileName;
        DWORD writer = WriterOf(place, name);
        if (writer == 0 || writer == GetCurrentProcessId() || ProcessAlive(writer) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        std::string path = place.dir + name;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | DELETE, ShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            continue;
        }
        OVERLAPPED at{};
        if (LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            UnlockFileEx(f, 0, 1, 0, &at);
            CloseHandle(f);
            DeleteFileA(path.c_str());
        } else {
            CloseHandle(f);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

void VaryTempName(std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint64_t seed = GetTickCount64() ^ (std::uint64_t{GetCurrentProcessId()} << 32);
    for (std::size_t i = name.size() - TempVaryingChars; i < name.size(); ++i) {
        seed = seed * 6364136223846793005U + 1442695040888963407U;
        name[i] = letters[(seed >> 33) % (sizeof letters - 1)];
    }
}

// The temporary made, written whole, flushed to disk and locked; its handle
// stays open.
int WriteBeside(const std::string& target, std::string_view bytes, std::string& tmpName,
                HANDLE& tmp) {
    TempPlace place = TempPlaceFor(target);
    RemoveLeftTempFiles(place);
    tmp = INVALID_HANDLE_VALUE;
    DWORD err = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && tmp == INVALID_HANDLE_VALUE &&
                          (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS);
         ++attempt) {
        tmpName = place.dir + place.prefix + std::to_string(GetCurrentProcessId()) + "-" +
                  std::string(TempVaryingChars, 'x');
        VaryTempName(tmpName);
        tmp = CreateFileA(tmpName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, ShareAll, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        err = tmp == INVALID_HANDLE_VALUE ? GetLastError() : NO_ERROR;
    }
    if (tmp == INVALID_HANDLE_VALUE) {
        tmpName.clear();
        if (!ParentExists(target.c_str()) || err == ERROR_PATH_NOT_FOUND) {
            return DosPathNotFound;
        }
        return DosErrorOf(static_cast<int>(err), target.c_str());
    }
    OVERLAPPED at{};
    (void)LockFileEx(tmp, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    int result = DosOk;
    while (!bytes.empty() && result == DosOk) {
        DWORD done = 0;
        if (!::WriteFile(tmp, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
            done == 0) {
            DWORD why = GetLastError();
            result = why == ERROR_ACCESS_DENIED ? DosAccessDenied : DosDiskWriteError;
        }
        bytes.remove_prefix(done);
    }
    if (result == DosOk && !FlushFileBuffers(tmp)) {
        result = DosDiskWriteError;
    }
    if (result != DosOk) {
        CloseHandle(tmp);
        tmp = INVALID_HANDLE_VALUE;
        DeleteFileA(tmpName.c_str());
    }
    return result;
}

// The rename by handle with POSIX semantics (Windows 10 1607 and later on
// NTFS): it replaces a target that others hold open. The record is the
// system's FILE_RENAME_INFO with its flags.
constexpr int FileRenameInfoExClass = 22;
constexpr DWORD RenameReplaceIfExists = 0x1;
constexpr DWORD RenamePosixSemantics = 0x2;
struct RenameInfo {
    DWORD Flags;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[MAX_PATH * 4];
};

bool RenameByHandle(HANDLE tmp, const std::string& target) {
    std::wstring name = Wide(FullPath(target));
    if (name.size() >= MAX_PATH * 4) {
        return false;
    }
    RenameInfo info{};
    info.Flags = RenameReplaceIfExists | RenamePosixSemantics;
    info.FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::memcpy(info.FileName, name.data(), info.FileNameLength);
    return SetFileInformationByHandle(tmp,
                                      static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileRenameInfoExClass),
                                      &info, sizeof info) != 0;
}

// A reader on another node holds the target open for a moment: tried
// again for up to about two seconds.
constexpr int MoveTries = 100;
constexpr DWORD MoveRetryMs = 20;

bool MoveOver(const std::string& from, const std::string& to, DWORD flags, DWORD& err) {
    for (int attempt = 0; attempt < MoveTries; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), flags)) {
            return true;
        }
        err = GetLastError();
        if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION &&
            err != ERROR_LOCK_VIOLATION) {
            return false;
        }
        Sleep(MoveRetryMs);
    }
    return false;
}

} // namespace

int PutNewFile(const std::string& target, std::string_view bytes, Placing how) {
    std::string tmpName;
    HANDLE tmp = INVALID_HANDLE_VALUE;
    if (int err = WriteBeside(target, bytes, tmpName, tmp); err != DosOk) {
        return err;
    }
    int result = DosOk;
    if (how == Placing::Replace && RenameByHandle(tmp, target)) {
        CloseHandle(tmp);
        return DosOk;
    }
    CloseHandle(tmp);
    DWORD err = NO_ERROR;
    if (how == Placing::Replace) {
        if (!MoveOver(tmpName, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, err)) {
            result = DosErrorOf(static_cast<int>(err), target.c_str());
        }
    } else if (!MoveOver(tmpName, target, MOVEFILE_WRITE_THROUGH, err)) {
        result = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS
                     ? DosFileExists
                     : DosErrorOf(static_cast<int>(err), target.c_str());
    }
    if (result != DosOk) {
        DeleteFileA(tmpName.c_str());
    }
    return result;
}

PathInfo LookAtPath(const std::string& hostPath) {
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(hostPath.c_str(), GetFileExInfoStandard, &data)) {
        return info;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = PathKind::Directory;
    } else {
        // A device name (NUL, CON) has attributes too, but is no file.
        HANDLE f = CreateFileA(hostPath.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        bool disk = f != INVALID_HANDLE_VALUE && GetFileType(f) == FILE_TYPE_DISK;
        if (f != INVALID_HANDLE_VALUE) {
            CloseHandle(f);
        }
        info.kind = disk || f == INVALID_HANDLE_VALUE ? PathKind::File : PathKind::Other;
    }
    info.size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return info;
}

bool PathPresent(const std::string& hostPath) {
    return GetFileAttributesA(hostPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LinkTarget(const std::string& hostPath) {
    return hostPath; // a link on Windows is opened through as it is
}

bool MayWrite(const std::string& hostPath) {
    DWORD attrs = GetFileAttributesA(hostPath.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) == 0;
}

bool MayMakeFilesIn(const std::string& hostDir) {
    DWORD attrs = GetFileAttributesA(hostDir.empty() ? "." : hostDir.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int RemoveFile(const std::string& hostPath) {
    return DeleteFileA(hostPath.c_str()) ? DosOk : LastErrorFor(hostPath);
}

int AllowRunning(const std::string&) {
    return DosOk; // a file's name says whether it runs
}

void KeepNewFilesFromOthers() {
    // New files take their directory's access list: there is no mask here.
}

int MakeDirectory(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) {
        return DosOk;
    }
    DWORD err = GetLastError();
    return err == ERROR_PATH_NOT_FOUND ? DosPathNotFound
                                       : DosErrorOf(static_cast<int>(err), path.c_str());
}

int ChangeDirectory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) ? DosOk : DosPathNotFound;
}

// Drive letters are real here: C: is the drive C.
std::string DriveRoot(char letter) {
    return std::string(1, letter) + ":/";
}

// C:\X, \X and \\server\share are absolute; C:X is relative to the
// drive's current directory, which the door never names.
bool IsAbsolutePath(const std::string& hostPath) {
    if (!hostPath.empty() && IsSeparator(hostPath.front())) {
        return true;
    }
    return hostPath.size() >= 3 && hostPath[1] == ':' && IsSeparator(hostPath[2]);
}

int CurrentDirectory(std::string& dir) {
    char buf[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    if (n == 0 || n >= sizeof buf) {
        return DosPathNotFound;
    }
    dir.assign(buf, n);
    return DosOk;
}

namespace {

// A listing under way: the search and the first name, which FindFirstFile
// found already.
struct Listing {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA first{};
    bool firstTaken = true;
};
std::array<Listing, 4> listings;

} // namespace

DirectoryNames::~DirectoryNames() {
    if (dir_ != nullptr) {
        auto* l = static_cast<Listing*>(dir_);
        FindClose(l->find);
        l->find = INVALID_HANDLE_VALUE;
    }
}

int DirectoryNames::Open(const std::string& hostDir) {
    if (dir_ != nullptr) {
        auto* l = static_cast<Listing*>(dir_);
        FindClose(l->find);
        l->find = INVALID_HANDLE_VALUE;
        dir_ = nullptr;
    }
    Listing* free = nullptr;
    for (Listing& l : listings) {
        if (l.find == INVALID_HANDLE_VALUE) {
            free = &l;
            break;
        }
    }
    if (free == nullptr) {
        return DosTooManyOpenFiles;
    }
    std::string dir = hostDir.empty() ? "." : hostDir;
    std::string pattern = dir + (IsSeparator(dir.back()) ? "*" : "\\*");
    free->find = FindFirstFileA(pattern.c_str(), &free->first);
    if (free->find == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        return err == ERROR_ACCESS_DENIED ? DosAccessDenied : DosPathNotFound;
    }
    free->firstTaken = false;
    dir_ = free;
    return DosOk;
}

bool DirectoryNames::Next(std::string& name) {
    if (dir_ == nullptr) {
        return false;
    }
    auto* l = static_cast<Listing*>(dir_);
    if (!l->firstTaken) {
        l->firstTaken = true;
        name = l->first.cFileName;
        return true;
    }
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(l->find, &found)) {
        return false;
    }
    name = found.cFileName;
    return true;
}

} // namespace host::detail
