// How a port's binding is read: its kind, the part after the kind's
// prefix, and the descriptor of fd: and telnet:.
#include "host/line/line_binding.h"

#include <gtest/gtest.h>

namespace {

using host::BindingKind;

TEST(LineBinding, EachKindIsReadInAnyCase) {
    struct Case {
        const char* binding;
        BindingKind kind;
        const char* rest;
    } cases[] = {
        {"", BindingKind::Nothing, ""},
        {"off", BindingKind::Off, ""},
        {"OFF", BindingKind::Off, ""},
        {"stdio", BindingKind::Stdio, ""},
        {"StdIO", BindingKind::Stdio, ""},
        {"fd:5", BindingKind::Fd, "5"},
        {"FD:", BindingKind::Fd, ""},
        {"telnet:7", BindingKind::Telnet, "7"},
        {"Telnet:x", BindingKind::Telnet, "x"},
        {"tcp:host:23", BindingKind::Tcp, "host:23"},
        {"TCP:[::1]:23", BindingKind::Tcp, "[::1]:23"},
        // Anything else is a device path, taken as it is.
        {"/dev/ttyS0", BindingKind::Tty, "/dev/ttyS0"},
        {"stdio ", BindingKind::Tty, "stdio "},
        {"offline", BindingKind::Tty, "offline"},
        {"fd5", BindingKind::Tty, "fd5"},
    };
    for (const Case& c : cases) {
        host::ParsedBinding b = host::ParseBinding(c.binding);
        EXPECT_EQ(b.kind, c.kind) << '"' << c.binding << '"';
        EXPECT_EQ(b.rest, c.rest) << '"' << c.binding << '"';
    }
}

TEST(LineBinding, OnlyFdAndTelnetNameADescriptor) {
    struct Case {
        const char* binding;
        int fd;
    } cases[] = {
        {"fd:0", 0},           {"fd:12", 12}, {"TELNET:3", 3}, {"fd:999999999", 999999999},
        {"fd:", -1},           {"fd:1x", -1}, {"fd:-1", -1},   {"fd: 3", -1},
        {"fd:1234567890", -1}, {"tcp:3", -1}, {"stdio", -1},   {"3", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::BindingDescriptor(c.binding), c.fd) << c.binding;
    }
}

} // namespace
