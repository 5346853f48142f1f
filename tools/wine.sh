#!/bin/sh
# Runs a command with wine set up for the Windows build's tests: the wine
# prefix PREFIX (made on first use), no debug output, no downloads of
# wine's own add-ons.
#
#   tools/wine.sh PREFIX COMMAND [ARG...]          (wine PROGRAM.exe, say)
#   tools/wine.sh PREFIX session COMMAND [ARG...]  (ctest, say)
#
# A session keeps one wineserver and wine's own services up for the whole
# command, started outside its output: otherwise every program would start
# them afresh and they would hold the command's pipes open until the
# server's idle time ran out.
set -eu

WINEPREFIX=$1
shift
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi

if [ "${1-}" = session ]; then
    shift
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
    status=0
    "$@" || status=$?
    wineserver -k || true
    exit "$status"
fi
exec "$@"
