#include "door/handoff_files.h"

#include "host/base/dos_error.h"
#include "host/base/text_file.h"

Str255 GfilesPath;
Str255 UserNumber;

namespace {

constexpr const char* ConfigName = "tovri4.cfg";
constexpr const char* UserNumberName = "usernum.tvr";

// Shells and hosts write these files too, so any line end ends a line.
constexpr host::LineRule HandoffLines = host::LineRule::AnyLineEnd;

} // namespace

int TryReadGfilesPath() {
    host::RunOp op = host::RunOp::Open;
    int err = host::ReadFirstLine(ConfigName, HandoffLines, GfilesPath, &op);
    if (err != host::DosOk && op != host::RunOp::Open) {
        host::RunError(err, op, ConfigName);
    }
    return err;
}

void ReadGfilesPath() {
    host::RunOp op = host::RunOp::Open;
    int err = host::ReadFirstLine(ConfigName, HandoffLines, GfilesPath, &op);
    host::Check(err, op, ConfigName);
}

void ReadUserNumber() {
    host::RunOp op = host::RunOp::Open;
    int err = host::ReadFirstLine(UserNumberName, HandoffLines, UserNumber, &op);
    host::Check(err, op, UserNumberName);
}
