// How a port's binding is read: its kind, the part after the kind's
// prefix, the descriptor of fd: and telnet:, the host and port of tcp:, and
// a misspelt one told in words.
#include "host/line/line_binding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::BindingKind;

// Tests three readings of one binding text, from plain to full. ParseBinding only splits off the
// kind, BindingDescriptor gives the number or -1, and ReadBinding gives the kind with its
// descriptor or its host and port, or else a message naming the setting and what is wrong with it.
// The tables run near misses beside the good forms.
TEST(LineBinding, EachKindIsReadInAnyCase) {
    struct Case {
        const char* binding;
        BindingKind kind;
        // What follows the prefix, unchecked: "telnet:x" still gives x here. A device path has no
        // prefix and comes back whole, as does "stdio " with its trailing space, since the words
        // without a colon must match entirely.
        const char* rest;
    } cases[] = {
        {"", BindingKind::Nothing, ""},
        {"off", BindingKind::Off, ""},
        {"OFF", BindingKind::Off, ""},
        {"stdio", BindingKind::Stdio, ""},
        {"StdIO", BindingKind::Stdio, ""},
        {"fd:5", BindingKind::Fd, "5"},
        {"FD:", BindingKind::Fd, ""},
        // Windows' word for an inherited handle: the same binding.
        {"handle:64", BindingKind::Fd, "64"},
        {"Handle:", BindingKind::Fd, ""},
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
        // -1 stands both for a number that cannot be read and for a kind that has none. At most
        // nine digits are taken, so 999999999 is read and 1234567890 is not; nine digits always
        // fit a 32-bit int.
        int fd;
    } cases[] = {
        {"fd:0", 0},           {"fd:12", 12},   {"TELNET:3", 3},       {"fd:999999999", 999999999},
        {"handle:1234", 1234}, {"handle:", -1}, {"fd:", -1},           {"fd:1x", -1},
        {"fd:-1", -1},         {"fd: 3", -1},   {"fd:1234567890", -1}, {"tcp:3", -1},
        {"stdio", -1},         {"3", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::BindingDescriptor(c.binding), c.fd) << c.binding;
    }
}

TEST(LineBinding, MisspeltBindingsAreToldInWords) {
    struct Case {
        std::string text;
        BindingKind kind;
        // Stays -1 for tcp: and for a misspelt number.
        int fd;
        // Given without its brackets, and empty on every error, even where the host itself could
        // be read, as in "tcp:bridge:0".
        std::string host;
        // 0 means no port, which cannot clash with a real one because ports start at 1.
        int port;
        std::string misspelt; // after "FOSSIL_COM2=" and the text
    };
    // Without brackets the last colon parts host and port, so "::1:23" is host ::1 and port 23.
    // With brackets the colons inside do not count, so "[::1]" lacks its port. The wrong part is
    // quoted as it was typed, which is why "fd:3 " has two spaces in its message.
    const Case cases[] = {
        {"fd:3", BindingKind::Fd, 3, "", 0, ""},
        {"Telnet:12", BindingKind::Telnet, 12, "", 0, ""},
        {"tcp:127.0.0.1:2323", BindingKind::Tcp, -1, "127.0.0.1", 2323, ""},
        {"TCP:[::1]:23", BindingKind::Tcp, -1, "::1", 23, ""},
        {"tcp:::1:23", BindingKind::Tcp, -1, "::1", 23, ""},
        {"fd:", BindingKind::Fd, -1, "", 0, " is missing its descriptor number"},
        {"telnet:abc", BindingKind::Telnet, -1, "", 0, ": abc is not a descriptor number"},
        {"fd:3 ", BindingKind::Fd, -1, "", 0, ": 3  is not a descriptor number"},
        {"fd:1234567890", BindingKind::Fd, -1, "", 0, ": 1234567890 is not a descriptor number"},
        {"tcp:", BindingKind::Tcp, -1, "", 0, " is missing its host and port"},
        {"tcp:127.0.0.1", BindingKind::Tcp, -1, "", 0, " is missing its port"},
        {"tcp:bridge:", BindingKind::Tcp, -1, "", 0, " is missing its port"},
        {"tcp:[::1]", BindingKind::Tcp, -1, "", 0, " is missing its port"},
        {"tcp::2323", BindingKind::Tcp, -1, "", 0, " is missing its host"},
        {"tcp:bridge:0", BindingKind::Tcp, -1, "", 0, ": 0 is not a port number (1 to 65535)"},
        {"tcp:bridge:http", BindingKind::Tcp, -1, "", 0,
         ": http is not a port number (1 to 65535)"},
        {"tcp:[::1]23", BindingKind::Tcp, -1, "", 0, ": 23 after the address is no :PORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Ports count from 0, so port 1 is the one set by FOSSIL_COM2.
        host::BindingRead r = host::ReadBinding(1, c.text);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.fd, c.fd);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.tcpPort, c.port);
        // "telnet:abc" must give "FOSSIL_COM2=telnet:abc: abc is not a descriptor number", with
        // the binding in its own spelling.
        EXPECT_EQ(r.misspelt, c.misspelt.empty() ? "" : "FOSSIL_COM2=" + c.text + c.misspelt);
    }
}

} // namespace
