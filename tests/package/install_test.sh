#!/bin/sh
# `make install DESTDIR=...` and the Debian package, as a sysop gets them:
# exactly the programs, the manual pages and the documentation, the
# programs stripped and runnable, the door depending on no shared library,
# the manual pages clean under `man --warnings`, and every file the README
# links to installed beside it.
#
#   install_test.sh SOURCE BUILD PREFIX DOOR_LINK [DEB_ARCH]
#
# PREFIX is the build's own, so that installing changes nothing in it;
# DOOR_LINK is how the door is linked (-static-pie, -static, or other options);
# DEB_ARCH the package's architecture when the build is for another
# machine (arm64, armhf), this machine's otherwise.
set -u
src=$1
build=$2
prefix=$3
doorlink=$4
debarch=${5:-$(dpkg --print-architecture)}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$tmp/root
if ! make -s -C "$src" install BUILD="$build" PREFIX="$prefix" DESTDIR="$root" JOBS=2 \
    >"$tmp/make.log" 2>&1; then
    cat "$tmp/make.log"
    fail "make install"
fi
top=$root$prefix
docs=$top/share/doc/tovri4

# Exactly these files, and nothing outside the prefix.
expected="bin/tovri4
bin/tovri4-install
share/doc/tovri4/README.md
share/doc/tovri4/copyright
share/doc/tovri4/contrib/tovri4-telnet.sh
share/doc/tovri4/contrib/tovri4-telnet.socket
share/doc/tovri4/contrib/tovri4-telnet@.service
$(cd "$src" && find docs -maxdepth 1 -type f \( -name '*.md' -o -name '*.png' \) | sed 's|^|share/doc/tovri4/|')
share/man/man1/tovri4.1.gz
share/man/man8/tovri4-install.8.gz"
expected=$(printf '%s\n' "$expected" | sort)
installed=$(cd "$root" && find . -type f | sed "s|^\./${prefix#/}/||" | sort)
[ "$installed" = "$expected" ] ||
    fail "installed files differ:
$(printf '%s\n' "$expected" >"$tmp/want"; printf '%s\n' "$installed" | diff "$tmp/want" -)"

# The programs: stripped, runnable, the door without a loader.
for prog in tovri4 tovri4-install; do
    bin=$top/bin/$prog
    [ -x "$bin" ] || fail "$prog is not executable"
    sections=$(readelf -S -W "$bin" 2>&1)
    case $sections in
    *.symtab* | *.debug_*) fail "$prog is not stripped" ;;
    esac
    file -b "$bin" | grep -q ', stripped' || fail "file(1) does not call $prog stripped"
done
if [ "$doorlink" = -static-pie ] || [ "$doorlink" = -static ]; then
    readelf -l -W "$top/bin/tovri4" | grep -q INTERP && fail "the door asks for a loader"
    readelf -d -W "$top/bin/tovri4" | grep -q NEEDED && fail "the door needs a shared library"
fi
# The installed door starts and ends as designed in a node without drop files.
mkdir "$tmp/node"
(cd "$tmp/node" && "$top/bin/tovri4" </dev/null >"$tmp/door.out" 2>&1)
code=$?
[ "$code" -eq 5 ] || fail "the installed door ended with $code in an empty node, not 5"
grep -q 'Dorinfo?.Def not found' "$tmp/door.out" || fail "the installed door did not report the drop file"

# --help of both names the installed README.
for prog in tovri4 tovri4-install; do
    "$top/bin/$prog" --help 2>&1 | grep -qF "$prefix/share/doc/tovri4/README.md" ||
        fail "$prog --help does not name the installed README"
done
# The copyright file in Debian's machine-readable format, with a Files
# paragraph that covers everything.
head -n 1 "$docs/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in Debian's machine-readable format"
grep -qx 'Files: \*' "$docs/copyright" || fail "copyright has no paragraph for every file"
grep -q '^License: ' "$docs/copyright" || fail "copyright names no licence field"

# The manual pages: clean, and pointing at the installed README.
for page in man1/tovri4.1.gz man8/tovri4-install.8.gz; do
    file=$top/share/man/$page
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" >"$tmp/page" 2>"$tmp/warnings" ||
        fail "man cannot show $page"
    [ -s "$tmp/warnings" ] && fail "$page has warnings: $(cat "$tmp/warnings")"
    grep -q "$prefix/share/doc/tovri4" "$tmp/page" || fail "$page does not name the installed README"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$top/share/man/man1/tovri4.1.gz" 2>/dev/null |
    grep -qF 'tovri.sh ARG1 ARG2 USERNUMBER [DROPDIR [BINDING [LOG]]]' ||
    fail "the door's manual page gives the launcher without LOG"

# Every relative link of the README (docs/..., contrib/...) is installed.
links=$(grep -o '](\(docs\|contrib\)/[^)#]*' "$docs/README.md" | sed 's/^](//' | sort -u)
for link in $links; do
    [ -f "$docs/$link" ] || fail "the README links to $link, which is not installed"
done

# The sample systemd units are sound, the service's wrapper where it is
# installed.
mkdir "$tmp/units"
cp "$docs/contrib/tovri4-telnet.socket" "$tmp/units/"
sed "s|^ExecStart=[^ ]*|ExecStart=$docs/contrib/tovri4-telnet.sh|" \
    "$docs/contrib/tovri4-telnet@.service" >"$tmp/units/tovri4-telnet@.service"
if ! (cd "$tmp/units" && systemd-analyze verify --man=no ./tovri4-telnet.socket \
    ./tovri4-telnet@.service) >"$tmp/verify" 2>&1 || [ -s "$tmp/verify" ]; then
    fail "the sample units: $(cat "$tmp/verify")"
fi

# The Debian package holds the same files under /usr, depends on no more
# than the installer's shared libraries, and suggests socat.
if (cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1); then
    deb=$(ls "$tmp"/pkg/tovri4_*.deb)
    packed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | sort)
    [ "$packed" = "$expected" ] || fail "the package's files differ:
$(printf '%s\n' "$packed" | diff "$tmp/want" -)"
    depends=$(dpkg-deb -f "$deb" Depends)
    if [ "$doorlink" = -static-pie ] || [ "$doorlink" = -static ]; then
        needed=$(readelf -d -W "$top/bin/tovri4-install" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
        # The library of this machine's own architecture: a cross compiler
        # or a foreign architecture brings other packages of the same name.
        multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
        for lib in $needed; do
            pkg=$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | head -n 1 | cut -d: -f1)
            case " $depends," in
            *" $pkg "* | *" $pkg,"*) [ -n "$pkg" ] || fail "no package of $multiarch holds $lib" ;;
            *) fail "the package does not depend on $pkg for the installer's $lib: $depends" ;;
            esac
        done
    fi
    [ "$(dpkg-deb -f "$deb" Suggests)" = socat ] || fail "the package does not suggest socat"
    arch=$(dpkg-deb -f "$deb" Architecture)
    [ "$arch" = "$debarch" ] || fail "the package is for $arch, not $debarch"
    dpkg-deb -x "$deb" "$tmp/deb"
    file -b "$tmp/deb/usr/bin/tovri4" | grep -q ', stripped' || fail "the packed door is not stripped"
else
    cat "$tmp/cpack.log"
    fail "cpack"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "install and package: every check passed"
