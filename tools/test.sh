#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: once in a release
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# sound device clock's tests under ThreadSanitizer. The release run also plays
# every key script through the WebAssembly build under node (built first into
# build-web/ by tools/web.sh), and the web page in a headless Chromium
# (browser.*). Every build treats warnings as errors.
#
# On two cores the release tests, which spend much of their time waiting on
# the programs they drive, run while the sanitizer build compiles at a lower
# priority. A compiler cache is used where installed (ccache; its cache
# survives between runs). Each phase's time and the load are printed, and a
# summary at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# The compiler cache keys on paths relative to the checkout and ignores the
# build folder's own path, so another clone of the same commit hits it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
summary=()
phase_name='' phase_start=$SECONDS
phase() {  # phase NAME: ends the current phase (its time and load) and starts NAME
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  if [ -n "$phase_name" ]; then
    summary+=("$(printf '%-32s %4d s  (load at end %s)' "$phase_name" $((SECONDS - phase_start)) "$load")")
  fi
  phase_name=$1 phase_start=$SECONDS
  [ -z "$1" ] || echo "== $1 (load $load)"
}
configure() {  # configure DIR FLAGS...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DGLIMMER_WERROR=ON "$@" >/dev/null
}
sanitizer_env=(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
               TSAN_OPTIONS=halt_on_error=1)

phase "packages"
"$root/tools/install-deps.sh" test

phase "WebAssembly build"
GLIMMER_WERROR=ON "$root/tools/web.sh" build

release=$root/build-test-release asan=$root/build-test-asan tsan=$root/build-test-tsan
phase "release build"
configure "$release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$release" -j"$jobs"

phase "release tests + asan build"
# The WebAssembly build and the page are the same under either build: web.*
# and browser.* run in the release build only. Benchmarks are not tests.
configure "$asan" -DCMAKE_BUILD_TYPE=Debug -DGLIMMER_SANITIZE=ON -DGLIMMER_BENCH=OFF
nice -n 10 cmake --build "$asan" -j"$jobs" >"$asan/build.log" 2>&1 &
asan_build=$!
status=0
ctest --test-dir "$release" --output-on-failure -j"$jobs" || status=$?
if ! wait "$asan_build"; then
  tail -n 60 "$asan/build.log"
  echo "FAIL: the sanitizer build; its log: $asan/build.log"
  exit 1
fi
[ "$status" = 0 ] || { echo "FAIL: release tests"; exit "$status"; }

phase "asan tests"
env "${sanitizer_env[@]}" ctest --test-dir "$asan" --output-on-failure -j"$jobs" -E '^(web|browser)[.]'

phase "tsan: sound device clock"
# Only the program holding the sound device clock's tests, and only those.
configure "$tsan" -DCMAKE_BUILD_TYPE=Debug -DGLIMMER_TSAN=ON -DGLIMMER_BENCH=OFF
cmake --build "$tsan" -j"$jobs" --target unit_audio
env "${sanitizer_env[@]}" ctest --test-dir "$tsan" --output-on-failure -j"$jobs" -R '^(CallbackClock|Device)[.]'

phase ""
echo "== times"
printf '%s\n' "${summary[@]}"
echo "total $((SECONDS)) s"
