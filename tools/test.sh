#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a release
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
jobs=$(nproc)
for config in release asan; do
  dir="$root/build-test-$config"
  flags=(-DCMAKE_BUILD_TYPE=Release)
  [ "$config" = asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DGLIMMER_SANITIZE=ON -DGLIMMER_BENCH=OFF)
  echo "== $config build"
  cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $config tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done
