/*
 * Goes through what a call would need, without serving one, and prints a verdict on each point.
 * CheckNode runs the checks in turn: drop file, EXITINFO.BBS, configuration with its gfiles
 * directory and auto.msg, and last the port. They report through Ok, Note and Problem, which share
 * Finding for the output, and only Problem adds to the count that decides the exit code. The drop
 * file check fills CallerInfo, which the port check reads, so the port comes later and is left out
 * when the drop file could not be read.
 */
#include "door/node_check.h"

#include "door/handoff_files.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_input_line.h"
#include "doorkit/drop_file.h"
#include "doorkit/exitinfo.h"
#include "doorkit/kit_start.h"
#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/dos_paths.h"
#include "host/base/launched_files.h"
#include "host/base/local_console.h"
#include "host/base/problem_lines.h"
#include "host/base/standard_handles.h"
#include "host/base/text_file.h"
#include "host/codec/cp437.h"
#include "host/codec/visible_text.h"
#include "host/line/line_binding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Raised by Problem alone and set back to 0 by CheckNode, so that a further run in the same
// process does not start with the old count.
int problems = 0;

// Every line shows what files and the environment hold (names, paths,
// bindings) with their control codes written out, so that nothing a host
// or a caller put there acts on the sysop's terminal.
void Finding(std::string_view kind, std::string_view text) {
    std::string line(kind);
    line += ": ";
    line += text;
    line = host::VisibleText(line, host::LocaleIsUtf8());
    // The line end is added after VisibleText has run. Added before, it would be a control code
    // like the others and be written out instead of ending the line.
    line += '\n';
    (void)host::WriteStandardOutput(line);
}

// A text of the drop file, in code page 437: its letters as Unicode where
// the locale is UTF-8.
std::string Cp437Text(std::string_view text) {
    // Without a UTF-8 locale the bytes go on unchanged.
    if (!host::LocaleIsUtf8()) {
        return std::string(text);
    }
    std::string shown;
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            shown += c; // control codes are Finding's
        } else {
            shown += host::Cp437ShownUtf8(b);
        }
    }
    return shown;
}

void Ok(std::string_view text) {
    Finding("ok", text);
}

void Note(std::string_view text) {
    Finding("note", text);
}

void Problem(std::string_view text) {
    ++problems;
    Finding("problem", text);
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Whether line 12 spells a decimal count above the door's signed 16-bit
// field, which then holds its low 16 bits.
bool AboveTheField(std::string_view text) {
    // find_first_not_of gives npos for a text of blanks alone. The min turns that into the text's
    // length, so that remove_prefix leaves an empty view and does not run past the end. The zeros
    // below are stripped the same way.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    // With the leading zeros gone the length tells the size, and two texts of five digits compare
    // as their numbers do. "0040000" becomes "40000", which is above "32767"; "9999" has four
    // digits and is not above, though it would sort after "32767" as text.
    return text.size() > 5 || (text.size() == 5 && text > "32767");
}

// What the door does with the minutes of a call on the line, which pays a
// minute at the door's first check: with fewer than two left the time limit
// ends the call at once. Empty when the call goes on.
std::string MinutesProblem(const Str255& line) {
    int left = CallerInfo.TimeLeft;
    if (CallerInfo.LocalMode || left >= 2) {
        return {};
    }
    std::string why;
    // Asked before the size of the count: "65537" is held as 1, and then the first minute check is
    // what ends the call.
    if (left == 1) {
        why = ", which the door's first minute check takes";
    } else if (AboveTheField(line.view())) {
        why =
            ": line 12 is " + Quoted(line.view()) + ", more than the 32767 minutes the door holds";
    }
    return why + ", so the time limit would end the call at once with exit code 2";
}

// The drop file as LoadDropFile reads it; false when the door would end.
bool CheckDorInfo() {
    // The node is the '1' that MainBlock also sets, so the same file name is looked for. A file
    // that is not found and one that cannot be read are kept apart, because the door ends
    // differently in the two cases.
    Str255 name = DorInfoName('1');
    if (int err = host::LookForFile(name); err != host::DosOk) {
        Problem(host::FileProblem(name, err, host::FileUse::Find) +
                "; the door would end with exit code 5");
        return false;
    }
    DorInfoText lines;
    host::RunOp op = host::RunOp::Open;
    bool cut = false;
    if (int err = TryReadDorInfo(name, lines, op, &cut); err != host::DosOk) {
        Problem(host::FileProblem(name, err, host::FileUse::Read) +
                "; the door would end with run-time error " + std::to_string(err));
        return false;
    }
    // CallerInfo must be filled before the summary, MinutesProblem and later CheckPort read it.
    FillFromDorInfo(lines);
    std::string where = std::string(name.view()) + " in " + host::DirectoryShown(name);
    // ComPort counts from 0, so 0 is shown as COM1.
    std::string call = CallerInfo.LocalMode
                           ? std::string("a local call")
                           : "a call on COM" + std::to_string(CallerInfo.ComPort + 1);
    std::string summary =
        where + ": " + call + " from " + Cp437Text(ProperCase(CallerInfo.UserName).view()) +
        " to " + Cp437Text(ProperCase(CallerInfo.BbsName).view()) + ", ANSI " +
        (CallerInfo.Graphics ? "on" : "off") + ", " + std::to_string(CallerInfo.TimeLeft) +
        (CallerInfo.TimeLeft == 1 ? " minute left" : " minutes left");
    if (std::string problem = MinutesProblem(lines[11]); !problem.empty()) {
        Problem(summary + problem);
    } else {
        Ok(summary);
    }
    if (lines[0].view().starts_with("\xEF\xBB\xBF")) {
        Note(where + ": begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF) before line 1, "
                     "which the door reads as the start of the BBS name");
    }
    if (cut) {
        Note(where + ": more than " + std::to_string(host::HandedFileMaxBytes) +
             " bytes; the door reads no further, so the lines after them are empty");
    }
    const Str255& port = lines[3];
    // The size is tested first, so that port[3] is the last of exactly four characters. "COM4"
    // passes, while "COM5" and "COM12" get the note.
    bool known = port == "COM0" || (port.size() == 4 && port.view().substr(0, 3) == "COM" &&
                                    port[3] >= '1' && port[3] <= '4');
    if (!known) {
        Note(where + ": line 4 is " + Quoted(Cp437Text(port.view())) +
             ", neither COM0 nor COM1 to COM4, so the call is taken as local");
    }
    return true;
}

void CheckExitInfo() {
    std::string_view name = ExitInfoName;
    if (int err = host::LookForFile(name); err != host::DosOk) {
        Problem(host::FileProblem(name, err, host::FileUse::Find) +
                "; the door would end with exit code 4");
        return;
    }
    std::uint32_t size = host::FileSizeOf(name);
    std::string where = std::string(name) + " in " + host::DirectoryShown(name);
    // The buffer has room for the larger layout; the span passed to the read narrows it to the
    // size chosen next.
    std::array<std::uint8_t, QbbsExitInfoRecordSize> record{};
    // Only a file of exactly 644 bytes is read in that layout. Any other size is read as 476, so a
    // file of 500 bytes is judged by its first 476 and gets the note at the end.
    std::size_t recordSize =
        size == QbbsExitInfoRecordSize ? QbbsExitInfoRecordSize : ExitInfoRecordSize;
    host::RunOp op = host::RunOp::Open;
    if (int err = TryReadExitInfoRecord(name, std::span(record.data(), recordSize), op, true);
        err != host::DosOk) {
        Problem(ExitInfoProblem(name, err, recordSize) +
                "; the door would end with run-time error " + std::to_string(err));
        return;
    }
    if (size == QbbsExitInfoRecordSize) {
        bool writable = false;
        // The look at the directory comes first in the condition because it sets writable. Its
        // failure and a directory that cannot be written are both reported as access denied.
        if (host::LookAtDirectory(host::HostDirectoryOf(name), writable) != host::DosOk ||
            !writable) {
            Problem(host::FileProblem(name, host::DosAccessDenied, host::FileUse::Write) +
                    "; its 644-byte layout is converted for the call and back");
            return;
        }
        Ok(where + ": 644 bytes, converted to 476 for the call and back at its end");
    } else if (size == ExitInfoRecordSize) {
        Ok(where + ": 476 bytes, read as it is");
    } else {
        Note(where + ": " + std::to_string(size) +
             " bytes, neither 476 nor 644, so its first 476 bytes are read as the record");
    }
}

// A file of the gfiles directory that the door writes (sysop.log) or
// replaces (auto.msg) must let the door do so.
bool GfileWritable(std::string_view fileName) {
    // A file that is not found counts as writable, since nothing stands in the way of making it.
    // Whether the directory allows that is for CheckConfig to find out.
    host::FoundEntry found;
    return host::FindFirst(fileName, host::AttrArchive, found) != host::DosOk ||
           (found.Attr & host::AttrReadOnly) == 0;
}

// Called at the end of CheckConfig, when the gfiles directory has proved writable, so only the
// file itself is still in question.
void CheckAutoMessage() {
    Str255 name = GfilesPath + "auto.msg";
    std::string where = "auto.msg in " + GfilesHostDir();
    host::TextReader reader;
    int err = reader.Open(name, host::LineRule::CrOnly);
    // A missing file is a normal state and has to be sorted out before the general error test,
    // which would count it as a problem.
    if (err == host::DosFileNotFound) {
        Ok(where + ": not there yet; the first caller who saves makes it");
        return;
    }
    if (err != host::DosOk) {
        Problem(GfileProblemText(name, err, host::FileUse::Read) +
                "; the caller's R would show it as not found");
        return;
    }
    (void)reader.Close();
    if (!GfileWritable(name)) {
        Problem(host::FileProblem(name, host::DosAccessDenied, host::FileUse::Write) +
                "; a caller's save would end the door with run-time error 5");
        return;
    }
    Ok(where + ": readable");
}

// Each step builds on the one before, so the first problem ends the check: without a usable path
// there is no directory to look at, and without a writable directory auto.msg does not matter.
void CheckConfig() {
    host::RunOp op = host::RunOp::Open;
    if (int err = ReadConfigLine(op); err != host::DosOk) {
        Problem(host::FileProblem(ConfigName, err, host::FileUse::Read) +
                "; the caller's R, W or Q would end the door");
        return;
    }
    std::string cfg = std::string(ConfigName) + " in " + host::DirectoryShown(ConfigName);
    // File names are made by joining the path and the name as they stand, so "C:\BBS" would give
    // "C:\BBSsysop.log". An empty path passes, because the bare file name is then looked up from
    // the current directory.
    if (!GfilesPath.empty() && GfilesPath.back() != '\\' && GfilesPath.back() != '/') {
        Problem(
            host::WithUnsetDrive(cfg + " names the gfiles directory " + Quoted(GfilesPath.view()) +
                                     " without a closing \\, so the door would write " +
                                     host::AbsolutePath(host::HostPath(GfilesPath + "sysop.log")),
                                 GfilesPath.view()));
        return;
    }
    bool writable = false;
    if (int err = host::LookAtDirectory(GfilesPath, writable); err != host::DosOk) {
        Problem(GfileProblemText(GfilesPath + "sysop.log", err, host::FileUse::Write));
        return;
    }
    Str255 logName = GfilesPath + "sysop.log";
    // The directory and the log's own read-only attribute are both asked: a writable directory
    // does not help when the log in it is read-only.
    if (!writable || !GfileWritable(logName)) {
        Problem(host::FileProblem(logName, host::DosAccessDenied, host::FileUse::Write) +
                "; the caller's Q would end the door with run-time error 5");
        return;
    }
    Ok(cfg + ": the gfiles directory " + Quoted(GfilesPath.view()) + " is " + GfilesHostDir() +
       ", writable");
    CheckAutoMessage();
}

void CheckPort() {
    std::uint8_t port = CallerInfo.ComPort;
    host::BindingRead read = host::ReadBinding(port, host::LineBinding(port));
    // For a local call only a binding that is Off is a problem. Other kinds are not judged, as the
    // line is not used.
    if (CallerInfo.LocalMode) {
        // A local call still asks the driver on COM1, which must answer.
        if (read.kind == host::BindingKind::Off) {
            Problem(host::JudgeBinding(port).text);
        } else {
            Ok("a local call: the line is not used");
        }
        return;
    }
    host::BindingJudgement judged = host::JudgeBinding(port);
    if (judged.usable) {
        Ok(judged.text);
    } else {
        Problem(judged.text);
    }
}

} // namespace

int CheckNode() {
    problems = 0;
    // The start values come before the drop file check, which writes the call's own values over
    // them.
    KitStartValues();
    Finding("tovri4 --check in", host::AbsolutePath("."));
    bool dropFile = CheckDorInfo();
    CheckExitInfo();
    CheckConfig();
    // Without a drop file CallerInfo still holds start values, and a verdict on its port would say
    // nothing about the call.
    if (dropFile) {
        CheckPort();
    } else {
        Note("the port is not looked at without a drop file");
    }
    // Notes do not count here, so a run that printed some can still end with 0.
    if (problems == 0) {
        Finding("result", "the door would serve a call here");
        return 0;
    }
    Finding("result", std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
                          ": the door would not serve a call here");
    return 1;
}
