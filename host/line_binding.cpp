/*
 * Reads port bindings from the environment at each call, keeping no copy, so a changed variable
 * counts at once.
 */
#include "host/line_binding.h"

#include <cstdlib>
#include <strings.h>

namespace host {

namespace {
constexpr std::uint8_t PortCount = 4;
}

std::string LineBinding(std::uint8_t port) {
    // Ports count from 0, the variables from 1: port 0 reads FOSSIL_COM1.
    std::string var = "FOSSIL_COM" + std::to_string(port + 1);
    const char* v = std::getenv(var.c_str());
    return v == nullptr ? std::string() : std::string(v);
}

bool StdioLineBound() {
    for (std::uint8_t p = 0; p < PortCount; ++p) {
        if (strcasecmp(LineBinding(p).c_str(), "stdio") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace host
