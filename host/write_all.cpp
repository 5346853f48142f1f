#include "host/write_all.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace host::detail {

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return errno;
        }
        // A descriptor inherited in non-blocking mode: wait until it takes
        // more, as a blocking one would.
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, -1);
    }
    return 0;
}

} // namespace host::detail
