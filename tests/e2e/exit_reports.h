// The door's exit report on the local side and the kit's release line, as
// the end-to-end tests compare them.
#pragma once

#include <string>

namespace e2e {

inline const std::string ReleaseLine = "\xFE De-initializing FOSSIL\r\n";

// The report of a halt with `code` and its reason ("" when it has none).
inline std::string HaltReport(int code, const std::string& reason) {
    return "Program terminated\r\nHalt code = " + std::to_string(code) + "\r\n" +
           (reason.empty() ? "" : reason + "\r\n");
}

// The report of a run-time error up to its address.
inline std::string RunTimeReportHead(int code) {
    return "Program terminated\r\nRun-time error occurred\r\nExitcode = " + std::to_string(code) +
           "\r\n";
}

} // namespace e2e
