#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly build, in build-web/: installs what is missing and builds
#   node/glimmerdome.js  the headless runner for a plain `node` (the native
#                        runner's options and exit statuses)
#   site/                the web page: index.html, the game module
#                        (glimmerdome.js + .wasm, the fonts built in), INSTRUC.TXT
#   tools/web.sh [build]        build (again) what changed
#   tools/web.sh serve [PORT]   build, then serve site/ on localhost (default 8037)
# GLIMMER_WERROR=ON in the environment makes warnings errors (the test command).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-web
# Emscripten's JavaScript optimiser needs Debian's acorn on the module path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

build() {
  "$root/tools/install-deps.sh" web
  local werror=()
  [ -z "${GLIMMER_WERROR:-}" ] || werror=(-DGLIMMER_WERROR="$GLIMMER_WERROR")
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # emcmake's own choice of emulator passes node a flag Node 20 refuses.
    emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" "${werror[@]}" >/dev/null
  elif [ ${#werror[@]} -gt 0 ]; then
    cmake -S "$root" -B "$build" "${werror[@]}" >/dev/null
  fi
  cmake --build "$build" -j"$(nproc)"
}

case "${1:-build}" in
  build)
    build
    ;;
  serve)
    port=${2:-8037}
    [[ "$port" =~ ^[0-9]+$ ]] || { echo "web.sh: serve takes a port number, not '$port'" >&2; exit 2; }
    build
    echo "Serving $build/site on http://localhost:$port/ (Ctrl+C ends)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$build/site" "$port"
    ;;
  *)
    echo "usage: tools/web.sh [build | serve [PORT]]" >&2
    exit 2
    ;;
esac
