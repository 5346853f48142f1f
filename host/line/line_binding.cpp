#include "host/line/line_binding.h"

#include "host/base/descriptors.h"
#include "host/codec/decimal.h"
#include "host/codec/letter_case.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

// The numbers bindings named that were not open at the start; -1: none.
std::array<int, LinePortCount> closedAtStart = [] {
    std::array<int, LinePortCount> none{};
    none.fill(-1);
    return none;
}();

int DescriptorNumber(std::string_view digits) {
    return static_cast<int>(DecimalNumber(digits, 9));
}

} // namespace

ParsedBinding ParseBinding(std::string_view binding) {
    struct Prefixed {
        std::string_view prefix;
        BindingKind kind;
    };
    constexpr Prefixed prefixed[] = {
        {"fd:", BindingKind::Fd}, {"telnet:", BindingKind::Telnet}, {"tcp:", BindingKind::Tcp}};
    if (binding.empty()) {
        return {BindingKind::Nothing, {}};
    }
    if (SameIgnoringCase(binding, "off")) {
        return {BindingKind::Off, {}};
    }
    if (SameIgnoringCase(binding, "stdio")) {
        return {BindingKind::Stdio, {}};
    }
    for (const Prefixed& p : prefixed) {
        if (StartsIgnoringCase(binding, p.prefix)) {
            return {p.kind, binding.substr(p.prefix.size())};
        }
    }
    return {BindingKind::Tty, binding};
}

int BindingDescriptor(std::string_view binding) {
    ParsedBinding b = ParseBinding(binding);
    if (b.kind == BindingKind::Fd || b.kind == BindingKind::Telnet) {
        return DescriptorNumber(b.rest);
    }
    return -1;
}

void HoldBoundDescriptors() {
    std::array<int, LinePortCount> named{};
    for (std::uint8_t p = 0; p < LinePortCount; ++p) {
        named[p] = BindingDescriptor(LineBinding(p));
        closedAtStart[p] = named[p] >= 0 && !detail::DescriptorOpen(named[p]) ? named[p] : -1;
    }
    // Lowest first: /dev/null then opens on the number being held or on a
    // lower free one that no binding names.
    std::sort(named.begin(), named.end());
    for (int fd : named) {
        if (fd > STDERR_FILENO && BoundDescriptorWasClosed(fd) && !detail::DescriptorOpen(fd)) {
            detail::HoldOnNull(fd, O_RDONLY | O_CLOEXEC);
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
    for (std::uint8_t p = 0; p < LinePortCount; ++p) {
        if (ParseBinding(LineBinding(p)).kind == BindingKind::Stdio) {
            return true;
        }
    }
    return false;
}

} // namespace host
