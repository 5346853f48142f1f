#!/bin/sh
# Unpacks libtelnet's source as Debian ships it (its source package) into
# DIR, for builds where no libtelnet package fits the target (Windows).
# apt fetches it and checks each file against the signed archive's index,
# as it does every package; nothing else is downloaded. Where the machine
# names no Debian source archive, an entry for the same archives as its
# package entries is added (as root; otherwise the command is printed).
#
#   tools/libtelnet_source.sh DIR
set -eu

dir=$1
if [ -f "$dir/libtelnet.c" ] && [ -f "$dir/libtelnet.h" ]; then
    exit 0
fi

added=/etc/apt/sources.list.d/tovri4-deb-src.sources
has_sources() {
    apt-get source --print-uris libtelnet >/dev/null 2>&1
}

if ! has_sources; then
    if [ "$(id -u)" != 0 ]; then
        echo "No Debian source archive is configured. Run as root:"
        echo "  sudo make windows"
        echo "or add a deb-src entry for Debian 12 and run: sudo apt-get update"
        exit 1
    fi
    # The machine's own package entries, turned into source entries: the
    # same archives, suites and keys.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$added"
    elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        added=/etc/apt/sources.list.d/tovri4-deb-src.list
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$added"
    else
        {
            echo "Types: deb-src"
            echo "URIs: http://deb.debian.org/debian"
            echo "Suites: bookworm"
            echo "Components: main"
            echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
        } >"$added"
    fi
    echo "Added the Debian source archive: $added"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    has_sources
fi

# Fetched and unpacked in a directory of its own beside DIR, then moved.
work="$dir.fetch"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source -qq libtelnet >/dev/null)
src=$(find "$work" -mindepth 2 -maxdepth 2 -name libtelnet.c -print | head -n 1)
if [ -z "$src" ]; then
    echo "libtelnet's source package holds no libtelnet.c" >&2
    exit 1
fi
rm -rf "$dir"
mv "$(dirname "$src")" "$dir"
rm -rf "$work"
