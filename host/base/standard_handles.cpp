/*
 * Reads standard input whole, writes exact bytes and answers the two standard options through that
 * same write. Device results become DOS codes, and for the options an exit code.
 */
#include "host/base/standard_handles.h"

#include "host/base/device.h"
#include "host/base/dos_error.h"
#include "host/base/file_system.h"
#include "host/base/process.h"

#include <algorithm>

namespace host {

int ReadStandardInput(std::size_t limit, std::string& bytes) {
    bytes.clear();
    detail::Handle in = detail::StandardHandle(detail::StandardStream::Input);
    detail::DeviceKind kind = detail::KindOf(in);
    if (kind == detail::DeviceKind::None) {
        return DosInvalidHandle;
    }
    if (kind != detail::DeviceKind::File) {
        return DosAccessDenied;
    }
    char buffer[4096];
    while (bytes.size() < limit) {
        // Never asks past the limit: with 5000, full reads ask for 4096, then 904 bytes. Longer
        // input is cut there and still returns DosOk.
        std::size_t want = std::min(sizeof buffer, limit - bytes.size());
        std::size_t got = 0;
        // What earlier reads appended stays in `bytes` on failure.
        if (detail::ReadFile(in, buffer, want, got) != DosOk) {
            return DosReadPastEnd;
        }
        // Only an empty read means the end; a short one just loops again.
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    return DosOk;
}

int WriteStandardOutput(std::string_view bytes) {
    detail::Handle out = detail::StandardHandle(detail::StandardStream::Output);
    // Any write failure, whatever its cause, becomes the one disk write error.
    return detail::WriteAll(out, bytes) == detail::WriteFailure::None ? DosOk : DosDiskWriteError;
}

std::optional<int> AnswerHelpOrVersion(std::string_view argument, std::string_view help,
                                       std::string_view versionLine) {
    std::string_view answer;
    if (argument == "--help") {
        answer = help;
    } else if (argument == "--version") {
        answer = versionLine;
    } else {
        return std::nullopt;
    }
    return WriteStandardOutput(answer) == DosOk ? 0 : 1;
}

} // namespace host
