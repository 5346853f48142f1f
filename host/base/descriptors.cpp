/*
 * Asks the system about raw descriptor numbers and parks /dev/null on a closed one.
 */
#include "host/base/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::detail {

bool DescriptorOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

void HoldOnNull(int fd, int flags) {
    int null = open("/dev/null", flags);
    // When open already returned fd itself, the job is done, and closing null would free the
    // number again.
    if (null >= 0 && null != fd) {
        dup3(null, fd, flags & O_CLOEXEC);
        close(null);
    }
}

bool SameFile(int a, int b) {
    struct stat sa {
    }, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace host::detail
