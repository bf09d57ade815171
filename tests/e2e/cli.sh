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
expect 2 '--font: xyz not in \{vga,ega,cga,unifont\}' -- "$bin" --headless --keys "$tmp/ok.keys" --font xyz
expect 2 '--aspect: 5:4 not in' -- "$bin" --headless --keys "$tmp/ok.keys" --aspect 5:4
expect 0 'A fires, Start pauses' -- "$bin" --help
for volume in nan NaN inf -inf; do
  expect 2 'volume' -- "$bin" --headless --keys "$tmp/ok.keys" --volume "$volume"
done

# --scores prints the best ten of the player's drives as text and starts no
# session: names as glyphs (no control bytes), drives never created; no table
# yet, or one that cannot be read, is said with status 1.
scripts="$(dirname "$0")/../scripts"
mkdir -p "$tmp/scores/glimmerdome/A" "$tmp/noscores" "$tmp/dirtable/HISCORE.DAT"
cp "$scripts/end_of_game_tally.A/HISCORE.DAT" "$tmp/scores/glimmerdome/A/"
while IFS='|' read -r want pattern env drives; do
  # shellcheck disable=SC2086
  expect "$want" "$pattern" -- env XDG_DATA_HOME="$env" "$bin" --scores $drives
done <<CASES
0|^ 10  -1000  JONAS$|$tmp/scores|
0|^  1  -100  ANNA$|$tmp/scores|
0|^  7   250  TAB.BELL|$tmp/noscores|--drive A=$scripts/best_ten_foreign.A --drive B=$tmp/noscores
1|no best ten yet \(no HISCORE.DAT on drive A or B: $tmp/noscores/glimmerdome\)|$tmp/noscores|
1|cannot read $tmp/dirtable/HISCORE.DAT: not a regular file|$tmp/noscores|--drive A=$tmp/dirtable
CASES
if [ -n "$(ls -A "$tmp/noscores")" ] || [ "$(ls -A "$tmp/scores/glimmerdome")" != A ]; then
  echo "FAIL: --scores made drives or files"; fail=1
fi
if "$bin" --scores --drive A="$scripts/best_ten_foreign.A" | LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]'; then
  echo "FAIL: --scores sent control bytes"; fail=1
fi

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
mkdir "$tmp/shots"
printf 'key Space\nscreen early.screen\nkey Foo\n' > "$tmp/late.keys"
expect 2 'line 3: unknown key name' -- "$bin" --headless --keys "$tmp/late.keys" --screens "$tmp/shots"
[ -e "$tmp/shots/early.screen" ] && { echo "FAIL: a script with a bad line ran"; fail=1; }
expect 2 'line 3: unknown key name' -- "$bin" --headless --keys <(cat "$tmp/late.keys") --screens "$tmp/shots"
[ -e "$tmp/shots/early.screen" ] || { echo "FAIL: a piped script did not run up to its bad line"; fail=1; }

# A script's screen step writes only in a headless run given --screens DIR: a
# new file of a plain name in that folder, never over a file and never through
# a link. Anything else is refused with status 2, nothing written: a bad name
# before the run, a file in the way when the step is reached, and a screen
# step without --screens (or played live) before the first key.
mkdir "$tmp/steps" "$tmp/outside"
ln -s "$tmp/outside/target" "$tmp/steps/link"
printf 'kept\n' > "$tmp/steps/taken"
plain="line 2: 'screen' takes a plain file name"
while IFS='|' read -r name where pattern; do
  printf 'key Space\nscreen %s\nkey Space\n' "$name" > "$tmp/step.keys"
  expect 2 "$pattern" -- "$bin" --headless --keys "$tmp/step.keys" ${where:+--screens "$where"}
done <<CASES
../x|$tmp/steps|$plain
/tmp/x|$tmp/steps|$plain
.bashrc|$tmp/steps|$plain
a/b|$tmp/steps|$plain
link|$tmp/steps|line 2: cannot write screen link in .*: File exists
taken|$tmp/steps|line 2: cannot write screen taken in .*: File exists
new||line 2: 'screen' writes a file, which only a headless run given a folder
new|$tmp/missing|--screens .*missing: No such file or directory
CASES
if [ -e "$tmp/x" ] || [ -e "$tmp/outside/target" ] || [ "$(cat "$tmp/steps/taken")" != kept ] ||
   [ -e "$tmp/steps/new" ]; then
  echo "FAIL: a refused screen step wrote a file: $(ls -R "$tmp/steps" "$tmp/outside")"; fail=1
fi
printf 'key Space\nscreen new\n' > "$tmp/step.keys"
expect 0 'Type A or B' -- "$bin" --headless --keys "$tmp/step.keys" --screens "$tmp/steps"
grep -q 'Type A or B' "$tmp/steps/new" || { echo "FAIL: --screens did not get the screen step"; fail=1; }
expect 2 '--screens: --headless is required|--screens requires --headless' -- "$bin" --keys "$tmp/step.keys" --screens "$tmp/steps"
# --record never writes over the script being played: by its name, through a
# symbolic link or a hard link, it is refused before anything is written.
printf 'key Space\ntype B\n' > "$tmp/played.keys"
cp "$tmp/played.keys" "$tmp/played.orig"
ln -s "$tmp/played.keys" "$tmp/played.sym"
ln "$tmp/played.keys" "$tmp/played.hard"
for record in "$tmp/played.keys" "$tmp/played.sym" "$tmp/played.hard" "$tmp/../$(basename "$tmp")/played.keys"; do
  expect 2 'is the key script being played' -- "$bin" --headless --keys "$tmp/played.keys" --record "$record"
  expect 2 'is the key script being played' -- "$bin" --headless --keys "$tmp/played.sym" --record "$record"
done
cmp -s "$tmp/played.keys" "$tmp/played.orig" || { echo "FAIL: --record wrote over the script it played"; fail=1; }
# Played at the pace of play, in a terminal or a window, such a script is
# refused before the terminal or window is taken.
out=$(timeout 20 script -qec "$bin --no-audio --drive A=$tmp --drive B=$tmp --keys $tmp/step.keys" /dev/null \
  </dev/null 2>&1); status=$?
if [ "$status" != 2 ] || ! grep -qF "line 2: 'screen' writes a file" <<<"$out" || grep -q $'\x1b' <<<"$out"; then
  echo "FAIL: a live script with a screen step -> status $status: $(cat -v <<<"$out" | tail -3)"; fail=1
fi
if "$bin" --help | grep -q -- --window; then
  expect 2 "line 2: 'screen' writes a file" -- env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --window --no-audio \
    --drive A="$tmp" --drive B="$tmp" --keys "$tmp/step.keys"
fi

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
  --attributes "$tmp/new.attr" --screens "$tmp/outside"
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
