// auto.msg of any bytes read line by line as the viewer reads it (only CR
// ends a line), each line shown through ShowMsgLine, for a caller with ANSI
// graphics when the file's length is odd and without otherwise; and the
// same bytes read with the rule for host-written files. The reader takes
// the bytes from memory, as the viewer takes them from the file.
#include "door/auto_msg.h"
#include "door/msg_line.h"
#include "doorkit/caller_info.h"
#include "fuzz/fuzz_support.h"
#include "host/base/dos_error.h"
#include "host/base/text_file.h"

namespace {

// Reads the whole file; every line must be free of its line end, and the end
// must come within one line per byte.
void ReadAll(std::string_view bytes, host::LineRule rule, bool show) {
    const std::size_t size = bytes.size();
    host::TextReader reader;
    reader.OpenBytes(bytes, rule);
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
    std::string_view bytes = fuzz::Bytes(data, size);
    CallerInfo.LocalMode = true;
    CallerInfo.Graphics = size % 2 == 1;
    ShownChars = 0;
    ReadAll(bytes, host::LineRule::CrOnly, true);
    ReadAll(bytes, host::LineRule::AnyLineEnd, false);
    return 0;
}
