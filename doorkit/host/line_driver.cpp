// Placeholder driver: every port is one with nothing attached, except a port
// bound to "off", which does not answer.
#include "doorkit/host/line_driver.h"

#include "doorkit/host/poll_sources.h"
#include "doorkit/host/waiting.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace host {

namespace {
std::string Binding(std::uint8_t port) {
    std::string var = "FOSSIL_COM" + std::to_string(port + 1);
    const char* v = std::getenv(var.c_str());
    return v == nullptr ? std::string() : std::string(v);
}
} // namespace

bool LineInitialize(std::uint8_t port) {
    return Binding(port) != "off";
}
void LineDeinitialize(std::uint8_t) {}
std::uint16_t LineStatus(std::uint8_t) {
    return LineOutputEmpty;
}
std::uint8_t LineReceive(std::uint8_t) {
    for (;;) {
        WaitForEvents(WaitLine, -1);
    }
}
void LineTransmit(std::uint8_t, std::uint8_t) {}

bool StdioLineBound() {
    for (std::uint8_t p = 0; p < 4; ++p) {
        if (Binding(p) == "stdio") {
            return true;
        }
    }
    return false;
}

namespace detail {
bool LinePollSetup(pollfd&, bool) {
    return false;
}
void LinePollDone(const pollfd&) {}
void LineRelease() {}
} // namespace detail

} // namespace host
