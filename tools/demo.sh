#!/bin/sh
# Lays out a demo node under BUILD/demo and runs the door there, in local
# mode, at this terminal: a program directory with the drop files, the
# configuration and the user number, and a gfiles directory with a sample
# auto message and sysop log.
set -eu
build=${1:-build}
top=$(pwd)
case $build in
/*) ;;
*) build="$top/$build" ;;
esac
demo="$build/demo"
fixtures="$top/tests/fixtures/demo"
rm -rf "$demo"
mkdir -p "$demo/door" "$demo/bbs/gfiles"
cp "$fixtures/dorinfo1.def" "$fixtures/exitinfo.bbs" "$demo/door/"
cp "$fixtures/auto.msg" "$fixtures/sysop.log" "$demo/bbs/gfiles/"
printf '%s/bbs/gfiles/\r\n' "$demo" > "$demo/door/tovri4.cfg"
printf '1 \r\n' > "$demo/door/usernum.tvr"
cd "$demo/door"
status=0
"$build/bin/tovri4" || status=$?
echo
echo "The door ended with exit code $status. The demo node is in $demo."
