#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, where missing;
# with arguments, only the packages named.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev libsdl2-dev libvterm-dev libpng-dev tmux unifont
          xvfb xauth xdotool imagemagick
          dpkg-dev lintian desktop-file-utils appstream man-db groff-base
          emscripten node-acorn chromium
          libboost-dev libsqlite3-dev libpqxx-dev libssl-dev nlohmann-json3-dev postgresql python3
          libncurses-dev)  # ncurses: only for bench/curses_reference, a yardstick for the terminal's bytes
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
