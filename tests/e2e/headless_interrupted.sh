#!/usr/bin/env bash
# SIGTERM, SIGINT or SIGHUP during a long headless run ends it in order: the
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
# Job control, so a background job keeps SIGINT (a shell ignores it there otherwise).
set -m
for case in "TERM 143" "INT 130" "HUP 129"; do
  read -r sig want <<<"$case"
  dir=$tmp/tmpdir-$sig
  mkdir "$dir"
  TMPDIR=$dir XDG_DATA_HOME=$tmp/xdg "$bin" --headless --keys "$tmp/long.keys" >/dev/null 2>&1 &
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
    echo "FAIL: SIG$sig did not end the headless run"; fail=1
    kill -s KILL "$pid"
  fi
  wait "$pid" 2>/dev/null; status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: SIG$sig -> status $status, expected $want"; fail=1
  fi
  if [ -n "$(ls -A "$dir")" ]; then
    echo "FAIL: SIG$sig left temporary drives behind: $(ls -A "$dir")"; fail=1
  fi
done
exit $fail
