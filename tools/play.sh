#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the game in this terminal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" play
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DGLIMMER_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target glimmerdome
exec "$root/build/src/app/glimmerdome" "$@"
