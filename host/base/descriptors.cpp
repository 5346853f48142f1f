#include "host/base/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host::detail {

bool DescriptorOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

void HoldOnNull(int fd, int flags) {
    int null = open("/dev/null", flags);
    if (null >= 0 && null != fd) {
        dup3(null, fd, flags & O_CLOEXEC);
        close(null);
    }
}

} // namespace host::detail
