/*
 * Reads EXITINFO records and converts the file between the QuickBBS and RA layouts. Both
 * conversions take the same path: StartConversion announces the work and reads the old record,
 * RaRecordOf or QbbsRecordOf builds the new one in memory, and WriteOnlyRecord replaces the file.
 * CopyCommonPart moves the fields the layouts share, and the offsets below place the rest. The
 * last QuickBBS text is kept in CallerInfo between the two directions, so going back restores it
 * only after RaRecordOf has run in the same process.
 */
#include "doorkit/exitinfo.h"

#include "doorkit/caller_info.h"
#include "doorkit/clock_texts.h"
#include "doorkit/exit_codes.h"
#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/dos_paths.h"
#include "host/base/launched_files.h"
#include "host/base/local_console.h"
#include "host/base/problem_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// How a field is carried across: numbers are stored low byte first, Bytes go over unchanged, and a
// Text starts with its length byte.
enum class Kind { Number16, Number32, Bytes, Text };

struct Field {
    std::size_t Offset;
    // In bytes; for a Text it includes the length byte, so a size of 9 holds up to eight
    // characters.
    std::size_t Size;
    Kind How;
};

// The first 453 bytes, the same in both layouts.
constexpr std::array<Field, 16> CommonPart = {{
    {0, 2, Kind::Number16},
    {2, 168, Kind::Bytes},
    {170, 71, Kind::Bytes},
    {241, 158, Kind::Bytes}, // holds the flag bytes A to D at 361 to 364
    {399, 19, Kind::Bytes},
    {418, 1, Kind::Bytes},
    {419, 1, Kind::Bytes},
    {420, 6, Kind::Text},
    {426, 9, Kind::Text},
    {435, 2, Kind::Number16},
    {437, 4, Kind::Number32},
    {441, 4, Kind::Number32},
    {445, 2, Kind::Number16},
    {447, 2, Kind::Number16},
    {449, 2, Kind::Number16},
    {451, 2, Kind::Number16},
}};

// From here on the layouts differ, beginning right after the common part's 453 bytes.
constexpr std::size_t RaTimeOffset = 453;
constexpr std::size_t RaByte459 = 459;
constexpr std::size_t RaCarriedByte = 475;
constexpr std::size_t QbbsCarriedByte = 453;
constexpr std::size_t QbbsByte454 = 454;
constexpr std::size_t QbbsTextsOffset = 455;
constexpr std::size_t QbbsTextCount = 20;
constexpr std::size_t QbbsTextSize = 9;
// The twenty 9-byte texts from 455 end exactly here (455 + 180), and one more 9-byte text brings
// the record to 644 bytes. Changing a count or size above moves this offset too.
constexpr std::size_t QbbsTailOffset = 635;

std::uint32_t GetNumber(const std::uint8_t* p, std::size_t size) {
    std::uint32_t v = 0;
    // Runs from the highest byte down, so bytes 34 12 (hex) give 0x1234. The test comes before the
    // decrement because an unsigned index cannot go below 0.
    for (std::size_t i = size; i-- > 0;) {
        v = (v << 8) | p[i];
    }
    return v;
}

void PutNumber(std::uint8_t* p, std::size_t size, std::uint32_t v) {
    for (std::size_t i = 0; i < size; ++i) {
        // Only the low `size` bytes are written; higher bits of the value are dropped.
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// A text field: its length byte, cut to the field's maximum, and the
// characters in use.
Str255 GetText(const std::uint8_t* p, std::size_t fieldSize) {
    // The length byte comes from the file and may exceed the field: a 6-byte field with length 200
    // yields five characters instead of a read into its neighbours.
    std::size_t len = std::min<std::size_t>(p[0], fieldSize - 1);
    return Str255(std::string_view(reinterpret_cast<const char*>(p + 1), len));
}

// Cuts the text to the field and leaves the bytes after it untouched. Both conversions start from
// a zeroed record, so that rest is zero.
void PutText(std::uint8_t* p, std::size_t fieldSize, std::string_view text) {
    std::size_t len = std::min(text.size(), fieldSize - 1);
    p[0] = static_cast<std::uint8_t>(len);
    std::copy_n(text.data(), len, p + 1);
}

// Offsets are the same on both sides, so one table serves both directions. Texts go through
// GetText and PutText, which leaves behind stale bytes after the old text's end.
void CopyCommonPart(const std::uint8_t* from, std::uint8_t* to) {
    for (const Field& f : CommonPart) {
        const std::uint8_t* src = from + f.Offset;
        std::uint8_t* dst = to + f.Offset;
        switch (f.How) {
        case Kind::Number16:
        case Kind::Number32: PutNumber(dst, f.Size, GetNumber(src, f.Size)); break;
        case Kind::Bytes: std::copy_n(src, f.Size, dst); break;
        case Kind::Text: PutText(dst, f.Size, GetText(src, f.Size)); break;
        }
    }
}

// The new file goes beside the old one and is renamed over it, so the host
// never finds its drop file missing or half-written.
template <std::size_t N>
void WriteOnlyRecord(std::string_view name, const std::array<std::uint8_t, N>& r) {
    // The array becomes the file's whole content, so the new size is N, and LoadDropFile
    // recognises the layout by that size.
    std::string_view bytes(reinterpret_cast<const char*>(r.data()), r.size());
    host::CheckFile(host::ReplaceFile(name, bytes), host::RunOp::Write, name, host::FileUse::Write);
}

} // namespace

// Fills the caller's span from the start of the file, and the span's size sets how much must be
// there. On failure `op` names the step, which ReadExitInfoRecord passes on to the run-time error.
int TryReadExitInfoRecord(std::string_view fileName, std::span<std::uint8_t> record,
                          host::RunOp& op, bool readOnly) {
    host::DosFile file;
    op = host::RunOp::Open;
    if (int err = readOnly ? file.OpenRead(fileName) : file.OpenReadWrite(fileName);
        err != host::DosOk) {
        return err;
    }
    op = host::RunOp::Read;
    if (int err = file.ReadExact(record.data(), record.size()); err != host::DosOk) {
        return err;
    }
    op = host::RunOp::Close;
    return file.Close();
}

std::string ExitInfoProblem(std::string_view fileName, int dosError, std::size_t recordSize) {
    // A short file gets its own wording with the expected size, since it points to a wrong layout
    // or a cut file rather than a disk error.
    if (dosError == host::DosReadPastEnd) {
        return std::string(ExitInfoName) + " in " + host::DirectoryShown(fileName) +
               " is shorter than a " + std::to_string(recordSize) + "-byte record";
    }
    return host::FileProblem(fileName, dosError, host::FileUse::Read);
}

void ReadExitInfoRecord(std::string_view fileName, std::span<std::uint8_t> record) {
    host::RunOp op = host::RunOp::Open;
    if (int err = TryReadExitInfoRecord(fileName, record, op); err != host::DosOk) {
        // The explanation must be written before RunError, which ends the process.
        host::ProblemLine(ExitInfoProblem(fileName, err, record.size()));
        host::RunError(err, op, fileName);
    }
}

namespace {

// A conversion begins: its line on the local console, the file looked for
// (exit code 4 when it is missing) and its first record read.
void StartConversion(std::string_view what, std::string_view fileName,
                     std::span<std::uint8_t> record) {
    host::LocalWriteLn(what);
    if (int err = host::LookForFile(fileName); err != host::DosOk) {
        host::ProblemLine(host::FileProblem(fileName, err, host::FileUse::Find));
        EndWith(ExitCode::ExitNoExitInfo);
    }
    ReadExitInfoRecord(fileName, record);
}

} // namespace

RaRecord RaRecordOf(const QbbsRecord& qbbs) {
    RaRecord ra{};
    CopyCommonPart(qbbs.data(), ra.data());
    Text<5> hourMinute(ClockText());
    // Five characters and the length byte fill 453 to 458, right up to the byte at 459.
    PutText(ra.data() + RaTimeOffset, 6, hourMinute);
    ra[RaByte459] = 0;
    ra[RaCarriedByte] = qbbs[QbbsCarriedByte];
    // The RA record built here does not carry this text, so it is put aside in CallerInfo for
    // QbbsRecordOf.
    CallerInfo.QbbsTailText = GetText(qbbs.data() + QbbsTailOffset, QbbsTextSize);
    return ra;
}

QbbsRecord QbbsRecordOf(const RaRecord& ra) {
    QbbsRecord qbbs{};
    CopyCommonPart(ra.data(), qbbs.data());
    qbbs[QbbsCarriedByte] = ra[RaCarriedByte];
    qbbs[QbbsByte454] = 1;
    // The record is zeroed already, so each pass only writes a length of 0; the loop marks the
    // twenty fields as empty texts.
    for (std::size_t i = 0; i < QbbsTextCount; ++i) {
        PutText(qbbs.data() + QbbsTextsOffset + i * QbbsTextSize, QbbsTextSize, "");
    }
    // Takes what RaRecordOf put aside, or whatever CallerInfo holds if no conversion to RA came
    // first.
    PutText(qbbs.data() + QbbsTailOffset, QbbsTextSize, CallerInfo.QbbsTailText);
    return qbbs;
}

// The file must be in the QuickBBS layout; LoadDropFile checks its size before the call. A missing
// or short file ends the process in StartConversion, before anything is replaced.
void ConvertExitInfoToRa(std::string_view fileName) {
    QbbsRecord qbbs{};
    StartConversion("\xFE Converting EXITINFO.BBS to RA 0.03 format", fileName, qbbs);
    WriteOnlyRecord(fileName, RaRecordOf(qbbs));
}

// The way back for a QuickBBS host: needs a full RA record in the file and replaces it with the
// 644-byte one.
void ConvertExitInfoToQbbs(std::string_view fileName) {
    RaRecord ra{};
    StartConversion("\xFE Converting EXITINFO.BBS to QuickBBS 2.64 format", fileName, ra);
    WriteOnlyRecord(fileName, QbbsRecordOf(ra));
}
