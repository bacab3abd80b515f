#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one table of kdtool commands with the Linux kdtool and, under Wine, with the Windows
# one, each in its own temporary folder, and fails on any difference in what they print,
# their exit statuses, or the bytes of the images and files they leave (the Windows lock
# files beside images aside). Builds nothing.
# Usage: windows_test.sh LINUX_KDTOOL WINDOWS_KDTOOL_EXE   (WINE, WINEPREFIX from the caller)
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each line: one kdtool command, its arguments split on spaces, run in order in one folder.
commands=(
  "new w.edd"
  "new Игры/тест.edd"
  "add Игры/тест.edd hello.txt"
  "ls Игры/тест.edd"
  "add w.edd hello.txt prog.com"
  "add w.edd - --as 3:PIPE.DAT"
  "add w.edd hello.txt --as NOTE.TXT --text"
  "add w.edd hello.txt"
  "add w.edd hello.txt --replace"
  "ls w.edd"
  "ls w.edd --json"
  "get w.edd HELLO.TXT got.txt"
  "get w.edd PROG.COM -"
  "get w.edd NOTE.TXT note.txt --text"
  "get w.edd 3:PIPE.DAT -"
  "check w.edd"
  "ren w.edd PROG.COM RUN.COM"
  "rm w.edd NOTE.TXT"
  "rm w.edd NOPE.TXT"
  "ls w.edd --deleted"
  "map w.edd"
  "new m.edd --disks 3"
  "cp w.edd RUN.COM m.edd --to-disk 2"
  "ls m.edd --disk 2"
  "check m.edd"
  "split m.edd parts"
  "split m.edd parts --force"
  "join j.edd parts/disk1.edd parts/disk2.edd"
  "new f.fdd --floppy 80"
  "add f.fdd prog.com hello.txt"
  "ls f.fdd"
  "get f.fdd PROG.COM prog.out"
  "rm f.fdd HELLO.TXT"
  "check f.fdd"
  "unpack f.fdd out"
)

# The same host files on both sides.
printf 'hello\nworld\n' >"$work/hello.txt"
head -c 3000 /dev/urandom >"$work/prog.com"

# Runs the table with kdtool ($@) in folder $1; what each command prints goes to $1.log.
run_table() {
  local folder=$1 line status
  shift
  mkdir -p "$folder"
  cp "$work/hello.txt" "$work/prog.com" "$folder"
  mkdir "$folder/Игры"  # a Russian folder: paths go to Windows as UTF-16
  for line in "${commands[@]}"; do
    status=0
    # Standard input holds the bytes that a text mode would change: CR LF, LF, ^Z.
    # shellcheck disable=SC2086  # the line's words are the arguments
    (cd "$folder" && printf 'pi\r\nped\n\032after' | "$@" $line >"$work/out" 2>"$work/err") ||
      status=$?
    {
      echo "== kdtool $line: $status"
      cat "$work/out" "$work/err"
    } >>"$folder.log"
  done
}

run_table "$work/linux" "$linux"
# A fresh prefix is made by Wine's first start, which says so on standard error.
"$wine" "$windows" --version >/dev/null 2>&1
run_table "$work/windows" "$wine" "$windows"
diff -u --text "$work/linux.log" "$work/windows.log"
diff -r -x '.*.kdlock' "$work/linux" "$work/windows"

# The package's example .bat, run by Windows' cmd with kdtool.exe beside it, makes and lists
# the image that the Linux kdtool makes of the same folder.
example=$(dirname "$0")/../data/windows/pack-example.bat
for side in linux windows; do
  mkdir -p "$work/bat-$side/disk/u2"
  cp "$work/prog.com" "$work/bat-$side/disk/GAME.COM"
  cp "$work/hello.txt" "$work/bat-$side/disk/u2/LEVEL.DAT"
done
(cd "$work/bat-linux" && "$linux" pack game.edd disk --force && "$linux" ls game.edd) >"$work/bat-linux.log"
cp "$example" "$windows" "$work/bat-windows"
(cd "$work/bat-windows" && "$wine" cmd /c pack-example.bat) >"$work/bat-windows.log"
diff -u --text "$work/bat-linux.log" "$work/bat-windows.log"
cmp "$work/bat-linux/game.edd" "$work/bat-windows/game.edd"
echo "windows_test: ${#commands[@]} commands and the example .bat alike"
