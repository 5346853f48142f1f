// The standard input and output handles used as files (DOS handles 0 and
// 1), for a program that a script runs: its whole input read from the file
// the script opened there, exact bytes written out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Up to `limit` bytes of standard input, read to its end. Standard input
// must be a regular file, so no read ever waits: a pipe, a terminal or a
// device there is refused as access denied (5).
[[nodiscard]] int ReadStandardInput(std::size_t limit, std::string& bytes);

// Every byte to standard output, as they are.
[[nodiscard]] int WriteStandardOutput(std::string_view bytes);

// --help and --version, which a program answers although it reads no
// command line: `help` or `versionLine` written out, and the exit code (0,
// 1 when the write failed); none for any other argument.
std::optional<int> AnswerHelpOrVersion(std::string_view argument, std::string_view help,
                                       std::string_view versionLine);

} // namespace host
