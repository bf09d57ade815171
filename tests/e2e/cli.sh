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
expect 2 'glimmerdome: .*--frobnicate' -- "$bin" --frobnicate
expect 2 'needs --keys' -- "$bin" --headless
expect 2 'line 2: unknown key name' -- "$bin" --headless --keys "$tmp/bad.keys"
expect 2 'cannot read key script' -- "$bin" --headless --keys "$tmp/missing.keys"
expect 2 'drive letter must be A or B' -- "$bin" --headless --keys "$tmp/ok.keys" --drive C="$tmp"
expect 2 'LETTER=DIR' -- "$bin" --headless --keys "$tmp/ok.keys" --drive A
# Without --headless a script plays live, which needs a terminal (or --window).
expect 2 'must be a terminal' -- "$bin" --keys "$tmp/ok.keys" </dev/null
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
exit $fail
