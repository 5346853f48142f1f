// Host names of the tcp: binding: an address, or a name in the hosts file.
#include "host/line/line_host_names.h"

#include "host/codec/letter_case.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::detail {

namespace {

constexpr const char* HostsFile = "/etc/hosts";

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

// The lines of a hosts file as they come, in constant memory whatever the
// file's size or its lines' length: a line is an address and its names,
// up to a `#`. The address is kept as far as an address can be long; a
// name is compared with the one looked for byte by byte as it comes.
class HostsLines {
  public:
    HostsLines(std::string_view name, in_port_t port, std::vector<HostAddress>& found)
        : name_(name), port_(port), found_(found) {}

    void Take(std::string_view bytes) {
        for (char c : bytes) {
            if (c == '\n') {
                EndWord();
                words_ = 0;
                comment_ = false;
                lineFound_ = false;
            } else if (comment_) {
            } else if (c == '#') {
                EndWord();
                comment_ = true;
            } else if (IsBlank(c)) {
                EndWord();
            } else {
                TakeWordByte(c);
            }
        }
    }

    // The last line, when no line end follows it.
    void End() { Take("\n"); }

  private:
    void TakeWordByte(char c) {
        if (words_ == 0) {
            if (length_ < sizeof address_) {
                address_[length_] = c;
            }
        } else {
            same_ = same_ && length_ < name_.size() && UpCase(c) == UpCase(name_[length_]);
        }
        ++length_;
    }

    void EndWord() {
        if (length_ == 0) {
            return;
        }
        if (words_ == 0) {
            addressLength_ = length_ < sizeof address_ ? length_ : 0; // too long: no address
        } else if (same_ && length_ == name_.size() && !lineFound_) {
            HostAddress a;
            if (SpelledAddress(std::string_view(address_, addressLength_), port_, a)) {
                found_.push_back(a);
                lineFound_ = true;
            }
        }
        ++words_;
        length_ = 0;
        same_ = true;
    }

    std::string_view name_;
    in_port_t port_;
    std::vector<HostAddress>& found_;
    char address_[INET6_ADDRSTRLEN] = {};
    std::size_t addressLength_ = 0;
    std::size_t length_ = 0; // of the word being read
    std::size_t words_ = 0;  // of the line, before the word being read
    bool same_ = true;       // the name being read is the one looked for, so far
    bool comment_ = false;
    bool lineFound_ = false; // each line gives its address once
};

} // namespace

std::vector<HostAddress> AddressesIn(std::string_view hostsText, std::string_view name,
                                     in_port_t port) {
    std::vector<HostAddress> found;
    if (HostAddress a; SpelledAddress(name, port, a)) {
        found.push_back(a);
        return found;
    }
    HostsLines lines(name, port, found);
    lines.Take(hostsText);
    lines.End();
    return found;
}

std::vector<HostAddress> AddressesInFile(const char* hostsFile, std::string_view name,
                                         in_port_t port) {
    std::vector<HostAddress> found;
    if (HostAddress a; SpelledAddress(name, port, a)) {
        found.push_back(a);
        return found;
    }
    // O_NONBLOCK: the open of a FIFO put there must not wait; only a regular
    // file is read (a device would never end).
    int fd = open(hostsFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return found;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        HostsLines lines(name, port, found);
        char chunk[4096];
        for (;;) {
            ssize_t got = read(fd, chunk, sizeof chunk);
            if (got > 0) {
                lines.Take(std::string_view(chunk, static_cast<std::size_t>(got)));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        lines.End();
    }
    close(fd);
    return found;
}

std::vector<HostAddress> AddressesOf(std::string_view name, in_port_t port) {
    std::vector<HostAddress> found = AddressesInFile(HostsFile, name, port);
    if (found.empty() && SameIgnoringCase(name, "localhost")) {
        found = AddressesIn("127.0.0.1 localhost\n::1 localhost\n", name, port);
    }
    return found;
}

} // namespace host::detail
