// Texts put into a POSIX shell script as single words, whatever they hold.
#pragma once

#include <string>
#include <string_view>

// The text in single quotes, each quote inside written as '\'' : the shell
// reads it back byte for byte, with no expansion of $, `, \ or blanks.
std::string ShellQuote(std::string_view text);

// The text as a shell reads it back as one word: as it is when it holds
// nothing the shell acts on, else quoted as ShellQuote quotes it.
std::string ShellWord(std::string_view text);
