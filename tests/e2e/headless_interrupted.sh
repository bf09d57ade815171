#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM, SIGINT, SIGHUP (or another ending signal: SIGQUIT, SIGUSR1, ...)
# during a long headless run ends it in order: the
# temporary drives it made are removed, and the process ends by that signal
# (status 128 + its number, as the terminal and the window end).
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
# Past the drive prompt, the title screen polls for a key: each idle step is a
# long run of polls.
{
  printf 'key Space\ntype A\nkey Enter\n'
  for _ in $(seq 50); do printf 'idle 1000000000\n'; done
} > "$tmp/long.keys"
# A script from a pipe whose writer has gone quiet: the run waits for its
# next line.
mkfifo "$tmp/quiet.keys"
# Job control, so a background job keeps SIGINT (a shell ignores it there otherwise).
set -m
# SIGQUIT ends the run in order too, then by the signal (no core file here).
ulimit -c 0
for case in "TERM 143 long" "INT 130 long" "HUP 129 long" "TERM 143 quiet" "QUIT 131 long" "USR1 138 long"; do
  read -r sig want script <<<"$case"
  dir=$tmp/tmpdir-$sig-$script
  mkdir "$dir"
  writer=
  if [ "$script" = quiet ]; then
    { printf 'key Space\n'; exec sleep 60; } > "$tmp/quiet.keys" &
    writer=$!
  fi
  TMPDIR=$dir XDG_DATA_HOME=$tmp/xdg "$bin" --headless --keys "$tmp/$script.keys" >/dev/null 2>&1 &
  pid=$!
  # Signalled once its drives are made, while the script still has long to go.
  for _ in $(seq 100); do
    [ -n "$(ls -A "$dir")" ] && break
    sleep 0.05
  done
  kill -s "$sig" "$pid"
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: SIG$sig did not end the headless run on the $script script"; fail=1
    kill -s KILL "$pid"
  fi
  wait "$pid" 2>/dev/null; status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: SIG$sig on the $script script -> status $status, expected $want"; fail=1
  fi
  if [ -n "$(ls -A "$dir")" ]; then
    echo "FAIL: SIG$sig on the $script script left temporary drives behind: $(ls -A "$dir")"; fail=1
  fi
  [ -n "$writer" ] && kill "$writer" 2>/dev/null
done
exit $fail
