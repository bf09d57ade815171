#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window front end on a real X server (Xvfb): keys typed with xdotool reach
# the game, the window shows exactly the screen the core holds (its picture,
# captured from the X server, equals the headless screenshot of the same keys,
# scaled 2x in square pixels, also when full screen is asked for and refused), F12 ends a run
# with status 0, SIGTERM in order with status 143, and a run that ends by
# itself keeps its last screen until a key is pressed.
# Needs the Debian packages xvfb, xdotool and imagemagick; skips without them.
set -u
bin=$1
for tool in Xvfb xdotool import convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages: xvfb xdotool imagemagick)"
    exit 77
  fi
done

tmp=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Leaks inside the X and GL libraries are not ours to fix; our own code is
# leak-checked by the unit tests on SDL's dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# An X server on a free display: Xvfb picks the number and writes it to us.
# It keeps running as it is when the last client leaves (no reset between the
# runs below, which a run starting at that moment could find refused).
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
  echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")"
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
export SDL_VIDEODRIVER=x11

# Headless pictures of the same moments, scaled as the window scales them.
reference() {  # reference NAME KEYS...
  local name=$1; shift
  mkdir -p "$tmp/ref-$name/A" "$tmp/ref-$name/B"
  printf '%s\n' "$@" > "$tmp/ref-$name.keys"
  "$bin" --headless --keys "$tmp/ref-$name.keys" --drive A="$tmp/ref-$name/A" \
    --drive B="$tmp/ref-$name/B" --screenshot "$tmp/ref-$name.png" >/dev/null
  convert "$tmp/ref-$name.png" -sample 200% "$tmp/ref-$name-2x.png"
}
reference welcome
reference title 'key Space' 'type b' 'key Enter'
reference broken 'key Space' 'key Break'

start_game() {  # start_game [OPTION...]
  rm -rf "$tmp/run" && mkdir -p "$tmp/run/A" "$tmp/run/B"
  "$bin" --window --aspect square --no-audio --drive A="$tmp/run/A" --drive B="$tmp/run/B" "$@" \
    >"$tmp/run.out" 2>"$tmp/run.err" &
  game_pid=$!
  wid=
  for _ in $(seq 100); do
    wid=$(xdotool search --name '^GLIMMERDOME' 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    problem "no window appeared: $(cat "$tmp/run.err")"
    return 1
  fi
  timeout 10 xdotool windowfocus --sync "$wid" || problem "the window cannot take the keyboard focus"
}

# Waits until the window shows exactly the reference picture (a blinking
# cursor may hide it for a moment, so it is looked at more than once).
shows() {  # shows NAME
  local i
  for i in $(seq 50); do
    if timeout 5 import -window "$wid" "$tmp/shot.png" 2>/dev/null &&
       compare -metric AE "$tmp/shot.png" "$tmp/ref-$1-2x.png" null: 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  cp "$tmp/shot.png" "/tmp/window_play-$1.png" 2>/dev/null
  problem "the window does not show the $1 screen (last capture kept as /tmp/window_play-$1.png)"
  return 1
}

# Waits at most 5 s for the game to end and checks its exit status.
ends_with() {  # ends_with STATUS WHAT
  local i
  for i in $(seq 50); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    problem "$2: the game did not end"
    kill -9 "$game_pid"
  fi
  wait "$game_pid"
  local status=$?
  game_pid=
  [ "$status" = "$1" ] || problem "$2: exit status $status, expected $1: $(cat "$tmp/run.err")"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# 1. Welcome screen, drive b, title screen; F12 ends the run.
if start_game; then
  shows welcome
  xdotool key space
  xdotool type b
  xdotool key Return
  shows title
  # The title screen's seed counter polls about once a millisecond: the game
  # must sleep between polls, not spin.
  before=$(cpu_ticks "$game_pid"); sleep 3; after=$(cpu_ticks "$game_pid")
  ticks=$(getconf CLK_TCK)
  echo "seed counter: $(( (after - before) * 100 / (3 * ticks) ))% of one core over 3 s"
  [ $(( (after - before) * 100 / (3 * ticks) )) -lt 50 ] || problem "the title screen keeps a core busy"
  xdotool key F12
  ends_with 0 "F12"
fi

# 2. No window manager runs here, so full screen cannot be had: asked for at
#    the start or with F11, it is refused with a word on standard error, and
#    the picture stays whole where it was.
if start_game --fullscreen; then
  shows welcome
  xdotool key F11
  sleep 0.5
  shows welcome
  xdotool key F11
  sleep 0.5
  shows welcome
  [ "$(grep -c 'no full screen' "$tmp/run.err")" = 3 ] ||
    problem "a refused full screen is not told: $(cat "$tmp/run.err")"
  # The window carries the shipped icon.
  xprop -id "$(xdotool search --name GLIMMERDOME | head -1)" _NET_WM_ICON | grep -q "Icon (48 x 48)" ||
    problem "the window has no icon"
  # Told in the title bar too, for a few seconds.
  xdotool search --name "no full screen" >/dev/null || problem "the title bar does not tell the refused full screen"
  for _ in $(seq 150); do
    xdotool search --name '^GLIMMERDOME$' >/dev/null && break
    sleep 0.1
  done
  xdotool search --name '^GLIMMERDOME$' >/dev/null || problem "the title bar keeps the notice"
  xdotool key F12
  ends_with 0 "F12 after F11"
fi

# 3. SIGTERM (as the desktop sends when it logs out) ends a run in order too,
#    then the process ends by that signal (status 143).
if start_game; then
  shows welcome
  kill -TERM "$game_pid"
  ends_with 143 "SIGTERM"
fi

# 4. Ctrl+C at the drive question ends the program with *Break*; the window
#    keeps that screen until a key is pressed.
if start_game; then
  shows welcome
  xdotool key space
  sleep 0.3
  xdotool key ctrl+c
  shows broken
  kill -0 "$game_pid" 2>/dev/null || problem "the window closed before its last screen was seen"
  xdotool key space
  ends_with 1 "Break"
fi

# 5. --record in the window is complete however the run ends: each recording
#    replays headless to the picture the window last showed.
for case in "F12 0" "TERM 143" "HUP 129"; do
  read -r end status <<<"$case"
  start_game --record "$tmp/$end.keys" || continue
  shows welcome
  xdotool key space
  xdotool type b
  xdotool key Return
  shows title
  sleep 0.4
  xdotool type g
  sleep 1
  import -window "$wid" "$tmp/window-$end.png" 2>/dev/null
  if [ "$end" = F12 ]; then xdotool key F12; else kill -"$end" "$game_pid"; fi
  ends_with "$status" "$end"
  rm -rf "$tmp/replay" && mkdir -p "$tmp/replay/A" "$tmp/replay/B"
  "$bin" --headless --keys "$tmp/$end.keys" --drive A="$tmp/replay/A" --drive B="$tmp/replay/B" \
    --screenshot "$tmp/replay-$end.png" >/dev/null
  convert "$tmp/replay-$end.png" -sample 200% "$tmp/replay-$end-2x.png"
  compare -metric AE "$tmp/window-$end.png" "$tmp/replay-$end-2x.png" null: 2>/dev/null ||
    problem "$end: the recording does not replay to the window's last picture"
  grep -q "^key g" "$tmp/$end.keys" || problem "$end: the seed key is not recorded"
done

exit $fail
