#!/usr/bin/env bash
# The terminal is given back as it was found after SIGTERM, SIGHUP, a crash
# (SIGSEGV, SIGABRT), and across Ctrl+Z and fg, with the last screen left
# readable on the main screen.
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

start_shell
passed=0

# A signal ends the run: the restore, then the signal's own default action.
for case in "TERM 143" "HUP 129" "SEGV 139" "ABRT 134"; do
  read -r sig status <<<"$case"
  rm -f "$WORK/before" "$WORK/after" "$WORK/status"
  run_line "clear; $(game_line)"
  wait_for "Welcome to"
  sleep 0.3
  kill -"$sig" "$(game_pid)"
  wait_gone
  expect_restored "$status"
  # Left on the main screen: the last frame shown.
  wait_for "Press SPACEBAR to Continue Processing"
  passed=$((passed + 1))
done

# Ctrl+C at the drive question is Ctrl+Break: "*Break*" ends the program,
# and that screen stays on the main screen.
rm -f "$WORK/before" "$WORK/after" "$WORK/status"
run_line "clear; $(game_line)"
wait_for "Welcome to"
tm send-keys -t g Space
wait_for "Type A or B"
tm send-keys -t g C-c
wait_gone
expect_restored 1
wait_for "*Break*"
pane | grep -q "ENTER key.?" || fail "the drive question is not left on the screen"
passed=$((passed + 1))

# Ctrl+Z hands the terminal back to the shell; fg takes it again and repaints.
rm -f "$WORK/before" "$WORK/after" "$WORK/status"
run_line "clear; stty -g > $WORK/before"
run_line "$BIN --drive A=$WORK/A --drive B=$WORK/B"
wait_for "Welcome to"
tm send-keys -t g C-z
wait_for "Stopped"
pane | grep -q "Welcome to" && fail "the game's screen is still up while stopped"
run_line "stty -g > $WORK/stopped; fg"
wait_for "Welcome to"
wait_for "╚═════"
cmp -s "$WORK/before" "$WORK/stopped" || fail "stty -g differs while stopped"
tm send-keys -t g F12
wait_gone
run_line "echo \$? > $WORK/status; stty -g > $WORK/after"
expect_restored 0
passed=$((passed + 1))

echo "$passed passed, 0 failed"
