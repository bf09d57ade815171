#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a clean build of this checkout:
#   dist/glimmerdome_<version>_<arch>.deb
# Installs what is missing, builds with Debian's hardening flags, and lets
# CPack lay out the games layout and compute Depends with dpkg-shlibdeps.
# CPack rather than a debian/ directory: the package comes from the same
# install rules as `cmake --install`, out of one build tree (the package test
# packs the tree it has already built), with no second copy of the build
# steps and no results written beside the checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" package
build="$root/build-package"
rm -rf "$build"
# Debian's build flags (stack protector, fortify, relro, bindnow); CMake reads
# CXXFLAGS and LDFLAGS at the first configure, and takes no CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
# The package needs only the program and its files, so installing does not
# first build everything else (tests, benchmarks).
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLIMMER_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target glimmerdome glimmerdome-server packaging_files
(cd "$build" && cpack -G DEB -B "$build/cpack")
mkdir -p "$root/dist"
for deb in "$build"/cpack/glimmerdome_*.deb; do
  cp "$deb" "$root/dist/"
  echo "Built dist/$(basename "$deb")"
done
