#include "host/base/exit_chain.h"

#include "host/base/process.h"

#include <cstddef>
#include <string>

namespace host {

ExitProcedure ExitProc = nullptr;

namespace {

int exitCode = 0;
bool errorSet = false;
ErrorLocation errorAt;
bool inChain = false;
std::string errorDetail;

// The host's releases, in the order of detail::Release.
void (*releases[3])() = {nullptr, nullptr, nullptr};

// Thrown by Halt inside an exit procedure: ends that procedure only.
struct ChainGoesOn {};

[[noreturn]] void Terminate() {
    if (inChain) {
        throw ChainGoesOn{};
    }
    inChain = true;
    while (ExitProc != nullptr) {
        ExitProcedure proc = ExitProc;
        ExitProc = nullptr;
        try {
            proc();
        } catch (const ChainGoesOn&) {
        }
    }
    // The host's own release must not end the process half way either.
    try {
        FinishHost();
    } catch (const ChainGoesOn&) {
    }
    if (errorSet) {
        // The platform's own report, for a run-time error no one reported.
        std::string line = "Runtime error " + std::to_string(exitCode) + " at " +
                           std::to_string(errorAt.Segment) + ":" + std::to_string(errorAt.Offset);
        if (!errorDetail.empty()) {
            line += ": " + errorDetail;
        }
        line += "\n";
        detail::WriteToStandardError(line);
    }
    detail::EndProcess(exitCode);
}

} // namespace

int ExitCode() {
    return exitCode;
}
bool ErrorAddrSet() {
    return errorSet;
}
ErrorLocation ErrorAddr() {
    return errorAt;
}
void ClearErrorAddr() {
    errorSet = false;
}
bool Terminating() {
    return inChain;
}

void FinishHost() {
    for (auto release : releases) {
        if (release != nullptr) {
            release();
        }
    }
}

namespace detail {
void SetRelease(Release which, void (*release)()) {
    releases[static_cast<std::size_t>(which)] = release;
}
} // namespace detail

void Halt(int code) {
    exitCode = code;
    errorSet = false;
    Terminate();
}

void RunError(int dosError, RunOp op, std::string_view detail, std::source_location where) {
    exitCode = dosError;
    errorSet = true;
    errorAt.Segment = static_cast<std::uint16_t>(op);
    errorAt.Offset = static_cast<std::uint16_t>(where.line());
    errorDetail.assign(detail);
    Terminate();
}

} // namespace host
