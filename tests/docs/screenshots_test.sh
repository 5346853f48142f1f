#!/bin/sh
# `make screenshots` still draws the README's pictures from a real run:
# every screen they show comes in it, each drawn as 80 by 25 cells of 8 by
# 16 pixels, and the README shows each of them.
#
#   screenshots_test.sh SOURCE BUILD
set -u
src=$1
build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sh "$src/tools/screenshots.sh" "$build" "$out" >/dev/null || exit 1
status=0
for name in screen-menu screen-editor screen-message; do
    kind=$(file -b "$out/$name.png")
    case $kind in
    "PNG image data, 640 x 400,"*) ;;
    *)
        echo "FAIL: $name.png is $kind"
        status=1
        ;;
    esac
    grep -q "(docs/$name.png)" "$src/README.md" || {
        echo "FAIL: the README does not show docs/$name.png"
        status=1
    }
done
exit "$status"
