#include "launcher/call_files.h"

#include "launcher/host_drop_files.h"
#include "launcher/launch_state.h"

#include "host/base/dos_dirs.h"
#include "host/base/launched_files.h"
#include "host/line/line_binding.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace host::launch;

namespace {

// The newest written bytes are the call's; of files the host wrote
// together with them, up to this long before.
constexpr std::int64_t TogetherSeconds = 10;

std::string In(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

bool Newer(const PathFacts& a, const PathFacts& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.modifiedNanos > b.modifiedNanos;
}

// The newest of the paths that is a regular file: of the case variants of
// one file (DOOR32.SYS beside door32.sys), or of several nodes'
// DORINFO<n>.DEF, the one written last. "" for none.
std::string NewestOf(const std::vector<std::string>& paths) {
    std::string found;
    PathFacts foundFacts;
    for (const std::string& path : paths) {
        PathFacts facts = LookAt(path, true);
        if (facts.file && (found.empty() || Newer(facts, foundFacts))) {
            found = path;
            foundFacts = facts;
        }
    }
    return found;
}

// A directory's names, read once for all the files the call takes from it.
struct Listing {
    std::string dir;
    std::vector<std::string> names; // in name order
};

Listing ListOf(const std::string& dir) {
    Listing listing{dir, {}};
    DirectoryNames(dir, listing.names);
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

// The newest of the listing's files whose name matches `pattern`.
std::string NewestIn(const Listing& listing, std::string_view pattern) {
    std::vector<std::string> paths;
    for (const std::string& name : listing.names) {
        if (host::MaskMatches(pattern, name)) {
            paths.push_back(In(listing.dir, name));
        }
    }
    return NewestOf(paths);
}

// The run directory's file `name` where the launcher takes it from: the
// newest of its case variants in the first of its directories that has
// one, and which directory that is.
std::pair<std::string, host::LaunchDir> NewestOfRunFile(std::string_view name, const Listing& drop,
                                                        const Listing& program) {
    for (host::LaunchDir from : host::LaunchOrigins(name)) {
        if (std::string found = NewestIn(from == host::LaunchDir::Drop ? drop : program, name);
            !found.empty()) {
            return {found, from};
        }
    }
    return {"", host::LaunchDir::Program};
}

struct DropKinds {
    std::string dorinfo, door32, doorsys, chain;
};

constexpr std::string_view DorInfoName = "DORINFO?.DEF";
constexpr std::string_view Door32Name = "DOOR32.SYS";
constexpr std::string_view DoorSysName = "DOOR.SYS";
constexpr std::string_view ChainName = "CHAIN.TXT";

// The call's drop files: of each kind the newest. Of all of them the newest
// is the call's, with those the host wrote together with it; an older one
// is an earlier call's left behind (a host writes only the kind each door
// asks for), and is not read. A drop file named alone is the call's.
DropKinds CallDropFiles(const Listing& drop) {
    DropKinds kinds;
    if (!Launch.dropFile.empty()) {
        std::string name = Launch.dropFile.substr(LastSeparator(Launch.dropFile) + 1);
        std::string* kind = host::MaskMatches(DorInfoName, name)   ? &kinds.dorinfo
                            : host::MaskMatches(Door32Name, name)  ? &kinds.door32
                            : host::MaskMatches(DoorSysName, name) ? &kinds.doorsys
                            : host::MaskMatches(ChainName, name)   ? &kinds.chain
                                                                   : nullptr;
        if (LookAt(Launch.dropFile, true).file) {
            *kind = Launch.dropFile;
        }
        return kinds;
    }
    kinds.dorinfo = NewestIn(drop, DorInfoName);
    kinds.door32 = NewestIn(drop, Door32Name);
    kinds.doorsys = NewestIn(drop, DoorSysName);
    kinds.chain = NewestIn(drop, ChainName);
    std::string newest = NewestOf({kinds.dorinfo, kinds.door32, kinds.doorsys, kinds.chain});
    if (newest.empty()) {
        return kinds;
    }
    std::int64_t last = LookAt(newest, true).modified;
    for (std::string* kind : {&kinds.dorinfo, &kinds.door32, &kinds.doorsys, &kinds.chain}) {
        if (!kind->empty() && last - LookAt(*kind, true).modified > TogetherSeconds) {
            kind->clear();
        }
    }
    return kinds;
}

// The run directory's `name`: a copy of the file `from`, or the line with
// CR LF. One that cannot be written ends the call; what was written of it
// goes with the run directory.
void CopyIn(const std::string& name, const std::string& from) {
    GoOn();
    std::string bytes;
    if (ReadFileStart(from, SIZE_MAX, bytes) != 0 ||
        !WriteWholeFile(In(Launch.run, name), bytes, false)) {
        Fail(6, "cannot copy " + from + " to " + In(Launch.run, name));
    }
}

void WriteIn(const std::string& name, std::string_view bytes) {
    GoOn();
    if (!WriteWholeFile(In(Launch.run, name), bytes, false)) {
        Fail(6, "cannot write " + In(Launch.run, name));
    }
}

void LineIn(const std::string& name, const std::string& line) {
    WriteIn(name, line + "\r\n");
}

// What the host's drop file gives that the call lacks: the user number
// (none given, or -), the caller's line (no binding given, DOOR32.SYS
// alone) and, with no DORINFO<n>.DEF, a dorinfo1.def in the run directory:
// the first of the call's DOOR32.SYS, DOOR.SYS and CHAIN.TXT.
void TakeHostDropFile(const DropKinds& kinds) {
    bool wantUser = Launch.user.empty() || Launch.user == "-";
    if (wantUser) {
        Launch.user.clear();
    }
    bool wantLine = Launch.binding.empty() && host::LineBinding(0).empty();
    bool wantDorInfo = kinds.dorinfo.empty();
    std::string hostDrop;
    HostDropFormat format{};
    if (!kinds.door32.empty()) {
        hostDrop = kinds.door32;
        format = HostDropFormat::Door32;
    } else if (!kinds.doorsys.empty()) {
        hostDrop = kinds.doorsys;
        format = HostDropFormat::DoorSys;
    } else if (!kinds.chain.empty()) {
        hostDrop = kinds.chain;
        format = HostDropFormat::Chain;
    } else {
        return;
    }
    // Of CHAIN.TXT only the user number is taken, of DOOR.SYS no line
    // (though a line given makes a local caller's dorinfo1.def COM1's).
    bool asked = wantUser || wantDorInfo;
    switch (format) {
    case HostDropFormat::Chain: asked = wantUser; break;
    case HostDropFormat::DoorSys: break;
    case HostDropFormat::Door32: asked = asked || wantLine; break;
    }
    if (!asked) {
        return;
    }
    GoOn();
    if (!MayRead(hostDrop)) {
        Fail(5, hostDrop + ": cannot be read");
    }
    std::string bytes;
    if (int err = ReadFileStart(hostDrop, HostDropFileMaxBytes, bytes); err != 0) {
        Fail(5, hostDrop + ": " +
                    (err == 5 ? "is not a regular file"
                              : "cannot be read (DOS error " + std::to_string(err) + ")"));
    }
    HostDropAnswer answer;
    if (std::string why =
            AnswerHostDropFile(format, bytes, wantUser, wantLine, wantDorInfo, answer);
        !why.empty()) {
        Fail(5, hostDrop + ": " + why);
    }
    if (answer.dorInfoMade) {
        WriteIn("dorinfo1.def", answer.dorInfo);
    }
    if (wantUser) {
        Launch.user = answer.user;
    }
    if (wantLine && !answer.binding.empty()) {
        Launch.binding = answer.binding;
    }
}

// Whether tovri4.cfg's gfiles directory is named absolutely: a drive
// letter, or a path from the root.
bool Absolute(std::string_view dir) {
    bool drive = dir.size() >= 2 &&
                 ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) &&
                 dir[1] == ':';
    return drive || dir.starts_with('/') || dir.starts_with('\\');
}

} // namespace

bool DropFileNamed(const std::string& name) {
    return host::MaskMatches(DorInfoName, name) || host::MaskMatches(Door32Name, name) ||
           host::MaskMatches(DoorSysName, name) || host::MaskMatches(ChainName, name);
}

void LayOutRun() {
    const Listing drop = ListOf(Launch.drop);
    const Listing program = ListOf(Launch.program);
    DropKinds kinds = CallDropFiles(drop);
    if (!kinds.dorinfo.empty()) {
        CopyIn("dorinfo1.def", kinds.dorinfo);
    }
    TakeHostDropFile(kinds);
    LineIn("usernum.tvr", Launch.user);
    if (auto [exitInfo, from] = NewestOfRunFile("exitinfo.bbs", drop, program); !exitInfo.empty()) {
        // The host's goes back to it.
        if (from == host::LaunchDir::Drop) {
            Launch.hostExit = exitInfo;
        }
        CopyIn("exitinfo.bbs", exitInfo);
    }
    if (std::string cfg = NewestOfRunFile("tovri4.cfg", drop, program).first; !cfg.empty()) {
        // A gfiles directory named relative to the program directory still is.
        std::string bytes;
        if (ReadFileStart(cfg, HostDropFileMaxBytes, bytes) != 0) {
            Fail(6, "cannot read " + cfg);
        }
        std::string_view gfiles = bytes;
        gfiles = gfiles.substr(0, gfiles.find('\n'));
        gfiles = gfiles.substr(0, gfiles.find('\r'));
        if (Absolute(gfiles)) {
            CopyIn("tovri4.cfg", cfg);
        } else {
            LineIn("tovri4.cfg", In(Launch.program, std::string(gfiles)));
        }
    }
}
