#include "launcher/host_drop_files.h"

#include "host/codec/decimal.h"
#include "host/codec/letter_case.h"
#include "host/launch/launch_system.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr char CtrlZ = 26;
// What an editor may put before line 1 of a file it saves as UTF-8.
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t MaxLineBytes = 255;
// The most digits a user number or a handle may have; a descriptor number
// has at most 9, as a binding's.
constexpr std::size_t MaxNumberDigits = 10;
constexpr std::size_t MaxDescriptorDigits = 9;

constexpr std::size_t Door32Lines = 11;
constexpr std::size_t DoorSysLines = 31;
constexpr std::size_t DoorSysAliasLine = 36;

// The BBS name for a DOOR.SYS, which names none.
constexpr std::string_view UnnamedBbs = "the BBS";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A byte that no text line of a drop file holds: the control bytes but
// TAB and the line ends, and DEL.
bool IsBinary(unsigned char b) {
    return (b < 32 && b != '\t' && b != '\r' && b != '\n') || b == 127;
}

std::string Hex(unsigned char b) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

std::string LineName(std::size_t n, std::string_view what) {
    return "line " + std::to_string(n) + " (" + std::string(what) + ")";
}

// The file's first `wanted` lines (fewer when it has fewer), each checked:
// a text line ends at CR LF, CR or LF, the text at a Ctrl-Z or the end of
// the bytes. Returns what is wrong, or "".
std::string SplitLines(std::string_view bytes, std::size_t wanted,
                       std::vector<std::string_view>& lines) {
    lines.clear();
    bytes = bytes.substr(0, bytes.find(CtrlZ));
    if (bytes.empty()) {
        return "is empty";
    }
    std::size_t at = 0;
    while (at < bytes.size() && lines.size() < wanted) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(at, end - at);
        std::size_t number = lines.size() + 1;
        for (char c : line) {
            auto b = static_cast<unsigned char>(c);
            if (IsBinary(b)) {
                return "holds binary data (byte " + Hex(b) + " in line " + std::to_string(number) +
                       "), not text";
            }
        }
        if (line.size() > MaxLineBytes) {
            return "line " + std::to_string(number) + " is longer than " +
                   std::to_string(MaxLineBytes) + " bytes";
        }
        lines.push_back(line);
        at = end;
        if (at < bytes.size() && bytes[at] == '\r') {
            ++at;
        }
        if (at < bytes.size() && bytes[at] == '\n') {
            ++at;
        }
    }
    return "";
}

std::string TooShort(std::size_t got, std::size_t needed, std::string_view format) {
    return "is too short: " + std::to_string(got) + (got == 1 ? " line" : " lines") + ", " +
           std::string(format) + " has " + std::to_string(needed);
}

bool AllDigits(std::string_view s, std::size_t maxDigits) {
    return host::DecimalNumber(s, maxDigits) >= 0;
}

std::string ReadUserNumber(std::string_view line, std::size_t number, HostDropFile& file) {
    std::string_view digits = Trimmed(line);
    if (!AllDigits(digits, MaxNumberDigits)) {
        return LineName(number, "the user number") + " is not a number";
    }
    file.UserNumber = digits;
    return "";
}

// The caller's name, a handle or alias when there is one.
std::string NameOf(std::string_view preferred, std::string_view other) {
    std::string_view name = Trimmed(preferred);
    return std::string(name.empty() ? Trimmed(other) : name);
}

std::string ReadDoor32(const std::vector<std::string_view>& line, HostDropFile& file) {
    std::string_view comm = Trimmed(line[0]);
    if (comm != "0" && comm != "1" && comm != "2") {
        return LineName(1, "the comm type") + " is not 0, 1 or 2";
    }
    file.CommType = comm[0] - '0';
    file.Local = file.CommType == 0;
    std::string_view handle = Trimmed(line[1]);
    bool negative = !handle.empty() && handle.front() == '-';
    std::int64_t value = host::DecimalNumber(negative ? handle.substr(1) : handle, MaxNumberDigits);
    if (value < 0) {
        return LineName(2, "the comm or socket handle") + " is not a number";
    }
    file.Handle = negative ? -value : value;
    file.Baud = Trimmed(line[2]);
    file.BbsName = Trimmed(line[3]);
    if (std::string why = ReadUserNumber(line[4], 5, file); !why.empty()) {
        return why;
    }
    file.CallerName = NameOf(line[6], line[5]);
    file.Security = Trimmed(line[7]);
    file.TimeLeft = Trimmed(line[8]);
    std::string_view emulation = Trimmed(line[9]);
    file.Ansi = emulation == "1" || emulation == "3" || emulation == "4";
    return "";
}

std::string ReadDoorSys(const std::vector<std::string_view>& line, HostDropFile& file) {
    std::string_view port = Trimmed(line[0]);
    file.Local = SameIgnoringCase(port, "COM0:") || SameIgnoringCase(port, "COM0");
    file.Baud = Trimmed(line[1]);
    file.BbsName = UnnamedBbs;
    file.Location = Trimmed(line[10]);
    file.Security = Trimmed(line[14]);
    file.TimeLeft = Trimmed(line[18]);
    file.Ansi = SameIgnoringCase(Trimmed(line[19]), "GR");
    if (std::string why = ReadUserNumber(line[25], 26, file); !why.empty()) {
        return why;
    }
    std::string_view alias = line.size() >= DoorSysAliasLine ? line[DoorSysAliasLine - 1] : "";
    file.CallerName = NameOf(alias, line[9]);
    return "";
}

} // namespace

std::string ReadHostDropFile(HostDropFormat format, std::string_view bytes, HostDropFile& file) {
    file = HostDropFile{};
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        return "begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF) before line 1";
    }
    std::vector<std::string_view> lines;
    switch (format) {
    case HostDropFormat::Door32:
        if (std::string why = SplitLines(bytes, Door32Lines, lines); !why.empty()) {
            return why;
        }
        if (lines.size() < Door32Lines) {
            return TooShort(lines.size(), Door32Lines, "DOOR32.SYS");
        }
        return ReadDoor32(lines, file);
    case HostDropFormat::DoorSys:
        if (std::string why = SplitLines(bytes, DoorSysAliasLine, lines); !why.empty()) {
            return why;
        }
        if (lines.size() < DoorSysLines) {
            return TooShort(lines.size(), DoorSysLines, "DOOR.SYS");
        }
        return ReadDoorSys(lines, file);
    case HostDropFormat::Chain:
        if (std::string why = SplitLines(bytes, 1, lines); !why.empty()) {
            return why;
        }
        return ReadUserNumber(lines[0], 1, file);
    }
    return "";
}

std::string HostDropBinding(const HostDropFile& file, std::string& why) {
    why.clear();
    if (file.CommType != 1 && file.CommType != 2) {
        return "";
    }
    std::string n = std::to_string(file.Handle);
    if (file.Handle < 0 || !AllDigits(n, MaxDescriptorDigits)) {
        why = LineName(2, "the caller's line") + " is " + n +
              ", no descriptor: give the door's line as the binding";
        return "";
    }
    return (file.CommType == 2 ? std::string(host::launch::HandedSocketWay) : "fd") + ":" + n;
}

namespace {

// The minutes for DORINFO's line 12, which the door holds in a signed 16-bit
// field: a host's count above 32767 (DOOR32.SYS hosts write 65535 for no
// limit) would read as a negative one there and end the call at once, so
// it is taken as the field's largest. Anything else goes as it is.
std::string DorInfoMinutes(std::string_view minutes) {
    constexpr std::string_view Largest = "32767";
    std::string_view digits = minutes;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::string(minutes);
    }
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    bool above =
        digits.size() > Largest.size() || (digits.size() == Largest.size() && digits > Largest);
    return above ? std::string(Largest) : std::string(minutes);
}

} // namespace

std::string DorInfoForHostDrop(const HostDropFile& file, bool local) {
    // DORINFO's two names are the caller's name split at its first blank.
    std::string_view name = file.CallerName;
    std::size_t blank = name.find(' ');
    std::string_view first = name.substr(0, blank);
    std::string_view last = blank == std::string_view::npos ? "" : Trimmed(name.substr(blank));
    std::string baud = file.Baud.empty() ? "0" : file.Baud;
    const std::array<std::string, 12> lines = {
        file.BbsName,
        "",
        "",
        local ? "COM0" : "COM1",
        baud + " BAUD,N,8,1",
        "0",
        std::string(first),
        std::string(last),
        file.Location,
        file.Ansi ? "1" : "0",
        file.Security,
        DorInfoMinutes(file.TimeLeft),
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line.substr(0, MaxLineBytes) + "\r\n";
    }
    return text;
}

namespace {

// TOVRI4_BBS names the board where the host's drop file names its software
// instead (Synchronet's DOOR32.SYS line 4) or nothing (DOOR.SYS): its first
// line, so that it stays one line of the made dorinfo1.def.
void TakeBoardName(HostDropFile& file) {
    const char* name = std::getenv("TOVRI4_BBS");
    if (name == nullptr) {
        return;
    }
    std::string_view line(name);
    line = line.substr(0, line.find_first_of("\r\n"));
    if (!line.empty()) {
        file.BbsName = line;
    }
}

} // namespace

std::string AnswerHostDropFile(HostDropFormat format, std::string_view bytes, bool wantUser,
                               bool wantLine, bool wantDorInfo, HostDropAnswer& answer) {
    answer = HostDropAnswer{};
    HostDropFile file;
    if (std::string why = ReadHostDropFile(format, bytes, file); !why.empty()) {
        return why;
    }
    if (wantLine && format == HostDropFormat::Door32) {
        std::string why;
        answer.binding = HostDropBinding(file, why);
        if (!why.empty()) {
            return why;
        }
    }
    if (wantDorInfo && format != HostDropFormat::Chain) {
        TakeBoardName(file);
        answer.dorInfoMade = true;
        answer.dorInfo = DorInfoForHostDrop(file, wantLine && file.Local);
    }
    if (wantUser) {
        answer.user = file.UserNumber;
    }
    return "";
}
