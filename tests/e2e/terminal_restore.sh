#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The terminal is given back as it was found (its modes, the main screen, the
# cursor shown, autowrap on) after every signal that ends the program, with
# the last screen left readable on the main screen; the signals the program
# ignores leave it playing; Ctrl+Z stops the whole job, also when a shell that
# does not exec the program started it, and fg repaints. The program runs
# under sh, which leaves the terminal as the program left it, so only the
# program's own restore can pass; a SIGKILL, which nothing can catch, shows
# that the checks do fail.
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

passed=0

# The signal, then the exit status sh reports (128 + its number), or
# "ignored" (the game plays on), or "unrestored" (the checks must fail).
cases=(
  "TERM 143" "HUP 129" "QUIT 131" "SEGV 139" "ABRT 134" "BUS 135" "FPE 136" "ILL 132"
  "XCPU 152" "USR1 138" "USR2 140" "ALRM 142" "TRAP 133" "SYS 159" "VTALRM 154"
  "PROF 155" "STKFLT 144" "PWR 158" "IO 157" "RTMIN 162" "RTMAX 192"
  "XFSZ ignored" "PIPE ignored"
  "KILL unrestored"
)
for case in "${cases[@]}"; do
  read -r sig status <<<"$case"
  echo "SIG$sig"
  start_game_sh
  wait_for "Welcome to"
  sleep 0.3
  kill -"$sig" "$(game_pid)"
  case $status in
    ignored)
      sleep 0.3
      [ -n "$(game_pid)" ] || fail "SIG$sig ended the program"
      tm send-keys -t g F12
      wait_gone
      expect_restored 0
      ;;
    unrestored)
      wait_gone
      problems=$(unrestored)
      grep -q "stty -g differs" <<<"$problems" || fail "SIG$sig: the modes check did not see raw mode"
      grep -q "are 100, not 011" <<<"$problems" || fail "SIG$sig: the screen check did not see the game's modes"
      ;;
    *)
      wait_gone
      expect_restored "$status"
      ;;
  esac
  # Left on the main screen: the last frame shown.
  [ "$status" = unrestored ] || wait_for "Press SPACEBAR to Continue Processing"
  passed=$((passed + 1))
done

# Ctrl+C at the drive question is Ctrl+Break: "*Break*" ends the program,
# and that screen stays on the main screen.
echo "Ctrl+C"
start_game_sh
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
# Run by the shell itself, then by a shell of its own that does not exec it:
# all of that job stops, and the shell it was started from takes over.
start_shell
for launch in direct "via bash -c"; do
  echo "Ctrl+Z, $launch"
  rm -f "$WORK/before" "$WORK/after" "$WORK/status" "$WORK/stopped"
  run_line "clear; stty -g > $WORK/before"
  if [ "$launch" = direct ]; then
    run_line "$BIN --drive A=$WORK/A --drive B=$WORK/B"
  else
    run_line "bash -c '$BIN --drive A=$WORK/A --drive B=$WORK/B; echo \"ended \$?\"'"
  fi
  wait_for "Welcome to"
  tm send-keys -t g C-z
  wait_for "Stopped" 5
  pane | grep -q "Welcome to" && fail "the game's screen is still up while stopped"
  [ "$(pane_modes)" = 011 ] || fail "alternate screen/cursor/autowrap are $(pane_modes) while stopped"
  run_line "stty -g > $WORK/stopped; fg"
  wait_for "Welcome to"
  wait_for "╚═════"
  cmp -s "$WORK/before" "$WORK/stopped" || fail "stty -g differs while stopped"
  tm send-keys -t g F12
  wait_gone
  [ "$launch" = direct ] || wait_for "ended 0"
  run_line "echo \$? > $WORK/status; stty -g > $WORK/after"
  expect_restored 0
  passed=$((passed + 1))
done

# Stopped from outside (SIGSTOP, SIGTTOU: no handler of ours runs), the shell
# takes the terminal back; after fg the game is in raw mode again: F12 quits.
for sig in STOP TTOU; do
  echo "SIG$sig from outside, then fg"
  rm -f "$WORK/before" "$WORK/after" "$WORK/status"
  run_line "clear; stty -g > $WORK/before"
  run_line "$BIN --drive A=$WORK/A --drive B=$WORK/B"
  wait_for "Welcome to"
  kill -"$sig" "$(game_pid)"
  wait_for "Stopped" 5
  run_line "fg"
  wait_for "Welcome to"
  sleep 0.3
  tm send-keys -t g F12
  wait_gone
  run_line "echo \$? > $WORK/status; stty -g > $WORK/after"
  expect_restored 0
  passed=$((passed + 1))
done

echo "$passed passed, 0 failed"
