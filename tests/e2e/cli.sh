#!/usr/bin/env bash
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
  fi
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
expect 2 'needs.*headless|requires' -- "$bin" --keys "$tmp/ok.keys"
# A run that ends with the script: status 0 and the screen on standard output.
expect 0 'Type A or B' -- "$bin" --headless --keys "$tmp/ok.keys" --drive A="$tmp" --drive B="$tmp"
# Without --drive, A and B are made under the user's data directory, each with
# the shipped instruction file.
XDG_DATA_HOME="$tmp/xdg" "$bin" --headless --keys "$tmp/ok.keys" >/dev/null 2>&1
for letter in A B; do
  if ! cmp -s "$tmp/xdg/glimmerdome/$letter/INSTRUC.TXT" "$(dirname "$bin")/../../data/INSTRUC.TXT"; then
    echo "FAIL: default drive $letter has no shipped INSTRUC.TXT"; fail=1
  fi
done
# An empty INSTRUC.TXT there (left by a run that could not find the shipped
# one) is replaced by the shipped file; a symbolic link is left as it is and
# nothing is written through it.
: >"$tmp/xdg/glimmerdome/A/INSTRUC.TXT"
rm "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
mkdir "$tmp/elsewhere"
: >"$tmp/elsewhere/empty"
ln -s "$tmp/elsewhere/empty" "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
XDG_DATA_HOME="$tmp/xdg" "$bin" --headless --keys "$tmp/ok.keys" >/dev/null 2>&1
if ! cmp -s "$tmp/xdg/glimmerdome/A/INSTRUC.TXT" "$(dirname "$bin")/../../data/INSTRUC.TXT"; then
  echo "FAIL: an empty INSTRUC.TXT in a default drive is not replaced"; fail=1
fi
if [ ! -L "$tmp/xdg/glimmerdome/B/INSTRUC.TXT" ] || [ -s "$tmp/elsewhere/empty" ]; then
  echo "FAIL: a linked INSTRUC.TXT in a default drive was written through or replaced"; fail=1
fi
rm "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
ln -s "$tmp/elsewhere/none" "$tmp/xdg/glimmerdome/B/INSTRUC.TXT"
XDG_DATA_HOME="$tmp/xdg" "$bin" --headless --keys "$tmp/ok.keys" >/dev/null 2>&1
if [ -e "$tmp/elsewhere/none" ]; then
  echo "FAIL: a file was created through a dangling INSTRUC.TXT link"; fail=1
fi
exit $fail
