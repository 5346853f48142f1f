#include "door/handoff_files.h"

#include "host/dos_files.h"
#include "host/text_file.h"

Str255 GfilesPath;
Str255 UserNumber;

namespace {

constexpr const char* ConfigName = "tovri4.cfg";
constexpr const char* UserNumberName = "usernum.tvr";

// Shells and hosts write these files too, so any line end ends a line.
int ReadFirst(const char* name, Str255& into, host::RunOp& failedOp) {
    host::TextReader reader;
    failedOp = host::RunOp::Open;
    if (int err = reader.Open(name, host::LineRule::AnyLineEnd); err != host::DosOk) {
        return err;
    }
    failedOp = host::RunOp::Read;
    if (int err = reader.ReadLine(into); err != host::DosOk) {
        return err;
    }
    failedOp = host::RunOp::Close;
    return reader.Close();
}

} // namespace

int TryReadGfilesPath() {
    host::RunOp op = host::RunOp::Open;
    int err = ReadFirst(ConfigName, GfilesPath, op);
    if (err != host::DosOk && op != host::RunOp::Open) {
        host::RunError(err, op, ConfigName);
    }
    return err;
}

void ReadGfilesPath() {
    host::RunOp op = host::RunOp::Open;
    int err = ReadFirst(ConfigName, GfilesPath, op);
    host::Check(err, op, ConfigName);
}

void ReadUserNumber() {
    host::RunOp op = host::RunOp::Open;
    int err = ReadFirst(UserNumberName, UserNumber, op);
    host::Check(err, op, UserNumberName);
}
