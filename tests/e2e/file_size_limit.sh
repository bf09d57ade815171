#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under a file-size limit (ulimit -f) the best-ten rewrite cannot grow its new
# file: the program must end with "Disk full", keep the old table whole and
# leave no temporary behind, rather than be killed by the limit's signal.
set -u
bin=$1
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/A" "$tmp/B"
# A foreign table with bytes past its ten records, larger than the limit.
cp "$src/scripts/end_of_game_tally.A/HISCORE.DAT" "$tmp/A/HISCORE.DAT"
printf 'TAIL' | dd of="$tmp/A/HISCORE.DAT" bs=1 seek=4092 conv=notrunc status=none
cp "$tmp/A/HISCORE.DAT" "$tmp/old.dat"
(
  ulimit -f 2  # 2 KiB
  exec "$bin" --headless --keys "$src/scripts/end_of_game_tally.keys" \
    --drive A="$tmp/A" --drive B="$tmp/B"
) >"$tmp/out" 2>&1
status=$?
fail=0
if [ "$status" -ge 128 ]; then echo "FAIL: killed by signal $((status - 128))"; fail=1; fi
grep -q "Disk full" "$tmp/out" || { echo "FAIL: no 'Disk full' message:"; cat "$tmp/out"; fail=1; }
cmp -s "$tmp/A/HISCORE.DAT" "$tmp/old.dat" || { echo "FAIL: HISCORE.DAT changed"; fail=1; }
left=$(ls -A "$tmp/A")
[ "$left" = "HISCORE.DAT" ] || { echo "FAIL: drive A holds: $left"; fail=1; }
exit $fail
