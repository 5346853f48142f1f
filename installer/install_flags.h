// The two arguments the installer answers although it reads no command
// line: --help and --version. Every other argument is ignored and the
// dialogue runs as it always does.
#pragma once

#include <optional>
#include <string_view>

// The exit code once the argument has been answered; none when it is no
// flag of the installer's.
std::optional<int> AnswerInstallerFlag(std::string_view argument);
