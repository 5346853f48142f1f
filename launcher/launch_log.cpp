/*
 * Checks the log's name, then what lies at its path, and last opens it and points standard error
 * at it. Each refusal goes through Fail, which does not return, so a check may rely on those
 * before it. An empty log name leaves standard error as it was.
 */
#include "launcher/launch_log.h"

#include "launcher/call_files.h"
#include "launcher/launch_state.h"

#include "host/base/program_file.h"
#include "host/codec/letter_case.h"

#include <string_view>

using namespace host::launch;

namespace {

constexpr std::string_view DoorsOwn[] = {"run",         "tovri4",   "tovri4.exe", "tovri4.cfg",
                                         "usernum.tvr", "auto.msg", "sysop.log"};
constexpr std::string_view LaunchersOwn[] = {"tovri4-install", "tovri4-install.exe", "tovri.sh",
                                             "tovri.bat"};

bool Among(std::string_view name, const auto& names) {
    for (std::string_view n : names) {
        if (SameIgnoringCase(name, n)) {
            return true;
        }
    }
    return false;
}

// exitinfo.bbs, and the names a give-back makes beside it.
bool ExitInfoName(std::string_view name) {
    // Compares the first 12 characters alone, so exitinfo.bbs.old is caught along with
    // exitinfo.bbs; the length test keeps a shorter name from matching.
    return name.size() >= 12 && SameIgnoringCase(name.substr(0, 12), "exitinfo.bbs");
}

} // namespace

void OpenCallLog() {
    const std::string& log = Launch.log;
    if (log.empty()) {
        return;
    }
    // Both separators are refused on any platform; "." and ".." hold neither and need a test of
    // their own.
    if (log.find('/') != std::string::npos || log.find('\\') != std::string::npos || log == "." ||
        log == "..") {
        Fail(6, "the log " + log + " is not a file name in " + Launch.program);
    }
    if (Among(log, DoorsOwn) || ExitInfoName(log)) {
        Fail(6, "the log " + log + " would be one of the door's own files");
    }
    if (Among(log, LaunchersOwn) || DropFileNamed(log)) {
        Fail(6, "the log " + log + " would be one of the files the launcher and the installer use");
    }
    std::string file = Launch.program + "/" + log;
    PathFacts facts = LookAt(file, false);
    if (facts.link) {
        Fail(6, "the log " + file + " is a symbolic link: it must be a file of its own");
    } else if (facts.present && !facts.file) {
        Fail(6, "the log " + file + " is not a file");
    }
    for (const std::string& used :
         {host::ProgramFile(), ProgramOnPath("tovri4-install"), ProgramOnPath("tovri4"),
          Launch.program + "/tovri4", Launch.program + "/tovri4-install"}) {
        // An empty path names no file to compare with and is skipped.
        if (!used.empty() && SameFile(file, used)) {
            Fail(6, "the log " + file + " is " + used + ", which the launcher uses");
        }
    }
    if (!facts.present) {
        MakeNewEmptyFile(file);
    }
    Handle h = host::launch::OpenLog(file);
    // With --check the && stops before StandardErrorTo, so the open alone is tried.
    if (h == NoHandle || (!Launch.checking && !StandardErrorTo(h))) {
        CloseHandle(h);
        Fail(6, "cannot open the log " + file);
    }
    CloseHandle(h);
}
