#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages one purpose needs, where missing:
#   tools/install-deps.sh play|package|web|test ...   what each purpose needs
#   tools/install-deps.sh PACKAGE ...                 only the packages named
# With no argument: test (everything the test command uses).
set -euo pipefail

# The program itself: what configuring and building it with the tests off needs.
build=(build-essential cmake pkg-config ccache libcli11-dev libsdl2-dev libpng-dev unifont
       fonts-pc libfreetype-dev)
# The world best ten's server (and --submit): HTTP, JSON, SQLite, PostgreSQL.
server=(libboost-dev libsqlite3-dev libpqxx-dev libssl-dev nlohmann-json3-dev)
# Playing in a terminal or a window: the program, nothing more.
play=("${build[@]}")
# The .deb: the program, and CPack's Debian tools (dpkg-shlibdeps, dpkg-buildflags).
package=("${build[@]}" "${server[@]}" dpkg-dev)
# The WebAssembly build (tools/web.sh): Debian's Emscripten and its optimiser's parser.
web=(cmake make ccache libcli11-dev emscripten node-acorn unifont python3)
# The test command: all of the above, the test libraries and the tools the
# tests drive (a terminal multiplexer, a headless X server, a browser, the
# package checkers).
test=("${build[@]}" "${package[@]}" "${web[@]}"
      libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev python3-fonttools
      tmux xvfb xauth xdotool imagemagick chromium firefox-esr postgresql curl
      lintian desktop-file-utils appstream man-db groff-base
      libncurses-dev)  # ncurses: only for bench/curses_reference, a yardstick for the terminal's bytes

packages=()
[ $# -gt 0 ] || set -- test
for arg in "$@"; do
  case "$arg" in
    play) packages+=("${play[@]}") ;;
    package) packages+=("${package[@]}") ;;
    web) packages+=("${web[@]}") ;;
    server) packages+=("${build[@]}" "${web[@]}" "${server[@]}") ;;
    test) packages+=("${test[@]}") ;;
    *) packages+=("$arg") ;;
  esac
done
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
