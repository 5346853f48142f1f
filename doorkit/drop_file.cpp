/*
 * Loads the caller's data from the two drop files into CallerInfo. LoadDropFile drives it: it
 * settles the directory and both names, reads DORINFO into twelve lines, has a QuickBBS-sized
 * EXITINFO converted, reads that record and takes the flag bytes, and only then fills the fields
 * from the lines. A missing file or directory ends the process through EndWith, while a failed
 * read ends it as a run-time error. The Try form hands the error back to its caller instead.
 */
#include "doorkit/drop_file.h"

#include "doorkit/caller_info.h"
#include "doorkit/exit_codes.h"
#include "doorkit/exitinfo.h"
#include "doorkit/sysop_info.h"
#include "doorkit/testing.h"
#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/problem_lines.h"
#include "host/base/text_file.h"

#include <array>
#include <string>

namespace {

constexpr std::size_t FlagsOffset = 361; // A, B, C, D at 361 to 364

// Hosts on this platform write DORINFO with LF alone as often as CR LF.
constexpr host::LineRule DorInfoLines = host::LineRule::AnyLineEnd;

// The caller's flags from the EXITINFO record just read.
void TakeFlags() {
    CallerInfo.FlagsA = FlagText(CallerInfo.ExitInfo[FlagsOffset]);
    CallerInfo.FlagsB = FlagText(CallerInfo.ExitInfo[FlagsOffset + 1]);
    CallerInfo.FlagsC = FlagText(CallerInfo.ExitInfo[FlagsOffset + 2]);
    CallerInfo.FlagsD = FlagText(CallerInfo.ExitInfo[FlagsOffset + 3]);
}

// Gives the value of a digit in either case, or -1. Decimal parsing uses it too: "a" gives 10,
// which the caller's test against the base then refuses.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

namespace {

// `op` is set before each step, so when an error comes back it names the step that failed. The
// first failed read ends the work, and the lines after it keep what they held.
int ReadLines(host::TextReader& reader, DorInfoText& lines, host::RunOp& op) {
    op = host::RunOp::Read;
    for (Str255& line : lines) {
        if (int err = reader.ReadLine(line); err != host::DosOk) {
            return err;
        }
    }
    op = host::RunOp::Close;
    return reader.Close();
}

} // namespace

Str255 DorInfoName(char node) {
    return Str255("dorinfo") + node + ".def";
}

int TryReadDorInfo(std::string_view name, DorInfoText& lines, host::RunOp& op, bool* cut) {
    host::TextReader reader;
    op = host::RunOp::Open;
    if (int err = reader.Open(name, DorInfoLines); err != host::DosOk) {
        return err;
    }
    reader.LimitTo(host::HandedFileMaxBytes); // the lines taken are read before
    int err = ReadLines(reader, lines, op);
    // Set after a failed read as well, but left untouched when the open fails, so a caller should
    // give it a start value.
    if (cut != nullptr) {
        *cut = reader.Cut();
    }
    return err;
}

void ReadDorInfo(std::string_view name, DorInfoText& lines) {
    host::RunOp op = host::RunOp::Open;
    int err = TryReadDorInfo(name, lines, op);
    host::CheckFile(err, op, name, host::FileUse::Read);
}

// Takes the same path as a file, but from bytes in memory; the name given to Check is a fixed
// label, as no file is opened.
void ReadDorInfoBytes(std::string_view bytes, DorInfoText& lines) {
    host::TextReader reader;
    reader.OpenBytes(bytes, DorInfoLines);
    host::RunOp op = host::RunOp::Read;
    host::Check(ReadLines(reader, lines, op), op, "dorinfo1.def");
}

void FillFromDorInfo(const DorInfoText& lines) {
    CallerInfo.BbsName = lines[0];
    const Str255& port = lines[3];
    // "COM2" gives ComPort 1, as ports count from 0. Text that fits neither branch leaves
    // LocalMode and ComPort as they were, and "COM0" leaves ComPort alone.
    if (port == "COM0") {
        CallerInfo.LocalMode = true;
    } else if (port.size() == 4 && port.view().substr(0, 3) == "COM" && port[3] >= '1' &&
               port[3] <= '4') {
        CallerInfo.LocalMode = false;
        CallerInfo.ComPort = static_cast<std::uint8_t>(port[3] - '1');
    }
    CallerInfo.Baud = lines[4];
    // Without a last name the first stands alone, so the name gets no trailing blank.
    if (lines[7].empty()) {
        CallerInfo.UserName = lines[6];
    } else {
        CallerInfo.UserName = lines[6] + ' ' + lines[7];
    }
    CallerInfo.Location = lines[8];
    // "1" turns ANSI on; hosts that follow RBBS's own meaning of the line
    // (0 TTY, 1 IBM characters, 2 ANSI colour) write "2" for an ANSI caller.
    CallerInfo.Graphics = lines[9] == "1" || lines[9] == "2";
    CallerInfo.Security = DropFileNumber(lines[10]);
    // The 16 bits are read as signed here: "-5" comes back as 65531 and becomes -5. MinuteTick
    // ends the door once its countdown is below 1.
    CallerInfo.TimeLeft = static_cast<std::int16_t>(DropFileNumber(lines[11]));
}

std::uint16_t DropFileNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    unsigned base = 10;
    std::uint64_t limit = 2147483647;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        limit = 0xFFFFFFFF;
        ++i;
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Blanks alone, a lone sign or a lone "$" has no digits and counts as 0.
    if (i == text.size()) {
        return 0;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int d = HexDigit(text[i]);
        if (d < 0 || static_cast<unsigned>(d) >= base) {
            return 0;
        }
        value = value * base + static_cast<unsigned>(d);
        // Testing after each digit also keeps the sum from overflowing: the value is at most
        // 0xFFFFFFFF before the next multiplication by 16, which 64 bits hold easily.
        if (value > limit) {
            return 0;
        }
    }
    if (negative) {
        // Two's complement by hand: 1 becomes all ones, and its low 16 bits give 65535. Without a
        // sign, "70000" keeps 4464.
        value = ~value + 1;
    }
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// Bits are taken from the lowest up, so 0x05 gives "X-X-----".
Text<8> FlagText(std::uint8_t flags) {
    Text<8> t;
    for (int k = 0; k < 8; ++k) {
        t += ((flags >> k) & 1) != 0 ? 'X' : '-';
    }
    return t;
}

Str255 CheckDropPath(std::string_view path) {
    Str255 dir(path);
    if (!dir.empty() && dir.back() == '\\') {
        dir.pop_back();
    }
    // The directory is tested by changing into it, so the current one must be known first to go
    // back to. If it cannot be had, the door ends before anything has moved.
    std::string current;
    if (host::GetCurDir(current) != host::DosOk) {
        EndWith(ExitCode::ExitDirError);
    }
    if (host::ChangeDir(dir) != host::DosOk) {
        EndWith(ExitCode::ExitDirError);
    }
    (void)host::ChangeDir(current); // as it was: its result is not tested
    return dir + '\\';
}

void LoadDropFile(char node, std::string_view path) {
    Str255 dorInfoName = DorInfoName(node);
    Str255 exitInfoName(ExitInfoName);
    CallerInfo.ExitPath.clear();
    if (!path.empty()) {
        Str255 dir = CheckDropPath(path);
        // Ends in a backslash, so file names can be joined straight on; with no path given it
        // stays empty and names are relative to the current directory.
        CallerInfo.ExitPath = dir;
        dorInfoName = dir + dorInfoName;
        exitInfoName = dir + exitInfoName;
    }
    CallerInfo.ExitInfoName = exitInfoName;

    // DORINFO is looked for first, so when both files are missing the exit code is 5, not 4.
    if (int err = host::LookForFile(dorInfoName); err != host::DosOk) {
        host::ProblemLine(host::FileProblem(dorInfoName, err, host::FileUse::Find));
        EndWith(ExitCode::ExitNoDorInfo);
    }
    DorInfoText lines;
    ReadDorInfo(dorInfoName, lines);

    if (int err = host::LookForFile(CallerInfo.ExitInfoName); err != host::DosOk) {
        host::ProblemLine(host::FileProblem(CallerInfo.ExitInfoName, err, host::FileUse::Find));
        EndWith(ExitCode::ExitNoExitInfo);
    }
    // The size alone tells the layouts apart. The conversion rewrites the file on disk, so the
    // read below finds an RA record either way, and BbsType remembers what the host wrote.
    if (host::FileSizeOf(CallerInfo.ExitInfoName) == QbbsExitInfoRecordSize) {
        ConvertExitInfoToRa(CallerInfo.ExitInfoName);
        CallerInfo.BbsType = BbsType::QuickBbs;
    }
    ReadExitInfoRecord(CallerInfo.ExitInfoName, CallerInfo.ExitInfo);
    TakeFlags();

    FillFromDorInfo(lines);
    ShowSysopInfo();
}
