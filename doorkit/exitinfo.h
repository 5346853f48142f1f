// EXITINFO.BBS in its two layouts: the 476-byte one the door works with
// ("RA 0.03 format") and the 644-byte one ("QuickBBS 2.64 format").
#pragma once

#include "doorkit/caller_info.h"
#include "host/base/exit_chain.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The file's name, in the drop-file directory.
inline constexpr std::string_view ExitInfoName = "exitinfo.bbs";

// Reads the file's first record (as many bytes as `record` holds), opened
// read-write without locking other processes out; a failure is a run-time
// error, told on standard error first.
void ReadExitInfoRecord(std::string_view fileName, std::span<std::uint8_t> record);
// The same reading; the DOS error of the step that failed (in `op`), 0
// when none did. `readOnly` opens it for reading alone (tovri4 --check,
// which writes nothing).
[[nodiscard]] int TryReadExitInfoRecord(std::string_view fileName, std::span<std::uint8_t> record,
                                        host::RunOp& op, bool readOnly = false);
// What a failed reading of the record means for the sysop: a file shorter
// than the record, or FileProblem's words.
std::string ExitInfoProblem(std::string_view fileName, int dosError, std::size_t recordSize);

void ConvertExitInfoToRa(std::string_view fileName);
void ConvertExitInfoToQbbs(std::string_view fileName);

// The records themselves, converted in memory as the two conversions above
// convert the file's first record. The 644-byte record's text at 635
// goes to CallerInfo.QbbsTailText and back from it.
using RaRecord = std::array<std::uint8_t, ExitInfoRecordSize>;
using QbbsRecord = std::array<std::uint8_t, QbbsExitInfoRecordSize>;
RaRecord RaRecordOf(const QbbsRecord& qbbs);
QbbsRecord QbbsRecordOf(const RaRecord& ra);
