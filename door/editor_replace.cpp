/*
 * Implements the update of part of a line in two steps: PickLineToUpdate reads and shows a line,
 * then ReplaceText edits it with the typed pair. Both leave the message alone when the input does
 * not fit.
 */
#include "door/editor_replace.h"

#include "door/auto_msg.h"
#include "door/editor_buffer.h"
#include "door/editor_line_number.h"
#include "door/msg_line.h"
#include "door/say.h"
#include "doorkit/door_output.h"

namespace {

constexpr long MaxReplacedLength = 90;

bool EndsWith(const Str255& s, char b) {
    return !s.empty() && s[s.size() - 1] == b;
}

} // namespace

std::int16_t PickLineToUpdate() {
    std::int16_t i = LeadingNumber(ReadLineNumberAnswer());
    if (!InRange(i)) {
        return 0;
    }
    DoorNewLine();
    ShowMsgLine(Line(i));
    DoorNewLine();
    return i;
}

void ReplaceText(Str255& target, std::string_view oldNew) {
    Str255 s(oldNew);
    // Outer slashes are optional: "/old/new/" with its hard return is cut down to "old/new" before
    // the split. "old//" loses one slash and leaves an empty new string, which deletes "old".
    if (!s.empty() && s[0] == '/') {
        s.erase(0);
    }
    if (EndsWith(s, HardReturnMark)) {
        s.pop_back();
    }
    if (EndsWith(s, '/')) {
        s.pop_back();
    }
    std::size_t slash = s.view().find('/');
    Str255 oldStr;
    if (slash != std::string_view::npos) {
        oldStr = s.substr(0, slash);
        s = s.substr(slash + 1);
    }
    if (EndsWith(s, '/')) {
        s.pop_back();
    }
    const Str255& newStr = s;
    // Signed arithmetic, since the old string may be longer than the target. The length is tested
    // before the search, so the message can appear even if the old string is not in the line.
    auto length = static_cast<long>(target.size()) - static_cast<long>(oldStr.size()) +
                  static_cast<long>(newStr.size());
    if (length > MaxReplacedLength) {
        SayLn(LightRed, "Line would be too long");
        return;
    }
    // Text without an inner slash leaves the old string empty, and nothing is replaced.
    if (oldStr.empty()) {
        return;
    }
    std::size_t at = target.view().find(oldStr.view());
    if (at == std::string_view::npos) {
        return;
    }
    Str255 result = target.substr(0, at) + newStr;
    result += target.view().substr(at + oldStr.size());
    target = result;
}
