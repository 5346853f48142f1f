// Why a write failed, from its errno. Internal to the POSIX platform.
#pragma once

#include "host/base/device.h"

#include <cerrno>

namespace host::detail {

inline WriteFailure FailureOfErrno(int err) {
    if (err == EACCES || err == EPERM) {
        return WriteFailure::Denied;
    }
    return err == EBADF ? WriteFailure::NotOpen : WriteFailure::Other;
}

} // namespace host::detail
