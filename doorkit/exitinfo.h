// EXITINFO.BBS in its two layouts: the 476-byte one the door works with
// ("RA 0.03 format") and the 644-byte one ("QuickBBS 2.64 format").
#pragma once

#include "doorkit/caller_info.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Reads the file's first record (as many bytes as `record` holds), opened
// read-write without locking other processes out; a failure is a run-time
// error.
void ReadExitInfoRecord(std::string_view fileName, std::span<std::uint8_t> record);

void ConvertExitInfoToRa(std::string_view fileName);
void ConvertExitInfoToQbbs(std::string_view fileName);

// The records themselves, converted in memory as the two conversions above
// convert the file's first record. The 644-byte record's text at 635
// goes to CallerInfo.QbbsTailText and back from it.
using RaRecord = std::array<std::uint8_t, ExitInfoRecordSize>;
using QbbsRecord = std::array<std::uint8_t, QbbsExitInfoRecordSize>;
RaRecord RaRecordOf(const QbbsRecord& qbbs);
QbbsRecord QbbsRecordOf(const RaRecord& ra);
