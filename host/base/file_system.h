// The system's files and directories, by host paths. Internal to the host
// layer: the DOS file services (host/base/dos_files, dos_dirs, dos_paths)
// hold the DOS rules on top of it.
//
// What a platform provides (host/base/<platform>/file_system.cpp): a
// regular file opened by kind without ever waiting (anything else refused),
// read, synced and closed; a new file put in place whole (its bytes under a
// temporary name beside the target, on disk, locked against the sweep of
// leftovers, then renamed over the target or linked as a new name); one
// append in one write; what a path is; the directory services and a
// directory's names one by one; and the DOS error numbers of its failures.
// Every operation that can fail returns a DOS error number (0 for success).
#pragma once

#include "host/base/device.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host::detail {

enum class FileOpen : std::uint8_t {
    Read,
    ReadWrite, // other processes not locked out (record files)
    Create,    // created anew, an existing file of that name emptied
    Append,    // created empty when missing
};

// Only a regular file (or a link to one) opens; a directory, a FIFO, a
// device or a socket is access denied (5), and even their open never waits.
[[nodiscard]] int OpenFile(const std::string& hostPath, FileOpen how, Handle& h);
// Up to `size` bytes; `got` is 0 at the end of the file.
[[nodiscard]] int ReadFile(Handle h, void* buffer, std::size_t size, std::size_t& got);
[[nodiscard]] int SyncFile(Handle h);
[[nodiscard]] int CloseFile(Handle h);
// The bytes with one write at the end of the file open for appending; a
// short append is taken back while it is still the end of the file.
[[nodiscard]] int AppendInOneWrite(Handle h, std::string_view bytes);

// How a new file takes its place: over the target (which keeps its
// permissions), or only as a new name, never over one that came meanwhile
// (file exists, 80).
enum class Placing : std::uint8_t { Replace, OnlyNew };
// The bytes, whole and on disk, under the target's name; on failure the
// target is as it was and nothing is left behind.
[[nodiscard]] int PutNewFile(const std::string& target, std::string_view bytes, Placing how);

enum class PathKind : std::uint8_t { None, File, Directory, Other };
struct PathInfo {
    PathKind kind = PathKind::None;
    std::uint64_t size = 0;
};
// What the path names, links followed; None when nothing is there.
PathInfo LookAtPath(const std::string& hostPath);
// Something is there by that name, a link to nothing included.
bool PathPresent(const std::string& hostPath);
// The file a link names, the path itself where it is no link.
std::string LinkTarget(const std::string& hostPath);
// The program may write the file; may make files in the directory.
bool MayWrite(const std::string& hostPath);
bool MayMakeFilesIn(const std::string& hostDir);
[[nodiscard]] int RemoveFile(const std::string& hostPath);
// Lets whoever may read the file also run it, within the file-creation
// mask (nothing where files have no such bit).
[[nodiscard]] int AllowRunning(const std::string& hostPath);
// Files and directories made from here on are writable by their owner
// alone (nothing where files have no such bits).
void KeepNewFilesFromOthers();

[[nodiscard]] int MakeDirectory(const std::string& hostPath);
[[nodiscard]] int ChangeDirectory(const std::string& hostPath);
[[nodiscard]] int CurrentDirectory(std::string& dir);
// The host directory drive `letter` stands for when no DOS_DRIVE_X maps
// it: the one root where the host has no drives, the drive itself where
// it has them.
std::string DriveRoot(char letter);
// A host path that starts at a root (or a drive's root) rather than at the
// current directory.
bool IsAbsolutePath(const std::string& hostPath);

// The names in a directory, one by one ("." and ".." among them).
class DirectoryNames {
  public:
    DirectoryNames() = default;
    ~DirectoryNames();
    DirectoryNames(const DirectoryNames&) = delete;
    DirectoryNames& operator=(const DirectoryNames&) = delete;
    // Too many open files (4), access denied (5), else path not found (3).
    [[nodiscard]] int Open(const std::string& hostDir);
    // The next name; false after the last.
    bool Next(std::string& name);

  private:
    void* dir_ = nullptr;
};

// The DOS error number of a write that failed: access denied (5), not open
// for output (105), else a disk write error (101).
constexpr int DosWriteError(WriteFailure why) {
    switch (why) {
    case WriteFailure::None: return 0;
    case WriteFailure::Denied: return 5;
    case WriteFailure::NotOpen: return 105;
    case WriteFailure::Other: break;
    }
    return 101;
}

// The DOS error number of a failed call's system error on `hostPath`: a
// missing file is 2 when its directory exists and 3 when it does not.
[[nodiscard]] int DosErrorOf(int systemError, const char* hostPath = nullptr);
// The most files the program may have open, -1 where there is no limit.
long OpenFileLimit();

} // namespace host::detail
