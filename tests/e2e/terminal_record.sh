#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --record in a real terminal (tmux) is complete however the run ends (F12,
# SIGTERM, SIGHUP): each recording replays headless to the screen the terminal
# last showed. And --keys without --headless plays a recording at the pace of
# play, ending on that same screen, where the player takes over.
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

trim() { sed 's/[[:space:]]*$//' "$1"; }

# Replays a recording headless on fresh drives and compares its final screen
# with a capture of the terminal.
replays_to() {  # replays_to KEYS SCREEN WHAT
  rm -rf "$WORK/R" && mkdir -p "$WORK/R/A" "$WORK/R/B"
  "$BIN" --headless --keys "$1" --drive A="$WORK/R/A" --drive B="$WORK/R/B" \
    --screen "$WORK/headless.screen" >/dev/null || fail "$3: the replay failed"
  diff <(trim "$2") <(trim "$WORK/headless.screen") >"$WORK/diff" ||
    fail "$3: the replay ends on another screen: $(cat "$WORK/diff")"
}

# Plays to the hints question (the seed taken from the title screen's polls)
# and a little way into it, recording.
play_recorded() {  # play_recorded KEYS
  rm -rf "$WORK/A" "$WORK/B" && mkdir -p "$WORK/A" "$WORK/B"
  rm -f "$WORK/before" "$WORK/after" "$WORK/status"
  run_line "clear; $(game_line --record "$1")"
  play_to_hints
  sleep 0.3
}

start_shell
passed=0
for case in "F12 0" "TERM 143" "HUP 129"; do
  read -r end status <<<"$case"
  play_recorded "$WORK/$end.keys"
  pane >"$WORK/terminal.screen"
  if [ "$end" = F12 ]; then
    tm send-keys -t g F12
  else
    kill -"$end" "$(game_pid)"
  fi
  wait_gone
  expect_restored "$status"
  tail -n1 "$WORK/$end.keys" | grep -q "^idle " || fail "$end: the trailing idle count is missing"
  replays_to "$WORK/$end.keys" "$WORK/terminal.screen" "$end"
  passed=$((passed + 1))
done

# Keys typed while the start tune holds the game stay queued, unread; a
# recording ended by a signal then is complete without them, and replays to
# the screen the run ended on (they never acted).
play_recorded "$WORK/tune.keys"
hints_to_play Space
tm send-keys -t g L R F L
pane >"$WORK/terminal.screen"
kill -TERM "$(game_pid)"
wait_gone
expect_restored 143
replays_to "$WORK/tune.keys" "$WORK/terminal.screen" "keys queued during the start tune"
passed=$((passed + 1))

# The F12 recording played live: the same screen at the end of the script,
# then the keys are the player's again (F12 ends it).
rm -rf "$WORK/A" "$WORK/B" && mkdir -p "$WORK/A" "$WORK/B"
rm -f "$WORK/before" "$WORK/after" "$WORK/status"
run_line "clear; $(game_line --keys "$WORK/F12.keys")"
wait_for "Press Y if you want some hints"
sleep 1
pane >"$WORK/live.screen"
replays_to "$WORK/F12.keys" "$WORK/live.screen" "live playback"
tm send-keys -t g n
wait_for "BEST TEN" 5
tm send-keys -t g F12
wait_gone
expect_restored 0
passed=$((passed + 1))

echo "$passed passed, 0 failed"
