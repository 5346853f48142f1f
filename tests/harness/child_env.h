// Starting a program from a test: the environment it is given and the
// exec in the forked child.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace harness {

// This process's environment, name to value.
std::map<std::string, std::string> Environment();

// The environment for the door: this process's, with no line bound
// (FOSSIL_COM1..4 gone) and no OUTBUFF, so that what the test runs under
// never leaks into the run.
std::map<std::string, std::string> DoorEnvironment();

// An execve environment block built from names and values; it owns its
// strings, so it must outlive the execve.
class EnvBlock {
  public:
    explicit EnvBlock(const std::map<std::string, std::string>& env);
    EnvBlock(const EnvBlock&) = delete;
    EnvBlock& operator=(const EnvBlock&) = delete;

    char** Data() { return pointers_.data(); }

  private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// In a forked child: goes to `directory` (unless empty; exit 126 when it
// cannot), gives SIGPIPE its default action back and runs `program` with no
// arguments in `env` (exit 127 when it cannot).
[[noreturn]] void ExecIn(const std::string& directory, const std::string& program, EnvBlock& env);

} // namespace harness
