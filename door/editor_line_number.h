// The line-number prompts of the editor's commands and their answers.
#pragma once

#include "host/codec/bounded_text.h"

#include <cstdint>
#include <string_view>

// The prompt with the range of lines, and the number answered.
std::int16_t AskLineNumber(std::string_view prompt);
// The range of lines "(1-N" in the prompts' colours, then `close`.
void SayLineRange(std::string_view close);
// The answer of a line-number prompt: at most two characters.
Str255 ReadLineNumberAnswer();
// The number at the start of the text (blanks and a sign before it), 0 when
// there is none.
std::int16_t LeadingNumber(std::string_view text);
