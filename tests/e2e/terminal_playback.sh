#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A recording played at the pace of play never changes the player's tables:
# the run plays on scratch copies of the drives, also after the player takes
# over, and the copies are gone when it ends. Here the recording starts a game
# against a table of negative scores, the player takes over, runs out of fuel
# and places a name: the table shows it, the player's own file is untouched.
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

table="$(dirname "$0")/../scripts/end_of_game_tally.A/HISCORE.DAT"
cp "$table" "$WORK/A/HISCORE.DAT"
mkdir "$WORK/tmp"
printf 'key Space\ntype a\nkey Enter\nkey G\nidle 1\nkey Space\nkey Space\nkey n\n' >"$WORK/start.keys"

start_shell
run_line "export TMPDIR=$WORK/tmp; clear; $(game_line --no-audio --keys "$WORK/start.keys")"
wait_for "SCORE" 20
# The script has ended: the player steps left and right until the fuel is
# gone (soon, so that few pods stand to be tallied off the score of 0; the
# keys alternate, as the same key again at once counts as a held key).
for ((i = 0; i < 400; i++)); do
  screen=$(pane)
  grep -qF "Please type your name" <<<"$screen" && break
  if grep -qF "press any key" <<<"$screen"; then
    tm send-keys -t g Space
  else
    tm send-keys -t g L R L R L R L R L R L R L R L
  fi
  sleep 0.05
done
wait_for "Please type your name" 10
# The name may begin with steps still queued when the prompt came.
tm send-keys -t g -l PLAYER
tm send-keys -t g Enter
wait_for "BEST TEN" 10
wait_for "PLAYER" 10
pane | grep -qE '^ +1  - - -[0-9-]+  - - - [LR]*PLAYER' || fail "the player's placement is not first"
compgen -G "$WORK/tmp/glimmerdome-drives-*/A/HISCORE.DAT" >/dev/null || fail "the run does not play on scratch drives in TMPDIR"
tm send-keys -t g F12
wait_gone
expect_restored 0
cmp -s "$table" "$WORK/A/HISCORE.DAT" || fail "the player's best ten was changed by the run"
[ "$(ls -A "$WORK/A")" = HISCORE.DAT ] || fail "files were added to the player's drive: $(ls -A "$WORK/A")"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "scratch drives left behind: $(ls -A "$WORK/tmp")"
echo "1 passed, 0 failed"
