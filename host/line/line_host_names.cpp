// Host names of the tcp: binding: an address, or a name in the hosts file.
#include "host/line/line_host_names.h"

#include "host/codec/letter_case.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace host::detail {

namespace {

constexpr const char* HostsFile = "/etc/hosts";
// Blocking lists make hosts files of megabytes; a bridge's name is near the top.
constexpr std::size_t HostsFileLimit = 1 << 20;

// `spelled` as an address of `family`, written into `out` as the socket
// address `Sock`, whose address and port fields are given.
template <typename Sock, typename Addr>
bool SpelledIn(int family, const char* spelled, in_port_t port, HostAddress& out, Addr Sock::*addr,
               in_port_t Sock::*sockPort) {
    out = HostAddress{};
    auto& sock = reinterpret_cast<Sock&>(out.address);
    if (inet_pton(family, spelled, &(sock.*addr)) != 1) {
        return false;
    }
    out.address.ss_family = static_cast<sa_family_t>(family);
    sock.*sockPort = htons(port);
    out.length = sizeof(Sock);
    return true;
}

// `text` as an IPv4 or IPv6 address (without a zone) with the port.
bool SpelledAddress(std::string_view text, in_port_t port, HostAddress& out) {
    char spelled[INET6_ADDRSTRLEN + 1];
    if (text.empty() || text.size() >= sizeof spelled) {
        return false;
    }
    std::memcpy(spelled, text.data(), text.size());
    spelled[text.size()] = '\0';
    return SpelledIn(AF_INET, spelled, port, out, &sockaddr_in::sin_addr, &sockaddr_in::sin_port) ||
           SpelledIn(AF_INET6, spelled, port, out, &sockaddr_in6::sin6_addr,
                     &sockaddr_in6::sin6_port);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The next word of `line`, taken off its front.
std::string_view NextWord(std::string_view& line) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) {
        ++end;
    }
    std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

std::string HostsFileText() {
    std::string text;
    int fd = open(HostsFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return text;
    }
    char chunk[4096];
    ssize_t got;
    while (text.size() < HostsFileLimit && (got = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

} // namespace

std::vector<HostAddress> AddressesIn(std::string_view hostsText, std::string_view name,
                                     in_port_t port) {
    std::vector<HostAddress> found;
    HostAddress a;
    if (SpelledAddress(name, port, a)) {
        found.push_back(a);
        return found;
    }
    while (!hostsText.empty()) {
        std::size_t end = hostsText.find('\n');
        std::string_view line = hostsText.substr(0, end);
        hostsText.remove_prefix(end == std::string_view::npos ? hostsText.size() : end + 1);
        line = line.substr(0, line.find('#'));
        std::string_view address = NextWord(line);
        for (std::string_view alias = NextWord(line); !alias.empty(); alias = NextWord(line)) {
            if (SameIgnoringCase(alias, name) && SpelledAddress(address, port, a)) {
                found.push_back(a);
                break;
            }
        }
    }
    return found;
}

std::vector<HostAddress> AddressesOf(std::string_view name, in_port_t port) {
    // An address spelled out needs no hosts file.
    if (HostAddress a; SpelledAddress(name, port, a)) {
        return {a};
    }
    std::vector<HostAddress> found = AddressesIn(HostsFileText(), name, port);
    if (found.empty() && SameIgnoringCase(name, "localhost")) {
        found = AddressesIn("127.0.0.1 localhost\n::1 localhost\n", name, port);
    }
    return found;
}

} // namespace host::detail
