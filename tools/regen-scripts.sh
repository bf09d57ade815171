#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the expected outputs of key-script tests after an intended
# change: tools/regen-scripts.sh [BUILD_DIR] [NAME ...]. Review the diff like code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
shift || true
bin=$build/src/app/glimmerdome
[ -x "$bin" ] || { echo "no program at $bin: build first" >&2; exit 2; }
if [ $# -eq 0 ]; then
  set -- $(cd "$root/tests/scripts" && ls *.keys | sed 's/\.keys$//')
fi
for name in "$@"; do
  cmake -DBIN="$bin" -DSCRIPT="$root/tests/scripts/$name.keys" \
        -DWORK="$build/tests/script_runs/$name" -DREGEN=ON -P "$root/tests/run_script.cmake"
done
git -C "$root" status --short tests/scripts
