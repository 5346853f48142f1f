#include "host/base/dos_files.h"

#include "host/base/device.h"
#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/file_system.h"
#include "host/base/signals.h"

namespace host {

namespace {

using detail::NoHandle;

// The host file a replacement replaces. A name that is a link (a drop file
// linked in from the host's node directory, say) keeps being one: the file
// it points to is replaced.
std::string ReplacedFile(std::string_view name) {
    return detail::LinkTarget(HostPath(name));
}

} // namespace

DosFile::~DosFile() {
    if (handle_ != NoHandle) {
        (void)detail::CloseFile(handle_);
    }
}

DosFile::DosFile(DosFile&& other) noexcept
    : handle_(other.handle_), hostName_(std::move(other.hostName_)) {
    other.handle_ = NoHandle;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != NoHandle) {
            (void)detail::CloseFile(handle_);
        }
        handle_ = other.handle_;
        hostName_ = std::move(other.hostName_);
        other.handle_ = NoHandle;
    }
    return *this;
}

int DosFile::OpenWith(std::string_view name, detail::FileOpen how) {
    if (handle_ != NoHandle) {
        (void)Close(); // the file open before is done with
    }
    // Only a regular file (or a link to one) is a file here, and no open
    // waits (host/base/file_system).
    int err = DosOk;
    detail::Handle h = NoHandle;
    bool creates = how == detail::FileOpen::Create || how == detail::FileOpen::Append;
    if (!creates) {
        // A file that is there as spelled opens at once; only one that is
        // not has its name matched without regard to case. (A file to be
        // created is matched first: it must not get a second name.)
        hostName_ = detail::SpelledHostPath(name);
        err = detail::OpenFile(hostName_, how, h);
        if (err == DosFileNotFound || err == DosPathNotFound) {
            std::string matched = HostPath(name);
            if (matched != hostName_) {
                hostName_ = matched;
                err = detail::OpenFile(hostName_, how, h);
            }
        }
    } else {
        hostName_ = HostPath(name);
        err = detail::OpenFile(hostName_, how, h);
    }
    if (err == DosOk) {
        handle_ = h;
    }
    return err;
}

int DosFile::OpenRead(std::string_view name) {
    return OpenWith(name, detail::FileOpen::Read);
}
int DosFile::OpenReadWrite(std::string_view name) {
    return OpenWith(name, detail::FileOpen::ReadWrite);
}
int DosFile::Create(std::string_view name) {
    return OpenWith(name, detail::FileOpen::Create);
}
int DosFile::OpenAppend(std::string_view name) {
    return OpenWith(name, detail::FileOpen::Append);
}

int DosFile::Read(void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (handle_ == NoHandle) {
        return DosFileNotOpen;
    }
    // A file that takes long to read (a huge one) must not hold off a
    // hang-up signal.
    CheckHangup();
    return detail::ReadFile(handle_, buffer, size, got);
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
    if (handle_ == NoHandle) {
        return DosFileNotOpen;
    }
    return detail::DosWriteError(detail::WriteAll(handle_, bytes));
}

int DosFile::Sync() {
    if (handle_ == NoHandle) {
        return DosFileNotOpen;
    }
    return detail::SyncFile(handle_);
}

int DosFile::Close() {
    if (handle_ == NoHandle) {
        return DosFileNotOpen;
    }
    detail::Handle h = handle_;
    handle_ = NoHandle;
    return detail::CloseFile(h);
}

int ReplaceFile(std::string_view name, std::string_view bytes) {
    std::string target = ReplacedFile(name);
    // What is not a regular file is not replaced: a device or a FIFO behind
    // a link must never give way to a file in its directory.
    if (detail::PathKind kind = detail::LookAtPath(target).kind;
        kind != detail::PathKind::None && kind != detail::PathKind::File) {
        return DosAccessDenied;
    }
    return detail::PutNewFile(target, bytes, detail::Placing::Replace);
}

int CreateNewFile(std::string_view name, std::string_view bytes) {
    std::string target = HostPath(name);
    if (detail::PathPresent(target)) {
        return DosFileExists; // whatever it is, even a link to nothing
    }
    return detail::PutNewFile(target, bytes, detail::Placing::OnlyNew);
}

int AppendOnce(std::string_view name, std::string_view bytes) {
    DosFile f;
    if (int err = f.OpenAppend(name); err != DosOk) {
        return err;
    }
    if (int err = detail::AppendInOneWrite(f.handle_, bytes); err != DosOk) {
        (void)f.Close(); // the write's error is the one to report
        return err;
    }
    return f.Close();
}

int DeleteFile(std::string_view name) {
    return detail::RemoveFile(HostPath(name));
}

int SetRunBit(std::string_view name) {
    return detail::AllowRunning(HostPath(name));
}

void KeepNewFilesFromOthers() {
    detail::KeepNewFilesFromOthers();
}

} // namespace host
