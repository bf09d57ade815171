#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two copies of the game place a score in one best ten: the first loads the
# table, the second loads it, places its score and ends, then the first
# places its own. Each placement is made against the table on the drive at
# that moment, so both stay. Headless runs on one drive; the first one's keys
# come through a pipe, so it waits at the name prompt while the second plays.
set -u
bin=$1
tmp=$(mktemp -d)
first=
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  [ -n "${KEEP:-}" ] && cp -r "$tmp" "$KEEP"; rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$tmp/A" "$tmp/B" "$tmp/screens"
cp "$(dirname "$0")/../scripts/end_of_game_tally.A/HISCORE.DAT" "$tmp/A/"
# To the name prompt of a score of -70, which takes place 1 of this table:
# the tally script without its name.
sed '/^type NEWCOMER/,$d' "$(dirname "$0")/../scripts/end_of_game_tally.keys" >"$tmp/to_name.keys"
run() { "$bin" --headless --drive A="$tmp/A" --drive B="$tmp/B" "$@"; }

mkfifo "$tmp/first.keys"
run --keys "$tmp/first.keys" --screens "$tmp/screens" >"$tmp/first.screen" 2>"$tmp/first.err" &
first=$!
exec 3<>"$tmp/first.keys"
{ cat "$tmp/to_name.keys"; printf 'screen at_name\n'; } >&3
for ((i = 0; i < 600; i++)); do [ -s "$tmp/screens/at_name" ] && break; sleep 0.1; done
grep -q "Please type your name" "$tmp/screens/at_name" || fail "the first run did not reach the name prompt"

{ cat "$tmp/to_name.keys"; printf 'type SECOND\nkey Enter\n'; } >"$tmp/second.keys"
run --keys "$tmp/second.keys" >"$tmp/second.screen" || fail "the second run failed"
grep -q -- "- - - SECOND" "$tmp/second.screen" || fail "the second run did not place its score"

printf 'type FIRST\nkey Enter\n' >&3
exec 3>&-
wait "$first" || fail "the first run failed: $(cat "$tmp/first.err")"
first=

# A tie goes below the score it ties: the later placement is second.
"$bin" --scores --drive A="$tmp/A" >"$tmp/table" || fail "--scores failed"
expected="  1  -70  SECOND
  2  -70  FIRST
  3  -100  ANNA"
[ "$(sed -n 2,4p "$tmp/table")" = "$expected" ] || fail "the table lost a placement: $(cat "$tmp/table")"
grep -q -- "- - - FIRST" "$tmp/first.screen" && grep -q -- "- - - SECOND" "$tmp/first.screen" ||
  fail "the first run's table does not show both: $(cat "$tmp/first.screen")"
echo "1 passed, 0 failed"
