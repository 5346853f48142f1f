// Host names of the tcp: binding: an address, or a name in the hosts file.
#include "host/line/line_host_names.h"

#include "host/base/dos_error.h"
#include "host/base/file_system.h"
#include "host/codec/letter_case.h"

namespace host::detail {

namespace {

// The longest address text (an IPv6 address with an IPv4 tail) and its end.
constexpr std::size_t AddressTextMax = 46;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The lines of a hosts file as they come, in constant memory whatever the
// file's size or its lines' length: a line is an address and its names,
// up to a `#`. The address is kept as far as an address can be long; a
// name is compared with the one looked for byte by byte as it comes.
class HostsLines {
  public:
    HostsLines(std::string_view name, std::uint16_t port, std::vector<HostAddress>& found)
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
            if (ReadAddress(std::string_view(address_, addressLength_), port_, a)) {
                found_.push_back(a);
                lineFound_ = true;
            }
        }
        ++words_;
        length_ = 0;
        same_ = true;
    }

    std::string_view name_;
    std::uint16_t port_;
    std::vector<HostAddress>& found_;
    char address_[AddressTextMax] = {};
    std::size_t addressLength_ = 0;
    std::size_t length_ = 0; // of the word being read
    std::size_t words_ = 0;  // of the line, before the word being read
    bool same_ = true;       // the name being read is the one looked for, so far
    bool comment_ = false;
    bool lineFound_ = false; // each line gives its address once
};

} // namespace

std::vector<HostAddress> AddressesIn(std::string_view hostsText, std::string_view name,
                                     std::uint16_t port) {
    std::vector<HostAddress> found;
    if (HostAddress a; ReadAddress(name, port, a)) {
        found.push_back(a);
        return found;
    }
    HostsLines lines(name, port, found);
    lines.Take(hostsText);
    lines.End();
    return found;
}

std::vector<HostAddress> AddressesInFile(const char* hostsFile, std::string_view name,
                                         std::uint16_t port) {
    std::vector<HostAddress> found;
    if (HostAddress a; ReadAddress(name, port, a)) {
        found.push_back(a);
        return found;
    }
    // Only a regular file is read (a device would never end), and the open
    // of a FIFO put there does not wait.
    Handle h = NoHandle;
    if (OpenFile(hostsFile, FileOpen::Read, h) != DosOk) {
        return found;
    }
    HostsLines lines(name, port, found);
    char chunk[4096];
    std::size_t got = 0;
    while (ReadFile(h, chunk, sizeof chunk, got) == DosOk && got > 0) {
        lines.Take(std::string_view(chunk, got));
    }
    lines.End();
    (void)CloseFile(h);
    return found;
}

std::vector<HostAddress> AddressesOf(std::string_view name, std::uint16_t port) {
    std::vector<HostAddress> found = AddressesInFile(SystemHostsFile(), name, port);
    if (found.empty() && SameIgnoringCase(name, "localhost")) {
        found = AddressesIn("127.0.0.1 localhost\n::1 localhost\n", name, port);
    }
    return found;
}

} // namespace host::detail
