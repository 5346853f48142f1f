/*
 * Puts DOS error numbers into words, and lets callers pass a result straight to Check, which
 * raises a run error for anything but DosOk.
 */
#include "host/base/dos_error.h"

#include "host/base/file_system.h"

#include <string>

namespace host {

std::string DosErrorText(int dosError) {
    switch (dosError) {
    case DosFileNotFound: return "file not found";
    case DosPathNotFound: return "path not found";
    case DosTooManyOpenFiles: {
        std::string text = "too many open files";
        // A negative limit means there is no figure to give, so the text stays without one.
        if (long limit = detail::OpenFileLimit(); limit >= 0) {
            text += " (the descriptor limit is " + std::to_string(limit) + ")";
        }
        return text;
    }
    case DosAccessDenied: return "access denied";
    case DosReadPastEnd: return "read past end";
    case DosDiskWriteError: return "disk write error";
    case DosFileExists: return "file exists";
    // Numbers without a wording above, DosNoMoreFiles among them, are shown as digits.
    default: return "DOS error " + std::to_string(dosError);
    }
}

void Check(int dosError, RunOp op, std::string_view name, std::source_location where) {
    if (dosError != DosOk) {
        RunError(dosError, op, name, where);
    }
}

} // namespace host
