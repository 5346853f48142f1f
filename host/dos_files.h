// DOS file services on the host: paths with drive letters and backslashes,
// names found whatever their case on disk, errno as DOS error numbers.
//
// Operations return a DOS error number (0 for success), as DOS calls tested
// by the caller do. `Check` turns a failure into a run-time error, for the
// calls that are not tested.
#pragma once

#include "host/dos_error.h"
#include "host/exit_chain.h"

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace host {

// The host path for a DOS path. "X:" stands for the directory in DOS_DRIVE_X
// (or "/" when unset); backslashes separate directories; every component that
// exists is matched without regard to case, the rest is kept as spelled.
std::string HostPath(std::string_view dosPath);

// A run-time error when `dosError` is not 0.
void Check(int dosError, RunOp op, std::string_view name,
           std::source_location where = std::source_location::current());

class DosFile {
  public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    DosFile(DosFile&& other) noexcept;
    DosFile& operator=(DosFile&& other) noexcept;

    int OpenRead(std::string_view name);
    // Read and write, other processes not locked out (record files).
    int OpenReadWrite(std::string_view name);
    // Created anew, an existing file of that name replaced.
    int Create(std::string_view name);
    // Opened for appending; created empty when missing.
    int OpenAppend(std::string_view name);

    // Up to `size` bytes; `got` is 0 at the end of the file.
    int Read(void* buffer, std::size_t size, std::size_t& got);
    // Exactly `size` bytes, or 100 (read past end).
    int ReadExact(void* buffer, std::size_t size);
    // All bytes in one call where the kernel takes them; 101 when the disk is full.
    int Write(std::string_view bytes);
    int Sync();
    int Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& HostName() const { return hostName_; }

  private:
    int OpenWith(std::string_view name, int flags);
    int fd_ = -1;
    std::string hostName_;
};

// Replaces the file so that no reader ever sees it half-written: the bytes go
// to a temporary file in the same directory, are flushed to disk and renamed
// over the old file. On failure the old file is left as it was and the
// temporary file is removed.
int ReplaceFile(std::string_view name, std::string_view bytes);

// Appends the bytes with one write, creating the file when missing.
int AppendOnce(std::string_view name, std::string_view bytes);

int DeleteFile(std::string_view name);
int MakeDir(std::string_view name);
int ChangeDir(std::string_view name);
int GetCurDir(std::string& dir);

// DOS directory search: the first entry matching `pattern` (wildcards * and ?
// in its last component, as DOS matches them) whose attributes fit `attrMask`.
enum DosAttr : std::uint8_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolumeId = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
    AttrAnyFile = 0x3F,
};
struct FoundEntry {
    std::string Name;
    std::uint32_t Size = 0;
    std::uint8_t Attr = 0;
};
int FindFirst(std::string_view pattern, std::uint8_t attrMask, FoundEntry& found);

} // namespace host
