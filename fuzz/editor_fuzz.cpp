// The editor's line entry fed with any key stream, the way a caller types:
// the keys come from the local keyboard (typed ahead from memory) and each
// line is entered with EnterLine, word wrap carrying words on to the next.
// Each pair of lines then goes through the update command's replacement
// (the second as oldstr/newstr), and every line through the line-number
// reader. The first byte turns ANSI graphics (colour codes) on or off.
#include "door/auto_msg.h"
#include "door/editor_enter_line.h"
#include "door/editor_line_number.h"
#include "door/editor_replace.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "fuzz/fuzz_support.h"
#include "host/base/local_keyboard.h"
#include "host/base/testing.h"

#include <unistd.h>
#include <vector>

namespace {

// Enough Enters after the keys to end a colour code, an extended key and
// the line they are in.
const std::string_view Enters = "\r\r\r\r";

// Standard input as the door would have it with nothing typed: a pipe
// that stays open and empty. The keys themselves are typed ahead from
// memory, as they would come from it.
void EmptyKeyboard() {
    static const bool made = [] {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0) {
            fuzz::Fail("no standard input");
        }
        close(fds[0]);
        return true;
    }();
    (void)made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    EmptyKeyboard();
    if (size == 0) {
        return 0;
    }
    CallerInfo.LocalMode = true;
    CallerInfo.Graphics = (data[0] & 1) != 0;
    DoorState = DoorStateRecord{};
    MsgColor = ColorAttr{0, 7, 0};
    WrapCarry.clear();
    host::TypeAhead(fuzz::Bytes(data + 1, size - 1));
    host::TypeAhead(Enters);

    static std::vector<Str255> lines; // kept: no fresh memory for every input
    lines.clear();
    while (host::LocalKeyAvailable()) {
        fuzz::Require(lines.size() <= size + Enters.size(), "more lines than keys");
        Str255 line = EnterLine();
        bool hardReturn = !line.empty() && line.back() == static_cast<std::uint8_t>(HardReturnMark);
        fuzz::Require(line.size() <= 160, "a line longer than 159 typed bytes");
        // Line feeds take bytes but no column, so a carried word may hold
        // more bytes than the screen is wide; never more than a line holds.
        fuzz::Require(hardReturn || WrapCarry.size() < 160, "a carried word longer than a line");
        lines.push_back(line);
    }
    fuzz::Require(WrapCarry.empty() || lines.empty() ||
                      lines.back().back() != static_cast<std::uint8_t>(HardReturnMark),
                  "a word carried past Enter");
    WrapCarry.clear();

    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        Str255 target = lines[i];
        std::size_t before = target.size();
        ReplaceText(target, lines[i + 1]);
        fuzz::Require(target.size() <= 90 || target.size() == before,
                      "a replacement made a line longer than 90");
    }
    for (const Str255& line : lines) {
        std::int16_t n = LeadingNumber(line);
        (void)n;
    }
    return 0;
}
