#include "installer/launcher.h"

#include "installer/install_answers.h"
#include "installer/shell_quote.h"

#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/dos_paths.h"

#include <cstdlib>

namespace {

// The script runs from the host's directory, not the installer's, so a
// relative mapping is made absolute here.
std::string Absolute(std::string path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::string cwd;
    if (host::GetCurDir(cwd) != host::DosOk) {
        return path;
    }
    if (path == "." || path.empty()) {
        return cwd;
    }
    if (path.rfind("./", 0) == 0) {
        path.erase(0, 2);
    }
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

} // namespace

std::string LauncherName() {
    return FullPath(Answers.MainBbsDrive, Answers.MainBbsDir) + "\\tovri.sh";
}

LauncherPaths CurrentLauncherPaths() {
    LauncherPaths paths;
    paths.ProgramDir = Absolute(host::HostPath(FullPath(Answers.ProgramDrive, Answers.ProgramDir)));
    paths.GfilesDrive = Answers.MainBbsDrive;
    std::string var = std::string("DOS_DRIVE_") + Answers.MainBbsDrive;
    const char* mapped = std::getenv(var.c_str());
    paths.GfilesDriveMapped = mapped != nullptr && *mapped != '\0';
    if (paths.GfilesDriveMapped) {
        paths.GfilesDriveDir = Absolute(mapped);
    }
    return paths;
}

namespace {

constexpr const char* Usage = R"sh(#!/bin/sh
# tovri.sh: runs the tovri4 door for one caller, as TOVRI.BAT does, for a
# host on this system. Written by tovri4-install.
#
#   tovri.sh ARG1 ARG2 USERNUMBER [DROPDIR [BINDING]]
#
# DROPDIR holds the host's DORINFO<n>.DEF, whatever its node character and
# case (default: the current directory); BINDING, when given, binds the
# door's line as FOSSIL_COM1 (for example tcp:127.0.0.1:2323). Each call
# runs in a directory of its own under run/ in the program directory, with
# its own dorinfo1.def, exitinfo.bbs, tovri4.cfg and usernum.tvr, so that
# callers on several nodes never share a file; it goes when the door ends.
)sh";

// Everything after the installation's own paths.
constexpr const char* Steps = R"sh(
# Hosts may start us with no PATH at all.
PATH=${PATH:+$PATH:}/usr/local/bin:/usr/bin:/bin

user=$3
drop=${4:-.}
binding=$5

run=
door=
ran=
hostexit=
caught=
woke=

# A hang-up or a stop reaches the door at once. The door runs with INT and
# QUIT ignored (as a shell starts a command in the background), so those go
# on as TERM, which the door takes as a lost carrier, as it does HUP.
forward() {
    caught=$1
    woke=1
    if [ -n "$door" ]; then
        kill -s "$1" "$door" 2>/dev/null
    fi
}
trap 'forward HUP' HUP
trap 'forward TERM' TERM INT QUIT

# The clean-up runs to its end whatever signal comes: the commands it
# starts inherit the signals ignored.
finish() {
    trap '' HUP TERM INT QUIT
    if [ -n "$run" ]; then
        # The host's EXITINFO.BBS goes back to it, replaced whole, after a
        # door that ended by itself (and so converted it back).
        if [ -n "$ran" ] && [ -n "$hostexit" ] && [ "$1" -lt 128 ] &&
            [ -f "$run/exitinfo.bbs" ]; then
            cp -- "$run/exitinfo.bbs" "$hostexit.tovri$$" &&
                mv -f -- "$hostexit.tovri$$" "$hostexit" ||
                rm -f -- "$hostexit.tovri$$"
        fi
        rm -rf -- "$run"
    fi
    exit "$1"
}

fail() {
    echo "tovri.sh: $2" >&2
    finish "$1"
}

# The first descriptor from 9 down to 3 that nothing holds, in $fd.
free_fd() {
    for fd in 9 8 7 6 5 4 3; do
        { true <&"$fd"; } 2>/dev/null || return 0
    done
    fd=
    return 1
}

# The first of the names that is a regular file, in $found.
first_file() {
    found=
    for name in "$@"; do
        if [ -f "$name" ]; then
            found=$name
            return 0
        fi
    done
    return 1
}

[ -d "$program" ] || fail 6 "no program directory $program"
[ -d "$drop" ] || fail 6 "no drop-file directory $drop"

# A shell gives a command it starts in the background /dev/null as input:
# the door gets ours through a spare descriptor.
input=
if { true <&0; } 2>/dev/null; then
    free_fd || fail 6 "no free descriptor for the door's input"
    input=$fd
    eval "command exec $input<&0"
fi

# The run directory. Each call holds the lock of its own for as long as it
# and its door live; under the lock of run/ itself, which covers making a
# run directory and taking its lock, the leftovers of calls that are gone
# (killed) are removed first.
runs=$program/run
mkdir -p -- "$runs" 2>/dev/null
[ -d "$runs" ] || fail 6 "cannot make $runs"
all=
if command -v flock >/dev/null 2>&1 && free_fd &&
    eval "command exec $fd>>\"\$runs/.lock\"" 2>/dev/null; then
    all=$fd
    if flock -w 10 "$all"; then
        for old in "$runs"/*; do
            if [ -d "$old" ] && [ ! -e "$old/.keep" ] &&
                flock -n "$old/.lock" true 2>/dev/null; then
                rm -rf -- "$old"
            fi
        done
    fi
fi
n=0
run=$runs/$$
until mkdir -- "$run" 2>/dev/null; do
    if [ -n "$caught" ] || [ ! -e "$run" ] || [ "$n" -ge 100 ]; then
        run=
        fail 6 "cannot make a run directory in $runs"
    fi
    n=$((n + 1))
    run=$runs/$$.$n
done
if [ -n "$all" ]; then
    if ! free_fd || ! eval "command exec $fd>>\"\$run/.lock\"" 2>/dev/null ||
        ! flock -n "$fd"; then
        # Unlocked, it must not look like a leftover to the next call.
        : >"$run/.keep"
    fi
    eval "exec $all>&-"
fi

# This call's files, fresh: nothing of an earlier call reaches it.
printf '%s\r\n' "$user" >"$run/usernum.tvr"
dorinfo=
for name in "$drop"/[Dd][Oo][Rr][Ii][Nn][Ff][Oo]?.[Dd][Ee][Ff]; do
    if [ -f "$name" ] && { [ -z "$dorinfo" ] || [ "$name" -nt "$dorinfo" ]; }; then
        dorinfo=$name
    fi
done
if [ -n "$dorinfo" ]; then
    cp -- "$dorinfo" "$run/dorinfo1.def"
fi
if first_file "$drop"/[Ee][Xx][Ii][Tt][Ii][Nn][Ff][Oo].[Bb][Bb][Ss]; then
    hostexit=$found
    cp -- "$found" "$run/exitinfo.bbs"
elif first_file "$program"/[Ee][Xx][Ii][Tt][Ii][Nn][Ff][Oo].[Bb][Bb][Ss]; then
    cp -- "$found" "$run/exitinfo.bbs"
fi
if first_file "$program"/[Tt][Oo][Vv][Rr][Ii]4.[Cc][Ff][Gg]; then
    # A gfiles directory named relative to the program directory still is.
    gfiles=
    IFS= read -r gfiles <"$found"
    gfiles=${gfiles%%"$(printf '\r')"*}
    case $gfiles in
    [A-Za-z]:* | /* | \\*) cp -- "$found" "$run/tovri4.cfg" ;;
    *) printf '%s/%s\r\n' "$program" "$gfiles" >"$run/tovri4.cfg" ;;
    esac
fi

if [ -n "$binding" ]; then
    FOSSIL_COM1=$binding
    export FOSSIL_COM1
fi
if [ -x "$program/tovri4" ]; then
    tovri4=$program/tovri4
else
    tovri4=tovri4
fi

[ -z "$caught" ] || finish 1
ran=1
if [ -n "$input" ]; then
    eval "(trap '' INT QUIT; cd \"\$run\" && exec \"\$tovri4\") <&$input $input<&- &"
    door=$!
    eval "exec $input<&-"
else
    (trap '' INT QUIT; cd "$run" && exec "$tovri4") &
    door=$!
fi
[ -z "$caught" ] || kill -s "$caught" "$door" 2>/dev/null

# The door's own exit code. A wait that a signal broke off is waited again;
# a second wait on a door already seen gives 127, and the first code stands.
status=127
while :; do
    woke=
    wait "$door"
    code=$?
    if [ "$code" -eq 127 ] && [ "$status" -ne 127 ]; then
        break
    fi
    status=$code
    if [ -z "$woke" ] || [ "$code" -le 128 ]; then
        break
    fi
done
door=
finish "$status"
)sh";

} // namespace

std::string LauncherText(const LauncherPaths& paths) {
    std::string drive = std::string("DOS_DRIVE_") + paths.GfilesDrive;
    std::string s = Usage;
    s += "program=" + ShellQuote(paths.ProgramDir) + "\n";
    s += "\n# tovri4.cfg names the gfiles directory on drive ";
    s += paths.GfilesDrive;
    s += ", mapped as at installation.\n";
    if (paths.GfilesDriveMapped) {
        s += drive + "=" + ShellQuote(paths.GfilesDriveDir) + "\n";
        s += "export " + drive + "\n";
    } else {
        s += "unset " + drive + "\n";
    }
    s += Steps;
    return s;
}
