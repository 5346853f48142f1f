#!/bin/sh
# The pictures of the door's screens in the README, drawn from a real run:
# the door in a node of its own with its line on standard input and output
# (FOSSIL_COM1=stdio), a caller's keys typed ahead (W, a message of five
# coloured lines, /HE, /ES, then R, a key and Q), and the line's bytes kept.
# Each picture is the 80 by 25 screen a caller's ANSI-BBS terminal shows at
# a point of that run (tovri4_screen_ansi), drawn by ansilove.
#
#   screenshots.sh [BUILD [OUTDIR]]     (make screenshots)
set -eu
build=${1:-build}
out=${2:-docs}
door=$build/bin/tovri4
screen=$build/bin/tovri4_screen_ansi
for tool in "$door" "$screen"; do
    [ -x "$tool" ] || {
        echo "screenshots.sh: $tool is missing: build first" >&2
        exit 1
    }
done
command -v ansilove >/dev/null || {
    echo "screenshots.sh: ansilove is missing (apt-get install ansilove)" >&2
    exit 1
}
mkdir -p "$out"
case $door in /*) ;; *) door=$(pwd)/$door ;; esac

node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
mkdir "$node/door" "$node/gfiles"
# BBS name, sysop, port, speed, the caller's name and city, ANSI graphics,
# security and minutes left.
printf '%s\r\n' "Velloran Test Board" Sysop Test COM1 "38400 BAUD,N,8,1" 0 MARA VELD \
    "Localhost" 1 10 60 >"$node/door/DORINFO1.DEF"
head -c 476 /dev/zero >"$node/door/exitinfo.bbs"
printf '%s/gfiles/\r\n' "$node" >"$node/door/tovri4.cfg"
printf '7 \r\n' >"$node/door/usernum.tvr"

# Ctrl-P and a digit: a colour code.
p=$(printf '\020')
keys="W/C:${p}5*** Welcome to the board! ***\r${p}3Leave a line for the next caller:\r"
keys="$keys${p}0the auto message is one screen,\r"
keys="$keys${p}2up to 25 lines, ${p}9in colour${p}1, with word wrap.\r"
keys="$keys${p}7Type ${p}2/HE${p}7 for the commands.\r/HE\r/ES\rRxQ"
# The keys come once the door is up; the line stays open until it has
# ended (its end closes standard output, which `cat` below waits for).
(
    cd "$node/door"
    {
        sleep 1
        # shellcheck disable=SC2059 # the keys hold printf escapes
        printf "$keys"
        sleep 5
    } | FOSSIL_COM1=stdio "$door" >"$node/line" 2>/dev/null
) || {
    echo "screenshots.sh: the door did not end with 0" >&2
    exit 1
}

# Each screen as the door leaves it to wait for the caller's next key.
shot() {
    "$screen" "$2" <"$node/line" >"$node/$1.ans"
    ansilove -q -o "$out/$1.png" "$node/$1.ans" >/dev/null
    echo "$out/$1.png"
}
shot screen-menu 'RWQ\e[0;1;33;40m>\e[0;1;37;40m ? '
shot screen-editor 'Center rest of line\r\n\r\n'
shot screen-message 'Press any key to continue\e[0;1;32;40m]\e[0;1;33;40m-'
