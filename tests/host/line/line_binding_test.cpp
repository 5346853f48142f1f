// The bindings' spelling, read as the driver reads it: the kind by the first
// word, the descriptor, host and port, and a misspelt one told in words.
#include "host/line/line_binding.h"

#include <gtest/gtest.h>

#include <string>

using host::BindingRead;
using host::ReadBinding;
using Kind = host::detail::BindingKind;

TEST(LineBinding, ReadAsTheDriverReadsIt) {
    struct Case {
        std::string text;
        Kind kind;
        int fd;
        std::string host;
        int port;
        std::string misspelt; // after "FOSSIL_COM2=" and the text
    };
    const Case cases[] = {
        {"", Kind::Nothing, -1, "", 0, ""},
        {"OFF", Kind::Off, -1, "", 0, ""},
        {"Stdio", Kind::Stdio, -1, "", 0, ""},
        {"fd:3", Kind::Fd, 3, "", 0, ""},
        {"Telnet:12", Kind::Telnet, 12, "", 0, ""},
        {"tcp:127.0.0.1:2323", Kind::Tcp, -1, "127.0.0.1", 2323, ""},
        {"TCP:[::1]:23", Kind::Tcp, -1, "::1", 23, ""},
        {"tcp:::1:23", Kind::Tcp, -1, "::1", 23, ""},
        {"/dev/ttyS0", Kind::Tty, -1, "", 0, ""},
        {"fd:", Kind::Fd, -1, "", 0, " is missing its descriptor number"},
        {"telnet:abc", Kind::Telnet, -1, "", 0, ": abc is not a descriptor number"},
        {"fd:3 ", Kind::Fd, -1, "", 0, ": 3  is not a descriptor number"},
        {"fd:1234567890", Kind::Fd, -1, "", 0, ": 1234567890 is not a descriptor number"},
        {"tcp:", Kind::Tcp, -1, "", 0, " is missing its host and port"},
        {"tcp:127.0.0.1", Kind::Tcp, -1, "", 0, " is missing its port"},
        {"tcp:bridge:", Kind::Tcp, -1, "", 0, " is missing its port"},
        {"tcp:[::1]", Kind::Tcp, -1, "", 0, " is missing its port"},
        {"tcp::2323", Kind::Tcp, -1, "", 0, " is missing its host"},
        {"tcp:bridge:0", Kind::Tcp, -1, "", 0, ": 0 is not a port number (1 to 65535)"},
        {"tcp:bridge:http", Kind::Tcp, -1, "", 0, ": http is not a port number (1 to 65535)"},
        {"tcp:[::1]23", Kind::Tcp, -1, "", 0, ": 23 after the address is no :PORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BindingRead r = ReadBinding(1, c.text);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.fd, c.fd);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.tcpPort, c.port);
        EXPECT_EQ(r.misspelt, c.misspelt.empty() ? "" : "FOSSIL_COM2=" + c.text + c.misspelt);
    }
}
