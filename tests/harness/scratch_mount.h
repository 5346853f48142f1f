// Mounts for the tests of full disks and read-only directories: a small
// tmpfs or a read-only bind mount over a test directory, taken away again
// at the end. Needs the right to mount (root); a test skips without it.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace harness {

class ScratchMount {
  public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() {
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) {
            umount2(it->c_str(), MNT_DETACH);
        }
    }

    // A tmpfs of `size` bytes ("64k") over `dir`.
    bool Tmpfs(const std::string& dir, const std::string& size) {
        std::string options = "size=" + size;
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        mounted_.push_back(dir);
        return true;
    }

    // `dir` itself, bound over itself and made read-only.
    bool ReadOnly(const std::string& dir) {
        if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
        mounted_.push_back(dir);
        return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::vector<std::string> mounted_;
};

// Fills what is left of a (small) disk with the file `path`, to the last
// byte; false when the file cannot be made.
inline bool FillDisk(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
    return true;
}

} // namespace harness
