// The few arguments the door answers although it reads no command line:
// --help, --version and --check, and the launcher mode --drop (launcher/).
// A host passes none but --drop; every other argument
// is ignored and the door runs as it always does.
#pragma once

#include <optional>
#include <string_view>

// The exit code once the argument has been answered; none when it is no
// flag of the door's and the door is to run.
std::optional<int> AnswerFlag(std::string_view argument);
