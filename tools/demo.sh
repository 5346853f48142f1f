#!/bin/sh
# Lays out a demo node under BUILD/demo and runs the door there, in local
# mode, at this terminal.
set -eu
build=${1:-build}
top=$(pwd)
demo="$top/$build/demo"
rm -rf "$demo"
mkdir -p "$demo/door" "$demo/bbs/gfiles"
cp "$top/tests/fixtures/demo/dorinfo1.def" "$demo/door/"
cp "$top/tests/fixtures/demo/exitinfo.bbs" "$demo/door/"
cp "$top/tests/fixtures/demo/auto.msg" "$demo/bbs/gfiles/"
cp "$top/tests/fixtures/demo/sysop.log" "$demo/bbs/gfiles/"
printf '%s/bbs/gfiles/\r\n' "$demo" > "$demo/door/tovri4.cfg"
printf '1 \r\n' > "$demo/door/usernum.tvr"
cd "$demo/door"
status=0
"$top/$build/bin/tovri4" || status=$?
echo
echo "The door ended with exit code $status. The demo node is in $demo."
