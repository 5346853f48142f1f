/*
 * Turns one drop file on standard input into one line of text and an exit code. The first argument
 * picks the format, the others say which values are wanted, and AnswerHostDropFile takes them from
 * the bytes. A step that fails ends the run at once with its own message and code, so a bad
 * command line is refused before the input is read, and dorinfo1.def is written only after the
 * file has been accepted. The answer line comes last, when no step has failed.
 */
#include "installer/drop_file_mode.h"

#include "launcher/host_drop_files.h"

#include "host/base/dos_error.h"
#include "host/base/dos_files.h"
#include "host/base/standard_handles.h"

#include <string>

namespace {

constexpr int ModeDone = 0;
constexpr int ModeUsage = 2;
constexpr int ModeNoDropFile = 5; // as the door's "no usable drop file"
constexpr int ModeSetUpFailed = 6;

// The result of the write is dropped, so the exit code alone still tells how the run went when the
// line cannot be written.
int Say(const std::string& line, int code) {
    (void)host::WriteStandardOutput(line + "\n");
    return code;
}

// The match is exact and case-sensitive; `format` is left as it was for an unknown name.
bool FormatNamed(std::string_view name, HostDropFormat& format) {
    if (name == "door32") {
        format = HostDropFormat::Door32;
    } else if (name == "doorsys") {
        format = HostDropFormat::DoorSys;
    } else if (name == "chain") {
        format = HostDropFormat::Chain;
    } else {
        return false;
    }
    return true;
}

} // namespace

int RunDropFileMode(const std::vector<std::string_view>& args) {
    HostDropFormat format{};
    if (args.empty() || !FormatNamed(args[0], format)) {
        return Say("usage: tovri4-install --drop-file door32|doorsys|chain [user] [line] [dorinfo]",
                   ModeUsage);
    }
    bool wantUser = false, wantLine = false, wantDorInfo = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view want = args[i];
        if (want == "user") {
            wantUser = true;
        } else if (want == "line") {
            wantLine = true;
        } else if (want == "dorinfo") {
            wantDorInfo = true;
        } else if (!want.empty()) {
            // An empty argument is passed over, so a script may hand over an option it leaves
            // blank; any other unknown word stops here.
            return Say("tovri4-install --drop-file: no such question: " + std::string(want),
                       ModeUsage);
        }
    }

    std::string bytes;
    if (int err = host::ReadStandardInput(HostDropFileMaxBytes, bytes); err != host::DosOk) {
        return Say(err == host::DosAccessDenied
                       ? "is not a regular file"
                       : "cannot be read (DOS error " + std::to_string(err) + ")",
                   ModeNoDropFile);
    }
    HostDropAnswer answer;
    if (std::string why =
            AnswerHostDropFile(format, bytes, wantUser, wantLine, wantDorInfo, answer);
        !why.empty()) {
        return Say(why, ModeNoDropFile);
    }
    if (answer.dorInfoMade) {
        if (int err = host::ReplaceFile("dorinfo1.def", answer.dorInfo); err != host::DosOk) {
            return Say("cannot write dorinfo1.def in the run directory (DOS error " +
                           std::to_string(err) + ")",
                       ModeSetUpFailed);
        }
    }
    // With only `line` asked and telnet:5 found, the answer is "- telnet:5".
    std::string user = wantUser ? answer.user : "-";
    std::string binding = answer.binding;
    return Say(user + " " + (binding.empty() ? "-" : binding), ModeDone);
}
