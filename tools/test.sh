#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a release
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer. The
# release run also plays every key script through the WebAssembly build under
# node (built first into build-web/ by tools/web.sh), and the web page in a
# headless Chromium (browser.*).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
jobs=$(nproc)
echo "== WebAssembly build"
"$root/tools/web.sh" build
for config in release asan; do
  dir="$root/build-test-$config"
  flags=(-DCMAKE_BUILD_TYPE=Release)
  skip=()
  if [ "$config" = asan ]; then
    flags=(-DCMAKE_BUILD_TYPE=Debug -DGLIMMER_SANITIZE=ON -DGLIMMER_BENCH=OFF)
    skip=(-E '^(web|browser)[.]')  # the WebAssembly build and the page are the same under either build
  fi
  echo "== $config build"
  cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $config tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "${skip[@]}"
done
