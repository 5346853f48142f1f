// auto.msg of any bytes read line by line as the viewer reads it (only CR
// ends a line), each line shown through ShowMsgLine with and without ANSI
// graphics; and the same file read with the rule for host-written files.
#include "door/auto_msg.h"
#include "door/msg_line.h"
#include "doorkit/caller_info.h"
#include "fuzz/fuzz_support.h"
#include "host/dos_error.h"
#include "host/text_file.h"

namespace {

constexpr const char* Name = "auto.msg";

// Reads the whole file; every line must be free of its line end, and the end
// must come within one line per byte.
void ReadAll(host::LineRule rule, std::size_t size, bool show) {
    host::TextReader reader;
    fuzz::Require(reader.Open(Name, rule) == host::DosOk, "auto.msg does not open");
    std::size_t lines = 0;
    while (!reader.Eof()) {
        fuzz::Require(++lines <= size + 1, "the reader never reaches the end");
        Str255 line;
        fuzz::Require(reader.ReadLine(line) == host::DosOk, "a line cannot be read");
        for (char c : line.view()) {
            fuzz::Require(c != '\r' && c != 26, "a CR or Ctrl-Z inside a line");
            fuzz::Require(rule == host::LineRule::CrOnly || c != '\n', "a LF inside a line");
        }
        if (show) {
            ShowMsgLine(line);
        }
    }
    fuzz::Require(reader.Close() == host::DosOk, "auto.msg does not close");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    fuzz::WriteFile(Name, fuzz::Bytes(data, size));
    CallerInfo.LocalMode = true;
    for (bool graphics : {false, true}) {
        CallerInfo.Graphics = graphics;
        ShownChars = 0;
        ReadAll(host::LineRule::CrOnly, size, true);
    }
    ReadAll(host::LineRule::AnyLineEnd, size, false);
    return 0;
}
