#!/bin/sh
# The release archive of this build's machine, as tools/dist.sh (make dist)
# packs it: one tovri4-VERSION-PLATFORM.tar.gz holding, under a directory
# of that name, exactly the programs (stripped, for the right machine, the
# door without a loader), FILE_ID.DIZ (at most 10 lines of at most 45
# characters, CR LF, plain ASCII), the README with every file it links to,
# the copyright and the manual pages; SHA256SUMS sums it. For windows-x64
# it is the .zip of a Windows build tree (make windows): the .exe programs
# and no manual pages; without that build the test is skipped (exit 77).
#
#   dist_test.sh SOURCE BUILD PLATFORM VERSION DOOR_LINK
set -u
src=$1
build=$2
platform=$3
version=$4
doorlink=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

name=tovri4-$version-$platform
case $platform in
windows-*)
    if [ ! -f "$build/bin/tovri4.exe" ]; then
        echo "no Windows build in $build (make windows)"
        exit 77
    fi
    archive=$name.zip exe=.exe
    ;;
*) archive=$name.tar.gz exe= ;;
esac
if ! sh "$src/tools/dist.sh" "$tmp/dist" "$platform=$build" >"$tmp/dist.log" 2>&1; then
    cat "$tmp/dist.log"
    echo "FAIL: dist.sh"
    exit 1
fi
held=$(cd "$tmp/dist" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$held" = "SHA256SUMS
$archive" ] || fail "dist/ holds $held"
(cd "$tmp/dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

# Exactly these files, under the archive's own directory, owned by root
# (a zip keeps no owners).
manpages="man/tovri4-install.8
man/tovri4.1"
[ -z "$exe" ] || manpages=
expected="FILE_ID.DIZ
README.md
copyright
contrib/tovri4-telnet.sh
contrib/tovri4-telnet.socket
contrib/tovri4-telnet@.service
$(cd "$src" && find docs -maxdepth 1 -type f \( -name '*.md' -o -name '*.png' \))
$manpages
tovri4$exe
tovri4-install$exe"
expected=$(printf '%s\n' "$expected" | grep -v '^$' | LC_ALL=C sort)
if [ -n "$exe" ]; then
    listed=$(unzip -Z1 "$tmp/dist/$archive" | grep -v '/$' | LC_ALL=C sort)
else
    listed=$(tar -tzf "$tmp/dist/$archive" | grep -v '/$' | LC_ALL=C sort)
fi
packed=$(printf '%s\n' "$listed" | sed "s|^$name/||")
[ "$packed" = "$expected" ] || fail "the archive's files differ:
$(printf '%s\n' "$expected" >"$tmp/want"; printf '%s\n' "$packed" | diff "$tmp/want" -)"
printf '%s\n' "$listed" | grep -v "^$name/" && fail "files outside $name/"
if [ -n "$exe" ]; then
    unzip -q "$tmp/dist/$archive" -d "$tmp"
else
    tar -tvzf "$tmp/dist/$archive" | awk '$2 != "0/0" { bad = 1 } END { exit bad }' ||
        fail "files not owned by root"
    tar -xzf "$tmp/dist/$archive" -C "$tmp"
fi
dir=$tmp/$name

# The programs: for the platform's machine, stripped, the door static. The
# Windows programs are run by the tests under wine (make windows-test).
case $platform in
linux-x86_64) machine="ELF*x86-64*, stripped" ;;
linux-aarch64) machine="ELF*ARM aarch64*, stripped" ;;
linux-armhf) machine="ELF*ARM, EABI5*, stripped" ;;
windows-x64) machine="PE32+ executable (console) x86-64 (stripped*for MS Windows" ;;
*) machine="?" ;;
esac
for prog in tovri4$exe tovri4-install$exe; do
    [ -n "$exe" ] || [ -x "$dir/$prog" ] || fail "$prog is not executable"
    kind=$(file -b "$dir/$prog")
    # shellcheck disable=SC2254 # the machine's words are a pattern
    case $kind in
    $machine*) ;;
    *) fail "$prog is not a stripped $platform program: $kind" ;;
    esac
done
if [ -z "$exe" ]; then
    if [ "$doorlink" = -static-pie ] || [ "$doorlink" = -static ]; then
        readelf -l -W "$dir/tovri4" | grep -q INTERP && fail "the door asks for a loader"
    fi
    "$dir/tovri4" --version >"$tmp/version" 2>&1 || fail "the door's --version failed"
    grep -q "$version" "$tmp/version" || fail "the door's version is not $version: $(cat "$tmp/version")"
fi

# FILE_ID.DIZ: what the door is, in the bounds BBS file lists keep.
diz=$dir/FILE_ID.DIZ
lines=$(wc -l <"$diz")
if [ "$lines" -lt 1 ] || [ "$lines" -gt 10 ]; then
    fail "FILE_ID.DIZ has $lines lines"
fi
LC_ALL=C awk '{ if ($0 !~ /\r$/) print "line " NR " does not end with CR LF";
    sub(/\r$/, ""); if (length($0) > 45) print "line " NR " is " length($0) " characters";
    if ($0 ~ /[^ -~]/) print "line " NR " is not plain ASCII" }' "$diz" >"$tmp/diz"
[ -s "$tmp/diz" ] && fail "FILE_ID.DIZ: $(cat "$tmp/diz")"
head -n 1 "$diz" | grep -q "^tovri4 $version " || fail "FILE_ID.DIZ does not name tovri4 $version"

# The README's links hold in the archive; the manual pages are readable.
links=$(grep -o '](\(docs\|contrib\)/[^)#]*' "$dir/README.md" | sed 's/^](//' | sort -u)
for link in $links; do
    [ -f "$dir/$link" ] || fail "the README links to $link, which is not in the archive"
done
for page in $manpages; do
    page=${page#man/}
    head -n 1 "$dir/man/$page" | grep -q '^\.TH ' || fail "man/$page is not a manual page"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "release archive $name: every check passed"
