// The drop files that hosts of today write, read for the launcher: DOOR32.SYS
// (eleven lines: comm type, comm or socket handle, speed, the host's
// software, user number, real name, handle, security, minutes left,
// emulation, node), DOOR.SYS (GAP's, 31 lines or 52) and CHAIN.TXT (WWIV's,
// the user number first). What they give the door: the user number, the
// caller's line and, where the host wrote no DORINFO<n>.DEF, a dorinfo1.def.
// The bytes come from memory; nothing here touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class HostDropFormat { Door32, DoorSys, Chain };

// The bytes read of a drop file: more than any host writes.
constexpr std::size_t HostDropFileMaxBytes = 64 * 1024;

// What a host's drop file says of the call, as its lines spell it (blanks
// around a value taken off).
struct HostDropFile {
    std::string UserNumber;   // digits
    int CommType = -1;        // DOOR32.SYS: 0 local, 1 serial, 2 telnet
    std::int64_t Handle = -1; // DOOR32.SYS: the descriptor of the caller's line
    bool Local = false;       // the caller sits at the host's own keyboard
    std::string BbsName;
    std::string CallerName; // the handle or alias, else the real name
    std::string Location;
    std::string Baud;
    bool Ansi = false;
    std::string Security;
    std::string TimeLeft; // minutes
};

// Reads `bytes` as a drop file of `format` into `file`. Returns "" when they
// are one, else what is wrong with them in a few words, for a line that
// names the file ("line 2 (the comm or socket handle) is not a number").
std::string ReadHostDropFile(HostDropFormat format, std::string_view bytes, HostDropFile& file);

// The binding DOOR32.SYS gives the door's COM1: for comm type 2 the
// system's way with a handed socket (telnet:N; handle:N on Windows), fd:N
// for 1, "" for a local caller. When its handle names no descriptor
// (-1), `why` says so and the result is "".
std::string HostDropBinding(const HostDropFile& file, std::string& why);

// The twelve lines of a dorinfo1.def for the call, each ended by CR LF:
// port COM0 when `local`, else COM1, the port the binding serves.
std::string DorInfoForHostDrop(const HostDropFile& file, bool local);

// What a host's drop file answers for the call: the user number when
// `wantUser`, the line's binding when `wantLine` (DOOR32.SYS) and, when
// `wantDorInfo` and it is no CHAIN.TXT, the dorinfo1.def to make for it
// (with TOVRI4_BBS as the board's name where set). A line binding given to
// the launcher serves COM1, whatever the file says.
struct HostDropAnswer {
    std::string user;    // "" when not asked
    std::string binding; // "" when not asked or none
    bool dorInfoMade = false;
    std::string dorInfo;
};
// "" when the file can be used, else what is wrong with it.
std::string AnswerHostDropFile(HostDropFormat format, std::string_view bytes, bool wantUser,
                               bool wantLine, bool wantDorInfo, HostDropAnswer& answer);
