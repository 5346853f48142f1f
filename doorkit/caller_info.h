// The record of the caller, the line and the drop files: one process-wide
// instance, filled by the drop-file loader at start-up.
#pragma once

#include "host/codec/bounded_text.h"

#include <array>
#include <cstdint>

constexpr std::size_t ExitInfoRecordSize = 476;     // RemoteAccess layout
constexpr std::size_t QbbsExitInfoRecordSize = 644; // QuickBBS layout

// How the host's EXITINFO.BBS came: in the 476-byte layout already, or in
// the 644-byte one, converted at start-up and back at the end.
enum class BbsType : std::uint8_t {
    RemoteAccess = 0,
    QuickBbs = 1,
};

struct CallerInfoRecord {
    Text<255> BbsName;
    bool LocalMode = true;
    std::uint8_t ComPort = 0;
    Text<35> Baud;
    Text<35> UserName;
    Text<255> Location;
    bool Graphics = false;
    std::uint16_t Security = 0;
    std::int16_t TimeLeft = 0;
    Text<8> FlagsA;
    Text<8> FlagsB;
    Text<8> FlagsC;
    Text<8> FlagsD;
    char Node = '1';
    Text<255> ExitPath;
    Text<255> ExitInfoName;
    std::array<std::uint8_t, ExitInfoRecordSize> ExitInfo{};
    ::BbsType BbsType = ::BbsType::RemoteAccess;
    Text<8> QbbsTailText;
    Text<20> StartDate;
    Text<10> StartTime;
};

extern CallerInfoRecord CallerInfo;
