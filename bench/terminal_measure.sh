#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A measured run of the real program in a tmux terminal: CPU time while the
# title screen waits for a key (its seed counter running), CPU time while
# playing at the default speed, and the peak resident memory.
#   bench/terminal_measure.sh BIN [SECONDS]     (default 60 s each)
set -u
BIN=$1
SECONDS_EACH=${2:-60}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-measure-XXXXXX")
SOCK="glimmer-measure-$$"
mkdir -p "$WORK/A" "$WORK/B"
tm() { tmux -L "$SOCK" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

wait_for() {
  for ((i = 0; i < 400; i++)); do
    tm capture-pane -p -t m | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "waited in vain for '$1'" >&2
  exit 1
}
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
HZ=$(getconf CLK_TCK)

tm -u -f /dev/null new-session -d -x 80 -y 25 -s m \
  "env LANG=C.UTF-8 $BIN --drive A=$WORK/A --drive B=$WORK/B; sleep 5"
tm set -g status off
wait_for "Welcome to"
PID=
for p in $(pgrep -x glimmerdome); do
  tr '\0' ' ' <"/proc/$p/cmdline" | grep -qF -- "$WORK/A" && PID=$p
done
[ -n "$PID" ] || { echo "the program is not running" >&2; exit 1; }
tm send-keys -t m Space
wait_for "Type A or B"
tm send-keys -t m a Enter
wait_for "Press G to set seed"

t0=$(ticks)
sleep "$SECONDS_EACH"
t1=$(ticks)
echo "title screen: $(( (t1 - t0) * 1000 / HZ )) ms of CPU in ${SECONDS_EACH} s" \
  "($(awk -v c=$((t1 - t0)) -v hz="$HZ" -v s="$SECONDS_EACH" 'BEGIN{printf "%.2f", 100*c/hz/s}')% of a core)"

tm send-keys -t m g
wait_for "hints"
tm send-keys -t m n
wait_for "BEST TEN"
tm send-keys -t m Space
wait_for "demonstration"
tm send-keys -t m N
wait_for "Good Luck"
tm send-keys -t m Space
wait_for "SCORE"
sleep 3  # the start tune

t0=$(ticks)
end=$((SECONDS + SECONDS_EACH))
keys=(Right Right Up Left Up Left Up Right)
k=0
while ((SECONDS < end)); do
  # A player's pace: a few keys a second.
  tm send-keys -t m "${keys[k % ${#keys[@]}]}"
  k=$((k + 1))
  sleep 0.3
  [ -d "/proc/$PID" ] || break
done
t1=$(ticks)
echo "playing: $(( (t1 - t0) * 1000 / HZ )) ms of CPU in ${SECONDS_EACH} s" \
  "($(awk -v c=$((t1 - t0)) -v hz="$HZ" -v s="$SECONDS_EACH" 'BEGIN{printf "%.2f", 100*c/hz/s}')% of a core), $k keys"
echo "peak resident memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$PID/status")"
tm send-keys -t m F12
