# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the terminal end-to-end tests: the real program in a tmux pane
# of 80x25, driven with send-keys and read with capture-pane.
# Sourced by tests/e2e/terminal_*.sh with BIN set to the program.

set -u
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-e2e-XXXXXX")
SOCK="glimmer-e2e-$$"
mkdir -p "$WORK/A" "$WORK/B"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

tm() { tmux -L "$SOCK" "$@"; }

cleanup() {
  local pid
  pid=$(game_pid)
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  tm kill-server 2>/dev/null
  sleep 0.1
  # GLIMMER_E2E_KEEP=DIR keeps the run's files (recording, screens) there.
  [ -n "${GLIMMER_E2E_KEEP:-}" ] && cp -r "$WORK/." "$GLIMMER_E2E_KEEP/"
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  tm capture-pane -p -t g 2>/dev/null
  exit 1
}

# Runs the command in the pane, in place of what ran there (a fresh terminal).
in_pane() {
  if tm has-session -t g 2>/dev/null; then
    tm respawn-pane -k -t g "$1"
  else
    tm -u -f /dev/null new-session -d -x 80 -y 25 -s g "$1"
    tm set -g status off
    tm set -g escape-time 0
  fi
}

# A pane running an interactive shell with no start-up files, 80x25, UTF-8.
start_shell() {
  in_pane "env -i HOME=$WORK PATH=$PATH TERM=tmux-256color LANG=C.UTF-8 bash --norc --noprofile -i"
  sleep 0.3
  tm send-keys -t g "PS1='$ '; clear" Enter
  sleep 0.2
}

# Types a shell command line in the pane.
run_line() { tm send-keys -t g -l "$1"; tm send-keys -t g Enter; }

pane() { tm capture-pane -p -t g; }

# Waits until the pane shows the text (at most $2 seconds, default 10).
wait_for() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "waited for '$text'"
}

# The game's process id (its command line starts with the program and holds
# the work directory; a shell running it may hold the same words later on).
game_pid() { pgrep -f -- "^$BIN --drive A=$WORK/A" | head -1; }

# Waits for the game's process to end.
wait_gone() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ -z "$(game_pid)" ] && return 0
    sleep 0.05
  done
  fail "the program did not end"
}

# The command line that runs the game in the pane and notes the terminal's
# settings before and after, and the exit status.
game_line() {
  echo "stty -g > $WORK/before; $BIN --drive A=$WORK/A --drive B=$WORK/B $*; echo \$? > $WORK/status; stty -g > $WORK/after"
}

# Runs the game in a pane of its own under `sh`, which (unlike an interactive
# shell) leaves the terminal's modes as the program left them. The settings
# before and after and the exit status are noted, and the pane then stays.
start_game_sh() {
  rm -f "$WORK/before" "$WORK/after" "$WORK/status"
  cat >"$WORK/run.sh" <<EOF
ulimit -c 0
export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
stty -g > $WORK/before
$BIN --drive A=$WORK/A --drive B=$WORK/B $*
echo \$? > $WORK/status
stty -g > $WORK/after
exec sleep 600
EOF
  in_pane "sh $WORK/run.sh"
}

# What tmux says of its pane: "alternate screen, cursor shown, autowrap",
# each 0 or 1. A terminal given back shows 011.
pane_modes() { tm display -p -t g '#{alternate_on}#{cursor_flag}#{wrap_flag}'; }

# Everything the program must give back that is not as it was found, one
# item a line; nothing when the terminal is restored.
unrestored() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$WORK/after" ] && break
    sleep 0.05
  done
  [ -s "$WORK/after" ] || { echo "no settings after the run"; return; }
  cmp -s "$WORK/before" "$WORK/after" || echo "stty -g differs: $(cat "$WORK/before") / $(cat "$WORK/after")"
  local modes
  modes=$(pane_modes)
  [ "$modes" = 011 ] || echo "alternate screen/cursor/autowrap are $modes, not 011"
}

# After the program: the terminal as it was found, and the exit status.
expect_restored() {
  local want_status=$1 problems
  problems=$(unrestored)
  [ -z "$problems" ] || fail "$problems"
  [ "$(cat "$WORK/status")" = "$want_status" ] || fail "exit status $(cat "$WORK/status"), wanted $want_status"
}

# From the welcome screen to the hints question: drive A, and the seed taken
# from the title screen's polls.
play_to_hints() {
  wait_for "Welcome to"
  tm send-keys -t g Space
  wait_for "Type A or B"
  tm send-keys -t g a Enter
  wait_for "Press G to set seed"
  sleep 0.4
  tm send-keys -t g g
  wait_for "Press Y if you want some hints"
}

# From the hints question into play: the answer key (default n, no hints),
# past the best ten and the demonstration question, on to the playfield.
hints_to_play() {
  tm send-keys -t g "${1:-n}"
  wait_for "BEST TEN"
  tm send-keys -t g Space
  wait_for "features demonstration"
  tm send-keys -t g N
  wait_for "Good Luck"
  tm send-keys -t g Space
  wait_for "SCORE"
}
