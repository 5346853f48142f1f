#!/bin/sh
# Has the kernel start another machine's programs through qemu-user
# (binfmt_misc), for each NAME given (qemu-aarch64, qemu-arm), where that
# is not so yet: the tests start the ARM door from their own programs and
# from this machine's /bin/sh. Debian's qemu-user-static describes each
# kind of program in /usr/lib/binfmt.d/NAME.conf; its interpreter is opened
# when registered (flag F), so it serves in every mount namespace, and is
# linked statically, so a preload meant for the ARM program (the tests'
# libfaketime) never reaches it.
#
#   binfmt.sh NAME...
set -eu
dir=/proc/sys/fs/binfmt_misc

asroot() {
    if [ "$(id -u)" = 0 ]; then
        return 0
    fi
    echo "binfmt_misc must start $1 for the tests. Run as root:"
    echo "  $2"
    exit 1
}

if [ ! -e "$dir/register" ]; then
    asroot "qemu" "mount -t binfmt_misc binfmt_misc $dir"
    mount -t binfmt_misc binfmt_misc "$dir"
fi
if [ "$(cat "$dir/status")" != enabled ]; then
    asroot "qemu" "echo 1 >$dir/status"
    echo 1 >"$dir/status"
fi
for name in "$@"; do
    conf=/usr/lib/binfmt.d/$name.conf
    if [ -e "$dir/$name" ]; then
        if [ "$(head -n 1 "$dir/$name")" != enabled ]; then
            asroot "$name" "echo 1 >$dir/$name"
            echo 1 >"$dir/$name"
        fi
        continue
    fi
    [ -f "$conf" ] || {
        echo "$conf is missing: install qemu-user-static"
        exit 1
    }
    asroot "$name" "cat $conf >$dir/register"
    echo "Registering $name with binfmt_misc"
    cat "$conf" >"$dir/register"
done
