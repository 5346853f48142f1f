#include "host/line/line_binding.h"

#include "host/codec/decimal.h"
#include "host/codec/letter_case.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

constexpr std::uint8_t PortCount = 4;

// The numbers bindings named that were not open at the start; -1: none.
std::array<int, PortCount> closedAtStart = {-1, -1, -1, -1};

int DescriptorNumber(std::string_view digits) {
    return static_cast<int>(DecimalNumber(digits, 9));
}

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Puts /dev/null on `fd`, which is not open.
void HoldOnNull(int fd) {
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0 && null != fd) {
        dup3(null, fd, O_CLOEXEC);
        close(null);
    }
}

} // namespace

int BindingDescriptor(const std::string& binding) {
    if (StartsIgnoringCase(binding, "fd:")) {
        return DescriptorNumber(std::string_view(binding).substr(3));
    }
    if (StartsIgnoringCase(binding, "telnet:")) {
        return DescriptorNumber(std::string_view(binding).substr(7));
    }
    return -1;
}

void HoldBoundDescriptors() {
    std::array<int, PortCount> named{};
    for (std::uint8_t p = 0; p < PortCount; ++p) {
        named[p] = BindingDescriptor(LineBinding(p));
        closedAtStart[p] = named[p] >= 0 && !IsOpen(named[p]) ? named[p] : -1;
    }
    // Lowest first: /dev/null then opens on the number being held or on a
    // lower free one that no binding names.
    std::sort(named.begin(), named.end());
    for (int fd : named) {
        if (fd > STDERR_FILENO && BoundDescriptorWasClosed(fd) && !IsOpen(fd)) {
            HoldOnNull(fd);
        }
    }
}

bool BoundDescriptorWasClosed(int fd) {
    for (int closed : closedAtStart) {
        if (fd >= 0 && closed == fd) {
            return true;
        }
    }
    return false;
}

std::string LineBinding(std::uint8_t port) {
    std::string var = "FOSSIL_COM" + std::to_string(port + 1);
    const char* v = std::getenv(var.c_str());
    return v == nullptr ? std::string() : std::string(v);
}

bool StdioLineBound() {
    for (std::uint8_t p = 0; p < PortCount; ++p) {
        if (SameIgnoringCase(LineBinding(p), "stdio")) {
            return true;
        }
    }
    return false;
}

} // namespace host
