#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The world best ten on this machine, with nothing to configure: installs what
# is missing, builds the web page (tools/web.sh) and the server, and serves
# both on http://127.0.0.1:8037/ with the table in an SQLite file in the
# user's data directory. Extra arguments go to the server (--listen, --db ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" server
"$root/tools/web.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DGLIMMER_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target glimmerdome-server
data=${XDG_DATA_HOME:-$HOME/.local/share}/glimmerdome
mkdir -p "$data"
exec "$root/build/src/server/glimmerdome-server" --db "$data/world.db" --site "$root/build-web/site" "$@"
