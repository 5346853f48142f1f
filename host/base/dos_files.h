// DOS file services on the host: files opened by DOS paths (host/dos_paths)
// on the system's files (host/base/file_system). Every operation returns a
// DOS error number, 0 for success.
#pragma once

#include "host/base/device.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

namespace detail {
enum class FileOpen : std::uint8_t;
}

class DosFile {
  public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    DosFile(DosFile&& other) noexcept;
    DosFile& operator=(DosFile&& other) noexcept;

    [[nodiscard]] int OpenRead(std::string_view name);
    // Read and write, other processes not locked out (record files).
    [[nodiscard]] int OpenReadWrite(std::string_view name);
    // Created anew, an existing file of that name replaced.
    [[nodiscard]] int Create(std::string_view name);
    // Opened for appending; created empty when missing.
    [[nodiscard]] int OpenAppend(std::string_view name);

    // Up to `size` bytes; `got` is 0 at the end of the file.
    [[nodiscard]] int Read(void* buffer, std::size_t size, std::size_t& got);
    // Exactly `size` bytes, or 100 (read past end).
    [[nodiscard]] int ReadExact(void* buffer, std::size_t size);
    // All bytes in one call where the kernel takes them; 101 when the disk is full.
    [[nodiscard]] int Write(std::string_view bytes);
    [[nodiscard]] int Sync();
    [[nodiscard]] int Close();

    bool IsOpen() const { return handle_ != detail::NoHandle; }
    const std::string& HostName() const { return hostName_; }

  private:
    friend int AppendOnce(std::string_view name, std::string_view bytes);
    [[nodiscard]] int OpenWith(std::string_view name, detail::FileOpen how);
    detail::Handle handle_ = detail::NoHandle;
    std::string hostName_;
};

// Replaces the file so that no reader ever sees it half-written: the bytes go
// to a temporary file in the same directory, are flushed to disk and renamed
// over the old file. On failure the old file is left as it was and the
// temporary file is removed.
[[nodiscard]] int ReplaceFile(std::string_view name, std::string_view bytes);

// Creates the file with the bytes, whole, as ReplaceFile writes it, only
// when the name (in any case) is not there: file exists (80) otherwise,
// and what is there is left as it is.
[[nodiscard]] int CreateNewFile(std::string_view name, std::string_view bytes);

// Appends the bytes with one write, creating the file when missing.
[[nodiscard]] int AppendOnce(std::string_view name, std::string_view bytes);

[[nodiscard]] int DeleteFile(std::string_view name);

// Lets whoever may read the file also run it (as chmod +x with the umask
// does), for the shell launcher the installer writes.
[[nodiscard]] int SetRunBit(std::string_view name);

// From here on the files and directories this process makes are never
// writable by group or others, whatever umask it was started with (a
// careless host's 000 among them).
void KeepNewFilesFromOthers();

} // namespace host
