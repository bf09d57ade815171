#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A recording watched in the terminal has its timeline: in the title bar while
# the terminal has 25 rows, on the row below the picture once it has a 26th.
# Its keys pause, change the speed, jump and take over; the game sees none of
# them until the player takes over.
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

# The start, then the demonstration watched for 100,000 passes (over 83
# minutes at 20 passes a second); only a key ends it.
printf 'key Space\ntype A\nkey Enter\nkey G\nidle 1\nkey Space\nkey Space\nkey Y\nidle 100000\n' >"$WORK/demo.keys"

status_line() { pane | sed -n 26p; }
wait_status() {
  local text=$1 i
  for ((i = 0; i < 200; i++)); do
    status_line | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "the timeline did not show '$text' (it shows '$(status_line)')"
}

start_shell
run_line "clear; $(game_line --no-audio --keys "$WORK/demo.keys")"
for ((i = 0; i < 200; i++)); do
  tm display -p -t g '#{pane_title}' | grep -qF "GLIMMERDOME ► 1x" && break
  sleep 0.05
done
title=$(tm display -p -t g '#{pane_title}')
grep -qE '^GLIMMERDOME ► 1x  [0-9]{2}:[0-9]{2} / 8[34]:[0-9]{2}$' <<<"$title" || fail "the title bar shows '$title'"

tm resize-window -t g -x 80 -y 26
wait_status "► 1x  "
# Each step: the keys (tmux's names) and what the timeline then shows. While
# paused, a jump lands and stays there.
steps=(
  "Space|║ 1x  "
  "+|║ 2x  "
  "- -|║ 1/2x  "
  "Home|║ 1/2x  00:00 / "
  "NPage|║ 1/2x  01:0"
  "Right|║ 1/2x  01:1"
  "Left Left|║ 1/2x  00:5"
)
for step in "${steps[@]}"; do
  # shellcheck disable=SC2086  # the keys are words
  tm send-keys -t g ${step%%|*}
  wait_status "${step#*|}"
done
# The game saw none of the keys: the demonstration still runs.
pane | grep -qF "SCORE" || fail "the demonstration was left"
# Tab: the player plays on from here; the timeline goes.
tm send-keys -t g Tab
for ((i = 0; i < 200; i++)); do
  [ -z "$(status_line | tr -d ' ')" ] && break
  sleep 0.05
done
[ -z "$(status_line | tr -d ' ')" ] || fail "the timeline stays after the take-over: '$(status_line)'"
tm send-keys -t g F12
wait_gone
expect_restored 0
echo "1 passed, 0 failed"
