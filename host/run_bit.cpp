/*
 * Stats the file, works out which execute bits to add and sets them with chmod, turning a failed
 * call's errno into a DOS error.
 */
#include "host/run_bit.h"

#include "host/dos_error.h"
#include "host/dos_files.h"

#include <cerrno>
#include <sys/stat.h>

namespace host {

int SetRunBit(std::string_view name) {
    std::string path = HostPath(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return DosErrorFromErrno(errno, path.c_str());
    }
    // The umask can only be read by setting it, so it is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = st.st_mode & 07777;
    // Execute where read is allowed, within the umask.
    mode_t run = ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                 ((mode & S_IROTH) ? S_IXOTH : 0);
    // Mode 0644 under umask 027 gives run 0111, masked to 0110, so the file becomes 0754.
    mode |= run & ~mask;
    if (chmod(path.c_str(), mode) != 0) {
        return DosErrorFromErrno(errno, path.c_str());
    }
    return DosOk;
}

} // namespace host
