#!/usr/bin/env bash
# The WebAssembly build, in build-web/: installs what is missing and builds
#   node/glimmerdome.js  the headless runner for a plain `node` (the native
#                        runner's options and exit statuses)
#   site/                the web page: index.html, the game module
#                        (glimmerdome.js + .wasm), the glyph atlas, INSTRUC.TXT
#   tools/web.sh [build]        build (again) what changed
#   tools/web.sh serve [PORT]   build, then serve site/ on localhost (default 8037)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-web
# Emscripten's JavaScript optimiser needs Debian's acorn on the module path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

build() {
  "$root/tools/install-deps.sh" cmake make libcli11-dev emscripten node-acorn unifont python3
  if [ ! -f "$build/CMakeCache.txt" ]; then
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # emcmake's own choice of emulator passes node a flag Node 20 refuses.
    emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" "${launcher[@]}" >/dev/null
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
