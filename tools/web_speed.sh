#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A measured run (not a test: nothing passes or fails): the game's core as
# native code against the same core in WebAssembly under node, on the same
# recordings, and the size of the page's bundle.
#   demo   the self-running demonstration, 100,000 passes (--passes)
#   busy   games in a row, the ship stepping every 4th pass until its fuel
#          is gone, about as many passes in all (64 games for 100,000)
# Each program runs each recording --runs times; the least CPU time (user +
# system, of node and its child) counts. A run of the recording's first
# screens only is the start-up (loading and compiling the module), taken off
# before passes per second are worked out. Every final screen is compared
# with the native one.
#   tools/web_speed.sh [--native build/src/app/glimmerdome] [--web build-web] [--runs 5]
#                      [--passes 100000]
# Programs timed: the native headless runner; the node runner's program
# (node/glimmerdome_run.js); and, where built (cmake --build build-web
# --target glimmerdome_page_core), the node runner with the page's
# suspend-and-resume instrumentation, which stands in for the page's core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$root/build/src/app/glimmerdome
web=$root/build-web
runs=5
demo_passes=100000
while [ $# -gt 0 ]; do
  case "$1" in
    --native) native=$2; shift 2 ;;
    --web) web=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --passes) demo_passes=$2; shift 2 ;;
    *) echo "usage: tools/web_speed.sh [--native BIN] [--web DIR] [--runs N] [--passes N]" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]{0,3}$ ]] || { echo "web_speed: --runs takes a number from 1 to 9999" >&2; exit 2; }
[[ "$demo_passes" =~ ^[1-9][0-9]{3,8}$ ]] || { echo "web_speed: --passes takes a number from 1000 to 999999999" >&2; exit 2; }
for file in "$native" "$web/node/glimmerdome_run.js"; do
  [ -f "$file" ] || { echo "web_speed: $file is not built" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-web-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Drive A, the title screen's G, no hints, past the best ten.
start_session() { printf 'key G\nidle 1\nkey Space\nkey Space\n'; }
{ printf 'key Space\ntype A\nkey Enter\n'; start_session; printf 'key Y\n'; } > "$work/start.keys"
{ cat "$work/start.keys"; printf 'idle %d\n' "$demo_passes"; } > "$work/demo.keys"
{
  printf 'key Space\ntype A\nkey Enter\n'
  for _ in $(seq $(((demo_passes + 1562) / 1563))); do
    start_session
    printf 'key N\nkey Space\n'
    # 375 steps burn the fuel; the message then waits for a key.
    for _ in $(seq 90); do printf 'key L\nidle 3\nkey L\nidle 3\nkey R\nidle 3\nkey L\nidle 3\n'; done
    for _ in $(seq 15); do printf 'key L\nidle 3\n'; done
    printf 'idle 50\nkey Space\nidle 5\ntype G\nkey Enter\n'
  done
} > "$work/busy.keys"
declare -A passes=([demo]=$demo_passes [busy]=$(awk '$1 == "idle" { n += $2 } $1 == "key" { n += 1 } END { print n }' "$work/busy.keys"))

# The least CPU seconds of $runs runs of: program... --headless --keys FILE --screen OUT
cpu_seconds() {
  local best="" t
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

programs=(native runner)
declare -A command=([native]="$native" [runner]="node $web/node/glimmerdome_run.js")
if [ -f "$web/node/glimmerdome_page_core.js" ]; then
  programs+=(page_core)
  command[page_core]="node $web/node/glimmerdome_page_core.js"
fi

echo "Core speed, on $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), $(node --version)"
echo "least CPU time of $runs runs; start-up taken off"
printf '%-10s %-10s %9s %9s %12s %9s  %s\n' recording program 'CPU s' 'start-up' 'passes/s' 'x native' screen
declare -A rate
for recording in demo busy; do
  for program in "${programs[@]}"; do
    # shellcheck disable=SC2086  # the command is a program and its first argument
    set -- ${command[$program]}
    startup=$(cpu_seconds "$@" --headless --keys "$work/start.keys" --screen "$work/start.$program")
    total=$(cpu_seconds "$@" --headless --keys "$work/$recording.keys" --screen "$work/$recording.$program")
    net=$(awk -v t="$total" -v s="$startup" 'BEGIN { n = t - s; print (n > 0.001 ? n : 0.001) }')
    rate[$program]=$(awk -v p="${passes[$recording]}" -v n="$net" 'BEGIN { printf "%.0f", p / n }')
    same=same
    cmp -s "$work/$recording.native" "$work/$recording.$program" || same=DIFFERENT
    printf '%-10s %-10s %9.3f %9.3f %12s %9.2f  %s\n' "$recording" "$program" "$total" "$startup" \
      "${rate[$program]}" "$(awk -v a="${rate[native]}" -v b="${rate[$program]}" 'BEGIN { print a / b }')" "$same"
  done
done
echo "(passes: demo ${passes[demo]}, busy about ${passes[busy]}: one per keyboard read)"

echo
echo "Page bundle (bytes)          raw    gzip -9"
total_raw=0
total_gz=0
for file in glimmerdome.wasm glimmerdome.js; do
  path=$web/site/$file
  [ -f "$path" ] || continue
  raw=$(stat -c %s "$path")
  gz=$(gzip -9 -c "$path" | wc -c)
  total_raw=$((total_raw + raw))
  total_gz=$((total_gz + gz))
  printf '  %-20s %9d %10d\n' "$file" "$raw" "$gz"
done
printf '  %-20s %9d %10d\n' "the game module" "$total_raw" "$total_gz"
