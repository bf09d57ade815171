#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sound end to end: the program plays in a terminal (tmux) with SDL's disk
# audio driver writing every sample it renders to a file, and a game is begun.
# The file must hold the start tune: eleven notes at their pitches, lengths
# and places, exact to a sample. Then, with no sound device at all, the same
# run says so in one line on standard error and goes on in silence; with
# --no-audio it says nothing.
set -u
bin=$(realpath "$1")
command -v tmux >/dev/null || { echo "FAIL: tmux is needed"; exit 1; }
tmp=$(mktemp -d)
session=glimmer-sound-$$
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$tmp"' EXIT
fail=0

screen() { tmux capture-pane -p -t "$session" 2>/dev/null; }
wait_for() {  # wait_for TEXT: up to 15 s for TEXT to show on the screen
  for _ in $(seq 150); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: '$1' never showed; the screen was:"; screen; return 1
}
keys() { tmux send-keys -t "$session" "$@"; }

# run NAME ENV... -- ARGS...: plays from the welcome screen to the start of a
# game, lets the start tune sound, and ends the program with the quit key.
run() {
  local name=$1; shift
  local envs=() args=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift; args=("$@")
  mkdir -p "$tmp/$name/A" "$tmp/$name/B"
  tmux kill-session -t "$session" 2>/dev/null
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "env ${envs[*]} '$bin' --drive A='$tmp/$name/A' --drive B='$tmp/$name/B' ${args[*]} \
       2>'$tmp/$name/err'; echo \$? >'$tmp/$name/status'; sleep 60"
  wait_for "Press SPACEBAR" || return 1; keys Space
  wait_for "Type A or B" || return 1; keys a Enter
  wait_for "Press G" || return 1; keys G
  wait_for "hints" || return 1; keys Space
  wait_for "BEST TEN" || return 1; keys Space
  wait_for "features demonstration" || return 1; keys N
  wait_for "Good Luck" || return 1; keys Space
  wait_for "SCORE" || return 1
  sleep 4  # the tune lasts 2.7 s
  keys F12
  for _ in $(seq 100); do [ -f "$tmp/$name/status" ] && break; sleep 0.1; done
  if [ "$(cat "$tmp/$name/status" 2>/dev/null)" != 0 ]; then
    echo "FAIL: $name: exit status $(cat "$tmp/$name/status" 2>/dev/null): $(cat "$tmp/$name/err")"
    return 1
  fi
}

# 1. The disk driver, paced at about real time (10 ms per 512-sample block).
if run disk SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/disk/out.raw" SDL_DISKAUDIODELAY=10 \
       -- --speaker-filter off --volume -12; then
  if [ -s "$tmp/disk/err" ]; then
    echo "FAIL: disk: standard error was not empty: $(cat "$tmp/disk/err")"; fail=1
  fi
  # One sample a line, then the analysis.
  od -v -An -tf4 -w4 "$tmp/disk/out.raw" | awk -v rate=48000 '
    function boundary(step) {  # round(step x 2048 x rate / 1193180), halves up
      return int((2 * step * 2048 * rate + 1193180) / (2 * 1193180))
    }
    function problem(text) { print "FAIL: disk: " text; bad = 1 }
    { x[NR - 1] = $1 + 0 }
    END {
      level = 10 ^ (-12 / 20)
      # Every edge of the wave is a jump of at least half the level between
      # samples; a rest has none. Notes are runs of edges.
      notes = 0
      for (i = 1; i < NR; i++) {
        d = x[i] - x[i - 1]
        if (d < 0) d = -d
        if (d <= level / 4) continue
        if (notes == 0 || i - last > 300) { notes++; from[notes] = i }
        last = i; to[notes] = i
      }
      if (notes == 0) { print "FAIL: disk: the file holds no sound"; exit 1 }
      # The first sounds of the run are the start tune (a pod drop may follow):
      # C8 F6 A14 F6 C8 F6 A14 F6 C6 C14 C14 of octave 3, each 7/8 sounding.
      split("523 699 880 699 523 699 880 699 523 523 523", hz, " ")
      split("145 194 83 194 145 194 83 194 194 83 83", len, " ")
      if (notes < 11) problem(notes " notes heard, expected 11")
      step = 0
      for (n = 1; n <= 11 && n <= notes; n++) {
        sounding = int(len[n] * 7 / 8)
        # Exact up to where step 0 falls between samples: +-1 sample.
        want = from[1] + boundary(step)
        if (from[n] - want > 1 || want - from[n] > 1)
          problem("note " n " starts at sample " from[n] ", expected " want)
        # The last edge is the fall to silence, one sample on.
        wantLength = boundary(step + sounding) - boundary(step) + 1
        got = to[n] - from[n]
        if (got - wantLength > 1 || wantLength - got > 1)
          problem("note " n " lasts " got " samples, expected " wantLength)
        rises = 0
        for (i = from[n] + 2; i < to[n] - 1; i++) {
          if (x[i - 1] < 0 && x[i] >= 0) {
            t = i - 1 + x[i - 1] / (x[i - 1] - x[i])
            if (rises == 0) firstRise = t
            lastRise = t; rises++
          }
        }
        heard = (rises - 1) * rate / (lastRise - firstRise)
        sounded = 1193180 / int(1193180 / hz[n])
        if (heard - sounded > 1 || sounded - heard > 1)
          problem(sprintf("note %d sounds at %.2f Hz, expected %.2f", n, heard, sounded))
        step += sounding + int(len[n] / 8)  # the split drops a step: 145 is 126 + 18
      }
      exit bad
    }' || fail=1
else
  fail=1
fi

# 2. No device SDL could open: one line on standard error, and the game goes on.
if run none SDL_AUDIODRIVER=no-such-driver -- ; then
  err=$(cat "$tmp/none/err")
  if [ "$(printf '%s\n' "$err" | wc -l)" != 1 ] || ! grep -q '^glimmerdome: no sound device (.*); playing in silence$' <<<"$err"; then
    echo "FAIL: none: expected one line about the missing device, got: $err"; fail=1
  fi
else
  fail=1
fi

# 3. --no-audio: silence on purpose, nothing said.
if run quiet SDL_AUDIODRIVER=no-such-driver -- --no-audio; then
  if [ -s "$tmp/quiet/err" ]; then
    echo "FAIL: quiet: standard error was not empty: $(cat "$tmp/quiet/err")"; fail=1
  fi
else
  fail=1
fi

exit $fail
