/*
 * Reads the two one-line files into the globals GfilesPath and UserNumber and words the problems
 * of files in the gfiles directory. GfilesHostDir and the problem texts use GfilesPath as last
 * read, so a read of tovri4.cfg has to come first.
 */
#include "door/handoff_files.h"

#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"
#include "host/base/text_file.h"

Str255 GfilesPath;
Str255 UserNumber;

namespace {

constexpr const char* UserNumberName = "usernum.tvr";

// Shells and hosts write these files too, so any line end ends a line.
constexpr host::LineRule HandoffLines = host::LineRule::AnyLineEnd;

} // namespace

int ReadConfigLine(host::RunOp& op) {
    op = host::RunOp::Open;
    return host::ReadFirstLine(ConfigName, HandoffLines, GfilesPath, &op);
}

int TryReadGfilesPath() {
    host::RunOp op = host::RunOp::Open;
    int err = ReadConfigLine(op);
    if (err != host::DosOk) {
        host::ProblemLine(host::FileProblem(ConfigName, err, host::FileUse::Read));
        // A failed open is returned for the caller to handle, while a failure in a later step goes
        // to host::RunError.
        if (op != host::RunOp::Open) {
            host::RunError(err, op, ConfigName);
        }
    }
    return err;
}

void ReadGfilesPath() {
    host::RunOp op = host::RunOp::Open;
    int err = ReadConfigLine(op);
    host::CheckFile(err, op, ConfigName, host::FileUse::Read);
}

void ReadUserNumber() {
    host::RunOp op = host::RunOp::Open;
    int err = host::ReadFirstLine(UserNumberName, HandoffLines, UserNumber, &op);
    host::CheckFile(err, op, UserNumberName, host::FileUse::Read);
}

std::string GfilesHostDir() {
    std::string dir = host::AbsolutePath(host::HostPath(GfilesPath));
    // One trailing slash is dropped, but the root directory "/" keeps its own.
    if (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

std::string GfileProblemText(std::string_view name, int dosError, host::FileUse use) {
    // A path-not-found error is blamed on the directory, not on the file, so the text names the
    // directory that tovri4.cfg led to.
    if (dosError == host::DosPathNotFound) {
        return host::WithUnsetDrive("the gfiles directory named by tovri4.cfg does not exist: " +
                                        GfilesHostDir(),
                                    GfilesPath.view());
    }
    return host::FileProblem(name, dosError, use);
}

void GfileProblem(std::string_view name, int dosError, host::FileUse use) {
    host::ProblemLine(GfileProblemText(name, dosError, use));
}

void CheckGfile(int dosError, host::RunOp op, std::string_view name, host::FileUse use,
                std::source_location where) {
    // The problem line is written before the run-time error is raised. The default for the
    // location is taken at the call, so the error carries the caller's place and not this
    // function's.
    if (dosError != host::DosOk) {
        GfileProblem(name, dosError, use);
        host::RunError(dosError, op, name, where);
    }
}
