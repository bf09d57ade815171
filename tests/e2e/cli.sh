#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line: help, version, and a clear one-line error with status 2
# for every bad option or bad key script.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
expect() {  # expect STATUS PATTERN -- command...
  local want=$1 pattern=$2; shift 3
  local out status
  out=$("$@" 2>&1 </dev/null); status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: $* -> status $status, expected $want: $out"; fail=1
  elif ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $* -> output does not match '$pattern': $out"; fail=1
  elif [ "$want" = 2 ] && [ "$(wc -l <<<"$out")" != 1 ]; then
    echo "FAIL: $* -> error is not one line: $out"; fail=1
  elif [ "$want" = 2 ] && LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' <<<"$out"; then
    echo "FAIL: $* -> error holds control bytes: $(cat -v <<<"$out")"; fail=1
  fi
}
# Starts the game in a terminal (a pty) with the default drives under the given
# data directory, and ends it with SIGTERM once it is up: the drives are set up
# before the welcome screen.
start_in_terminal() {
  XDG_DATA_HOME=$1 timeout -s TERM 3 script -qec "$bin --no-audio" /dev/null \
    </dev/null >/dev/null 2>&1
}
printf 'key Space\nkey Foo\n' > "$tmp/bad.keys"
printf 'key Space\n' > "$tmp/ok.keys"
expect 0 'glimmerdome [0-9]' -- "$bin" --version
expect 0 '--headless' -- "$bin" --help
# --help also says how to play and where the data files are.
for pattern in 'Left or F9 steps left' 'Right or F10 steps right' 'Up or F7 fires' \
               'F1 switches the sound' 'F4 pauses' 'glimmerdome/A' 'HISCORE.DAT' 'INSTRUC.TXT'; do
  expect 0 "$pattern" -- "$bin" --help
done
expect 2 'glimmerdome: .*--frobnicate' -- "$bin" --frobnicate
expect 2 'needs --keys' -- "$bin" --headless
expect 2 'line 2: unknown key name' -- "$bin" --headless --keys "$tmp/bad.keys"
expect 2 'cannot read key script' -- "$bin" --headless --keys "$tmp/missing.keys"
expect 2 'drive letter must be A or B' -- "$bin" --headless --keys "$tmp/ok.keys" --drive C="$tmp"
expect 2 'LETTER=DIR' -- "$bin" --headless --keys "$tmp/ok.keys" --drive A
expect 2 "--drive B=$tmp/missing: no such directory" -- "$bin" --headless --keys "$tmp/ok.keys" --drive A="$tmp" --drive B="$tmp/missing"
expect 2 "--drive A=$tmp/ok.keys: no such directory" -- "$bin" --headless --keys "$tmp/ok.keys" --drive A="$tmp/ok.keys"
# Without --headless a script plays live, which needs a terminal (or --window).
expect 2 'must be a terminal' -- "$bin" --keys "$tmp/ok.keys" </dev/null
for volume in nan NaN inf -inf; do
  expect 2 'volume' -- "$bin" --headless --keys "$tmp/ok.keys" --volume "$volume"
done

# Key scripts come from a regular file or a pipe, read within bounds; control
# bytes in a message are shown escaped.
printf 'key \033[2J\033]0;x\007\n' > "$tmp/esc.keys"
expect 2 "line 1: unknown key name '\\\\x1b\\[2J" -- "$bin" --headless --keys "$tmp/esc.keys"
expect 2 'not a regular file or a pipe' -- timeout 10 "$bin" --headless --keys /dev/zero
expect 2 'not a regular file or a pipe' -- "$bin" --headless --keys "$tmp"
truncate -s 2G "$tmp/huge.keys"
expect 2 'larger than 1073741824 bytes' -- timeout 10 "$bin" --headless --keys "$tmp/huge.keys"
head -c 100000 /dev/zero > "$tmp/long.keys"
expect 2 'line 1: longer than 8192 bytes' -- "$bin" --headless --keys "$tmp/long.keys"
expect 2 'line 1: longer than 8192 bytes' -- timeout 10 "$bin" --headless --keys <(cat /dev/zero)
expect 0 'Type A or B' -- "$bin" --headless --keys <(printf 'key Space\n')
# A whole file is checked before anything runs; a pipe as it is played.
printf 'key Space\nscreen %s\nkey Foo\n' "$tmp/early.screen" > "$tmp/late.keys"
expect 2 'line 3: unknown key name' -- "$bin" --headless --keys "$tmp/late.keys"
[ -e "$tmp/early.screen" ] && { echo "FAIL: a script with a bad line ran"; fail=1; }
expect 2 'line 3: unknown key name' -- "$bin" --headless --keys <(cat "$tmp/late.keys")
[ -e "$tmp/early.screen" ] || { echo "FAIL: a piped script did not run up to its bad line"; fail=1; }

# A bad line read from a pipe while a script plays live ends the run the same
# way: the script named, status 2 (the terminal here is a pty).
mkfifo "$tmp/live.keys"
(printf 'key Space\nkey Foo\n' > "$tmp/live.keys" &)
out=$(timeout 20 script -qec "$bin --no-audio --drive A=$tmp --drive B=$tmp --keys $tmp/live.keys" /dev/null \
  </dev/null 2>&1); status=$?
if [ "$status" != 2 ] || ! grep -qF "$tmp/live.keys: line 2: unknown key name" <<<"$out"; then
  echo "FAIL: a bad line in a live script -> status $status: $(cat -v <<<"$out" | tail -3)"; fail=1
fi

# Every output is checked before the run; an existing one keeps its contents
# unless the run gets to write it.
printf 'kept\n' > "$tmp/kept.txt"
for option in --screen --attributes --screenshot --sound-log; do
  kept=--screen
  [ "$option" = --screen ] && kept=--attributes
  expect 2 "cannot write $tmp/no/such" -- "$bin" --headless --keys "$tmp/ok.keys" \
    "$kept" "$tmp/kept.txt" "$option" "$tmp/no/such/dir"
done
expect 2 "cannot write $tmp:" -- "$bin" --headless --keys "$tmp/ok.keys" --screen "$tmp"
expect 2 'line 3' -- "$bin" --headless --keys <(cat "$tmp/late.keys") --screen "$tmp/kept.txt" \
  --attributes "$tmp/new.attr"
[ "$(cat "$tmp/kept.txt")" = kept ] || { echo "FAIL: an output was cut short by a run that failed"; fail=1; }
[ -e "$tmp/new.attr" ] && { echo "FAIL: a run that failed left an empty output behind"; fail=1; }
# A run that ends with the script: status 0 and the screen on standard output.
expect 0 'Type A or B' -- "$bin" --headless --keys "$tmp/ok.keys" --drive A="$tmp" --drive B="$tmp"
# Without --drive, a headless run plays on fresh temporary drives holding the
# shipped instruction file, never on the player's own, and removes them at the
# end, whether it ends well or not. A letter not given is such a drive too.
mkdir -p "$tmp/xdg/glimmerdome/A" "$tmp/xdg/glimmerdome/B" "$tmp/tmpdir" "$tmp/own-A" "$tmp/own-B"
printf 'not the instructions\r\n' > "$tmp/xdg/glimmerdome/A/INSTRUC.TXT"
printf 'not the instructions\r\n' > "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
cp "$(dirname "$bin")/../../data/INSTRUC.TXT" "$tmp/own-A/"
cp "$(dirname "$bin")/../../data/INSTRUC.TXT" "$tmp/own-B/"
printf 'key Space\ntype B\nkey Enter\nkey G\nidle 1\nkey Y\n' > "$tmp/hints.keys"
"$bin" --headless --keys "$tmp/hints.keys" --drive A="$tmp/own-A" --drive B="$tmp/own-B" \
  > "$tmp/hints.expected" 2>&1
for drives in "" "--drive A=$tmp/own-A" "--drive B=$tmp/own-B"; do
  # shellcheck disable=SC2086
  if ! XDG_DATA_HOME="$tmp/xdg" TMPDIR="$tmp/tmpdir" \
      "$bin" --headless --keys "$tmp/hints.keys" $drives > "$tmp/hints.out" 2>&1 ||
     ! cmp -s "$tmp/hints.out" "$tmp/hints.expected"; then
    echo "FAIL: headless run with '$drives' does not show the shipped instructions"; fail=1
  fi
done
XDG_DATA_HOME="$tmp/xdg" TMPDIR="$tmp/tmpdir" "$bin" --headless --keys <(cat "$tmp/late.keys") \
  >/dev/null 2>&1
if [ -n "$(ls -A "$tmp/tmpdir")" ]; then
  echo "FAIL: temporary drives left behind: $(ls -A "$tmp/tmpdir")"; fail=1
fi
if [ "$(ls -A "$tmp/xdg/glimmerdome/A" "$tmp/xdg/glimmerdome/B" | grep -c .)" != 4 ]; then
  echo "FAIL: a headless run touched the player's own drives"; fail=1
fi
# An empty INSTRUC.TXT there (left by a run that could not find the shipped
# one) is replaced by the shipped file; a symbolic link is left as it is and
# nothing is written through it.
: >"$tmp/xdg/glimmerdome/A/INSTRUC.TXT"
rm "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
mkdir "$tmp/elsewhere"
: >"$tmp/elsewhere/empty"
ln -s "$tmp/elsewhere/empty" "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
start_in_terminal "$tmp/xdg"
if ! cmp -s "$tmp/xdg/glimmerdome/A/INSTRUC.TXT" "$(dirname "$bin")/../../data/INSTRUC.TXT"; then
  echo "FAIL: an empty INSTRUC.TXT in a default drive is not replaced"; fail=1
fi
if [ ! -L "$tmp/xdg/glimmerdome/B/INSTRUC.TXT" ] || [ -s "$tmp/elsewhere/empty" ]; then
  echo "FAIL: a linked INSTRUC.TXT in a default drive was written through or replaced"; fail=1
fi
rm "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
ln -s "$tmp/elsewhere/none" "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
start_in_terminal "$tmp/xdg"
if [ -e "$tmp/elsewhere/none" ]; then
  echo "FAIL: a file was created through a dangling INSTRUC.TXT link"; fail=1
fi
exit $fail
