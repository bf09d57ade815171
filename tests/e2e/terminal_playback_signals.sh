#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every signal that ends the program without a fault ends a recording played
# at the pace of play in order: the scratch copies of the drives are removed,
# the terminal is given back as it was found, and the program then ends by
# that signal (sh reports 128 + its number).
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

# The scratch drives are made here (the pane's tmux server has this
# environment).
mkdir "$WORK/tmp"
export TMPDIR="$WORK/tmp"
printf 'key Space\n' >"$WORK/start.keys"

passed=0
for sig in INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU PWR STKFLT IO RTMIN RTMAX; do
  echo "SIG$sig"
  status=$((128 + $(kill -l "$sig")))
  start_game_sh --no-audio --keys "$WORK/start.keys"
  # The script has pressed Space; the player has taken over at the drive question.
  wait_for "Type A or B"
  compgen -G "$WORK/tmp/glimmerdome-drives-*/A" >/dev/null || fail "the run does not play on scratch drives"
  kill -"$sig" "$(game_pid)"
  wait_gone
  expect_restored "$status"
  [ -z "$(ls -A "$WORK/tmp")" ] || fail "SIG$sig left scratch drives behind: $(ls -A "$WORK/tmp")"
  passed=$((passed + 1))
done
echo "$passed passed, 0 failed"
