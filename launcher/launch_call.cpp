#include "launcher/launch_call.h"

#include "launcher/call_files.h"
#include "launcher/launch_log.h"
#include "launcher/launch_state.h"
#include "launcher/run_directory.h"

#include "host/base/program_file.h"
#include "host/line/line_binding.h"

#include <cstdlib>
#include <string>

using namespace host::launch;

namespace {

constexpr int UsageCode = 2;

constexpr std::string_view Usage =
    "usage: tovri4 --drop PATH [--user NUMBER] [--binding BINDING] [--log NAME] "
    "[--program-dir DIR] [--check] [--as NAME]";

[[noreturn]] void UsageEnd(const std::string& why) {
    SayError("tovri4 --drop: " + why);
    SayError(Usage);
    std::exit(UsageCode);
}

void ReadFlags(const std::vector<std::string_view>& args) {
    std::string path;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view flag = args[i];
        if (flag == "--check") {
            Launch.checking = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            UsageEnd(std::string(flag) + " needs a value");
        }
        std::string value(args[++i]);
        if (flag == "--drop") {
            path = value;
        } else if (flag == "--user") {
            Launch.user = value;
        } else if (flag == "--binding") {
            Launch.binding = value;
        } else if (flag == "--log") {
            Launch.log = value;
        } else if (flag == "--program-dir") {
            Launch.program = value;
        } else if (flag == "--as") {
            if (!value.empty()) {
                Launch.name = value;
            }
        } else {
            UsageEnd("no such flag: " + std::string(flag));
        }
    }
    Launch.drop = path.empty() ? "." : path;
    if (Launch.program.empty()) {
        std::string self = host::ProgramFile();
        std::size_t slash = LastSeparator(self);
        Launch.program = slash == std::string::npos ? "." : self.substr(0, slash);
    }
    Launch.runs = Launch.program + "/run";
}

// The line of COM1 to COM4 (port 0 to 3) as the door will find it bound.
std::string Bound(std::uint8_t port) {
    if (port == 0 && !Launch.binding.empty()) {
        return Launch.binding;
    }
    return host::LineBinding(port);
}

// The handles the bindings name (fd:N, telnet:N, handle:N): the run
// directory's lock is never on one of them in the door.
std::vector<long> HandlesNamed() {
    std::vector<long> named;
    for (std::uint8_t port = 0; port < host::LinePortCount; ++port) {
        if (int n = host::BindingDescriptor(Bound(port)); n >= 0) {
            named.push_back(n);
        }
    }
    return named;
}

// Whether the door's console, standard output on any line but stdio, goes
// nowhere.
bool ConsoleDiscarded() {
    if (!StandardOutputDiscarded()) {
        return false;
    }
    for (std::uint8_t port = 0; port < host::LinePortCount; ++port) {
        if (host::ParseBinding(Bound(port)).kind == host::BindingKind::Stdio) {
            return false;
        }
    }
    return true;
}

// The door: the program directory's, else the one on PATH, else this
// program itself.
std::string DoorProgram() {
    std::string own = Launch.program + "/tovri4" + ProgramSuffix;
    if (LookAt(own, true).file && MayRun(own)) {
        return own;
    }
    if (std::string onPath = ProgramOnPath(std::string("tovri4") + ProgramSuffix);
        !onPath.empty()) {
        return onPath;
    }
    return host::ProgramFile();
}

} // namespace

bool LauncherModeAsked(const std::vector<std::string_view>& args) {
    return args.size() > 1 && args[1] == "--drop";
}

void RunLauncherMode(const std::vector<std::string_view>& args) {
    OpenClosedStandardHandles();
    ReadFlags(args);
    // Nothing the call makes (run/, the door's auto.msg and sysop.log) is
    // writable by group or others, whatever mask a careless host gave.
    KeepNewFilesFromOthers();
    TakeStopSignals();

    if (PathFacts p = LookAt(Launch.program, true); !p.directory) {
        Fail(6, "no program directory " + Launch.program);
    }
    // The file system's root is no program directory: its run/ is the system's.
    if (IsFileSystemRoot(Launch.program)) {
        Fail(6, "the program directory " + Launch.program +
                    " is the root of the file system: run tovri4-install again and name a "
                    "directory of its own");
    }
    OpenCallLog();
    if (PathFacts d = LookAt(Launch.drop, true); d.file) {
        Launch.dropFile = Launch.drop;
        std::size_t slash = LastSeparator(Launch.drop);
        Launch.drop = slash == std::string::npos ? "." : Launch.drop.substr(0, slash);
        if (!DropFileNamed(Launch.dropFile.substr(slash + 1))) {
            Fail(6, "the drop file " + Launch.dropFile +
                        " is none the door reads: DORINFO<n>.DEF, DOOR32.SYS, DOOR.SYS or "
                        "CHAIN.TXT");
        }
    } else if (!d.directory) {
        Fail(6, "no drop-file directory " + Launch.drop);
    }

    CheckRuns();
    SweepAndMake();
    LayOutRun();

    // The door's lines name the directories the sysop keeps its files in,
    // not the run directory, which is gone by the time anyone reads them.
    DoorStart door;
    door.environment = {{"TOVRI4_DROPDIR", DirectoryNamed(Launch.drop)},
                        {"TOVRI4_PROGRAM_DIR", Launch.program}};
    if (!Launch.binding.empty()) {
        door.environment.emplace_back("FOSSIL_COM1", Launch.binding);
    }
    // A console that goes nowhere (a host's socket way may give the door
    // the null device) goes to the log, the exit report with it; under
    // stdio standard output is the caller's line, and stays.
    if (!Launch.log.empty() && !Launch.checking && ConsoleDiscarded()) {
        StandardOutputToError();
    }
    door.program = DoorProgram();
    door.directory = Launch.run;
    door.errors = 2;
    GoOn();
    if (Launch.checking) {
        SayOut(Launch.name + " --check: a call's run directory, laid out from " +
               DirectoryNamed(Launch.drop) + " and " + Launch.program);
        door.args = {"--check"};
        long check = StartDoor(door);
        Finish(check < 0 ? 6 : WaitForDoor(check));
    }
    door.lock = Launch.locking ? &Launch.runLock : nullptr;
    door.handlesNamed = HandlesNamed();
    // With a log the door's standard error reaches it through a relay, so
    // that a log that cannot take the whole call (a full disk, a file-size
    // limit) ends no call: once a write there fails the rest is dropped,
    // and the call goes on without its log.
    Handle relay = NoHandle;
    Handle relayEnd = NoHandle;
    if (!Launch.log.empty() && MakeRelay(relay, relayEnd)) {
        door.errors = relayEnd;
    }
    Launch.ran = true;
    long started = StartDoor(door);
    CloseHandle(relayEnd);
    if (relay != NoHandle) {
        RelayToTheEnd(relay);
    }
    if (started < 0) {
        Launch.ran = false;
        Fail(6, "cannot start the door " + door.program);
    }
    Finish(WaitForDoor(started));
}
