// Texts put into a POSIX shell script as single words, whatever they hold.
#pragma once

#include <string>
#include <string_view>

// The text in single quotes, each quote inside written as '\'' : the shell
// reads it back byte for byte, with no expansion of $, `, \ or blanks.
std::string ShellQuote(std::string_view text);
