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
#include "host/base/problem_lines.h"
#include "host/base/standard_handles.h"
#include "host/base/text_file.h"
#include "host/line/line_binding.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

int problems = 0;

void Finding(std::string_view kind, std::string_view text) {
    std::string line(kind);
    line += ": ";
    line += text;
    line += '\n';
    (void)host::WriteStandardOutput(line);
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

// The drop file as LoadDropFile reads it; false when the door would end.
bool CheckDorInfo() {
    Str255 name = DorInfoName('1');
    if (int err = host::LookForFile(name); err != host::DosOk) {
        Problem(host::FileProblem(name, err, host::FileUse::Find) +
                "; the door would end with exit code 5");
        return false;
    }
    DorInfoText lines;
    host::RunOp op = host::RunOp::Open;
    if (int err = TryReadDorInfo(name, lines, op); err != host::DosOk) {
        Problem(host::FileProblem(name, err, host::FileUse::Read) +
                "; the door would end with run-time error " + std::to_string(err));
        return false;
    }
    FillFromDorInfo(lines);
    std::string where = std::string(name.view()) + " in " + host::HostDirectoryOf(name);
    std::string call = CallerInfo.LocalMode
                           ? std::string("a local call")
                           : "a call on COM" + std::to_string(CallerInfo.ComPort + 1);
    Ok(where + ": " + call + " from " + std::string(ProperCase(CallerInfo.UserName).view()) +
       " to " + std::string(ProperCase(CallerInfo.BbsName).view()) + ", ANSI " +
       (CallerInfo.Graphics ? "on" : "off") + ", " + std::to_string(CallerInfo.TimeLeft) +
       " minutes left");
    const Str255& port = lines[3];
    bool known = port == "COM0" || (port.size() == 4 && port.view().substr(0, 3) == "COM" &&
                                    port[3] >= '1' && port[3] <= '4');
    if (!known) {
        Note(where + ": line 4 is " + Quoted(port.view()) +
             ", neither COM0 nor COM1 to COM4, so the call is taken as local");
    }
    if (!CallerInfo.LocalMode && CallerInfo.TimeLeft <= 0) {
        Note(where + ": line 12 gives no minutes left, so the time limit ends the call at once");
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
    std::string where = std::string(name) + " in " + host::HostDirectoryOf(name);
    std::array<std::uint8_t, QbbsExitInfoRecordSize> record{};
    std::size_t recordSize =
        size == QbbsExitInfoRecordSize ? QbbsExitInfoRecordSize : ExitInfoRecordSize;
    host::RunOp op = host::RunOp::Open;
    if (int err = TryReadExitInfoRecord(name, std::span(record.data(), recordSize), op);
        err != host::DosOk) {
        Problem(ExitInfoProblem(name, err, recordSize) +
                "; the door would end with run-time error " + std::to_string(err));
        return;
    }
    if (size == QbbsExitInfoRecordSize) {
        bool writable = false;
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
    host::FoundEntry found;
    return host::FindFirst(fileName, host::AttrArchive, found) != host::DosOk ||
           (found.Attr & host::AttrReadOnly) == 0;
}

void CheckAutoMessage() {
    Str255 name = GfilesPath + "auto.msg";
    std::string where = "auto.msg in " + GfilesHostDir();
    host::TextReader reader;
    int err = reader.Open(name, host::LineRule::CrOnly);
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

void CheckConfig() {
    host::RunOp op = host::RunOp::Open;
    if (int err = ReadConfigLine(op); err != host::DosOk) {
        Problem(host::FileProblem(ConfigName, err, host::FileUse::Read) +
                "; the caller's R, W or Q would end the door");
        return;
    }
    std::string cfg = std::string(ConfigName) + " in " + host::HostDirectoryOf(ConfigName);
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
    KitStartValues();
    Finding("tovri4 --check in", host::AbsolutePath("."));
    bool dropFile = CheckDorInfo();
    CheckExitInfo();
    CheckConfig();
    if (dropFile) {
        CheckPort();
    } else {
        Note("the port is not looked at without a drop file");
    }
    if (problems == 0) {
        Finding("result", "the door would serve a call here");
        return 0;
    }
    Finding("result", std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
                          ": the door would not serve a call here");
    return 1;
}
