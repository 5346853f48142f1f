#include "host/base/dos_error.h"

#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace host {

namespace {

bool ParentExists(const char* hostPath) {
    std::string path(hostPath);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return true; // the current directory
    }
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string DosErrorText(int dosError) {
    switch (dosError) {
    case DosFileNotFound: return "file not found";
    case DosPathNotFound: return "path not found";
    case DosTooManyOpenFiles: {
        std::string text = "too many open files";
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            text += " (the descriptor limit is " + std::to_string(limit.rlim_cur) + ")";
        }
        return text;
    }
    case DosAccessDenied: return "access denied";
    case DosReadPastEnd: return "read past end";
    case DosDiskWriteError: return "disk write error";
    case DosFileExists: return "file exists";
    default: return "DOS error " + std::to_string(dosError);
    }
}

void Check(int dosError, RunOp op, std::string_view name, std::source_location where) {
    if (dosError != DosOk) {
        RunError(dosError, op, name, where);
    }
}

int DosErrorFromErrno(int err, const char* hostPath) {
    switch (err) {
    case 0: return DosOk;
    case ENOENT:
        if (hostPath != nullptr && !ParentExists(hostPath)) {
            return DosPathNotFound;
        }
        return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosPathNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    case EBADF: return DosInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return DosDiskWriteError;
    default: return DosAccessDenied; // EACCES, EPERM, EROFS, EISDIR, EEXIST, ...
    }
}

} // namespace host
