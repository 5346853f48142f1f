#include "host/base/standard_handles.h"

#include "host/base/dos_error.h"
#include "host/base/write_all.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

int ReadStandardInput(std::size_t limit, std::string& bytes) {
    bytes.clear();
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) {
        return DosInvalidHandle;
    }
    if (!S_ISREG(st.st_mode)) {
        return DosAccessDenied;
    }
    char buffer[4096];
    while (bytes.size() < limit) {
        std::size_t want = std::min(sizeof buffer, limit - bytes.size());
        ssize_t n = read(STDIN_FILENO, buffer, want);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return DosReadPastEnd;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return DosOk;
}

int WriteStandardOutput(std::string_view bytes) {
    return detail::WriteAll(STDOUT_FILENO, bytes) == 0 ? DosOk : DosDiskWriteError;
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
