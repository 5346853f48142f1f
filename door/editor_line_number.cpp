/*
 * Shows line-number prompts and turns their answers into numbers. Range checking is left to the
 * callers, which use InRange.
 */
#include "door/editor_line_number.h"

#include "door/editor_buffer.h"
#include "door/say.h"
#include "doorkit/door_input_line.h"

std::int16_t AskLineNumber(std::string_view prompt) {
    Say(Cyan, prompt);
    Say(LightCyan, Str255("1-") + NumText(LineCount));
    Say(Cyan, ")? ");
    SetLocalColor(LightCyan);
    return LeadingNumber(ReadLineNumberAnswer());
}

void SayLineRange(std::string_view close) {
    Say(Yellow, "(");
    Say(LightCyan, "1");
    Say(White, "-");
    Say(LightCyan, NumText(LineCount));
    Say(Yellow, close);
}

Str255 ReadLineNumberAnswer() {
    return DoorInputLine("", 0, 2);
}

// Reads digits up to the first other character: "7x" gives 7, while "x" or an empty answer gives
// 0, which InRange refuses.
std::int16_t LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        std::int32_t next = value * 10 + (text[i] - '0');
        // The negative limit is one larger, as in a 16-bit integer. "40000" stops at 4000, because
        // the fifth digit would exceed 32767.
        if (next > (negative ? 32768 : 32767)) {
            break; // the digits that still fit make the number
        }
        value = next;
    }
    return static_cast<std::int16_t>(negative ? -value : value);
}
