#!/bin/sh
# The release archives: for each PLATFORM=TREE, the programs that the
# build tree TREE holds, installed as `make install` installs them, laid
# out as a door archive: tovri4-VERSION-PLATFORM/ with the door, the
# installer, FILE_ID.DIZ, the README with its docs/ and contrib/, and the
# manual pages in man/ (not for Windows). A Linux platform's archive is a
# .tar.gz, Windows' a .zip; OUT/SHA256SUMS sums them all.
#
#   dist.sh OUT PLATFORM=TREE...
set -eu
out=$1
shift
src=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "${1#*=}/CMakeCache.txt")
[ -n "$version" ] || {
    echo "dist.sh: no version in ${1#*=}/CMakeCache.txt"
    exit 1
}
# The archives' dates are the last commit's, so that the same sources
# give the same archives.
stamp=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
rm -f "$out"/tovri4-* "$out/SHA256SUMS"

for pair in "$@"; do
    platform=${pair%%=*}
    tree=${pair#*=}
    case $platform in
    linux-x86_64) machine="Linux on x86-64 PCs" ;;
    linux-aarch64) machine="Linux on 64-bit ARM (Raspberry Pi)" ;;
    linux-armhf) machine="Linux on 32-bit ARM (Raspberry Pi)" ;;
    windows-x64) machine="Windows x64" ;;
    *)
        echo "dist.sh: no platform $platform"
        exit 1
        ;;
    esac
    name=tovri4-$version-$platform
    stage=$tmp/stage-$platform
    DESTDIR=$stage cmake --install "$tree" --prefix /usr/local --strip >/dev/null
    top=$stage/usr/local
    dir=$tmp/$name
    mkdir -p "$dir"
    for prog in "$top"/bin/*; do
        cp -p "$prog" "$dir/"
    done
    cp -pR "$top"/share/doc/tovri4/. "$dir/"
    # FILE_ID.DIZ, as a BBS's file section reads it: CR LF line ends.
    sed -e "s/@VERSION@/$version/" -e "s/@MACHINE@/$machine/" -e 's/$/\r/' \
        "$src/tools/FILE_ID.DIZ.in" >"$dir/FILE_ID.DIZ"
    case $platform in
    windows-*)
        (cd "$tmp" && find "$name" -exec touch -h -d "@$stamp" {} + &&
            find "$name" | LC_ALL=C sort | zip -q -X -D "$name.zip" -@)
        mv "$tmp/$name.zip" "$out/"
        ;;
    *)
        mkdir "$dir/man"
        for page in "$top"/share/man/man*/*.gz; do
            base=$(basename "$page" .gz)
            gzip -dc "$page" >"$dir/man/$base"
        done
        (cd "$tmp" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
            -cf - "$name" | gzip -9n >"$name.tar.gz")
        mv "$tmp/$name.tar.gz" "$out/"
        ;;
    esac
done
(cd "$out" && sha256sum tovri4-* >SHA256SUMS)
(cd "$out" && ls -1 "$PWD"/tovri4-* "$PWD/SHA256SUMS")
