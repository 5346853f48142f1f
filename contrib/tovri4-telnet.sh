#!/bin/sh
# tovri4-telnet.sh: one test call of the tovri4 door over telnet, without a
# BBS. A server that accepts the connection and hands it over as
# descriptor 3 runs it for each caller: socat (EXEC with fdin=3,fdout=3)
# or systemd (a socket unit with Accept=yes).
#
#   tovri4-telnet.sh LAUNCHER [USERNUMBER]
#
# LAUNCHER is the tovri.sh that tovri4-install wrote. Standing in for the
# host, this writes a DORINFO1.DEF for a test caller on COM1 with ANSI
# colour into a directory of its own, runs the launcher with the line
# bound to telnet:3 (the binding holds a colon, which socat's address
# syntax cannot carry) and ends with the door's exit code. The caller's
# name, city and board are TOVRI4_CALLER, TOVRI4_CITY and TOVRI4_BBS;
# FOSSIL_CHARSET passes on to the door.
#
# The door's local copy goes to standard output, unless that is a
# terminal (socat started from a shell): then nowhere. Standard error
# stays, for the door's start-up problems.
set -u

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: tovri4-telnet.sh LAUNCHER [USERNUMBER]" >&2
    exit 2
fi
launcher=$1
user=${2:-1}
if [ ! -x "$launcher" ]; then
    echo "tovri4-telnet.sh: $launcher is not the launcher tovri4-install wrote" >&2
    exit 2
fi
if ! { true <&3; } 2>/dev/null; then
    echo "tovri4-telnet.sh: descriptor 3 is not open: no caller's connection" >&2
    exit 2
fi

drop=$(mktemp -d "${TMPDIR:-/tmp}/tovri4-telnet.XXXXXX") || exit 2
launched=
gone() {
    rm -rf -- "$drop"
}
# A stop reaches the call at once, as a hang-up would.
# shellcheck disable=SC2317 # reached through the traps
pass() {
    if [ -n "$launched" ]; then
        kill -s "$1" "$launched" 2>/dev/null
    else
        gone
        exit 1
    fi
}
trap 'pass HUP' HUP
trap 'pass TERM' TERM INT QUIT

first=${TOVRI4_CALLER:-Test Caller}
last=
case $first in
*" "*)
    last=${first#* }
    first=${first%% *}
    ;;
esac
# BBS name, sysop's first and last name, port, speed, not used, the
# caller's first and last name, city, graphics (1: ANSI), security,
# minutes left.
printf '%s\r\n' "${TOVRI4_BBS:-Test Bbs}" Sysop Test COM1 "38400 BAUD,N,8,1" 0 \
    "$first" "$last" "${TOVRI4_CITY:-Localhost}" 1 10 60 >"$drop/DORINFO1.DEF" || {
    gone
    exit 2
}

if [ -t 1 ]; then
    exec >/dev/null
fi
"$launcher" 1 2 "$user" "$drop" telnet:3 </dev/null &
launched=$!
# A wait that a signal broke off is waited again.
status=
while :; do
    wait "$launched"
    code=$?
    if [ "$code" -eq 127 ] && [ -n "$status" ]; then
        break
    fi
    status=$code
    kill -0 "$launched" 2>/dev/null || break
done
gone
exit "$status"
