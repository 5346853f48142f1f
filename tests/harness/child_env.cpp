/*
 * Builds the environment for a program under test and replaces a forked child with that program:
 * the map of names and values becomes an EnvBlock, which ExecIn hands to execve.
 */
#include "tests/harness/child_env.h"

#include <csignal>
#include <unistd.h>

extern char** environ;

namespace harness {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        if (auto eq = kv.find('='); eq != std::string::npos) {
            env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
    }
    return env;
}

std::map<std::string, std::string> DoorEnvironment() {
    std::map<std::string, std::string> env = Environment();
    // Only these exact names go; another FOSSIL_ variable is passed on.
    for (const char* v : {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4", "OUTBUFF"}) {
        env.erase(v);
    }
    return env;
}

EnvBlock::EnvBlock(const std::map<std::string, std::string>& env) {
    for (const auto& [k, v] : env) {
        strings_.push_back(k + "=" + v);
    }
    // Pointers are taken after the last string is in, as growing the vector could move the
    // strings.
    for (auto& s : strings_) {
        pointers_.push_back(s.data());
    }
    pointers_.push_back(nullptr);
}

void ExecIn(const std::string& directory, const std::string& program, EnvBlock& env) {
    // The directory changes first, so a relative program path is looked up from there.
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        _exit(126);
    }
    signal(SIGPIPE, SIG_DFL);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, env.Data());
    _exit(127);
}

} // namespace harness
