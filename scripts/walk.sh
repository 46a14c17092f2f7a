#!/usr/bin/env bash
# A seeded random walk through the real viewer, by hand and as long as wanted:
#   scripts/walk.sh [SECONDS] [SEED]     (default 600 s; without a seed one is drawn)
# Walks the sanitizer build (build-asan), or the build folder that XLUMO_WALK_BUILD
# names (build-release, say), which scripts/test.sh has configured; builds the walk and
# the program first. It prints the seed; the same seed replays the same walk. At a
# fault it prints the last 50 inputs and keeps its folder; exit status 0 when it found
# none. Nothing is written outside its temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-600}
seed=${2:-}
build=${XLUMO_WALK_BUILD:-build-asan}
if [ ! -f "$build/build.ninja" ]; then
  echo "walk.sh: $build is not configured: run scripts/test.sh first (asan or release)" >&2
  exit 2
fi
cmake --build "$build" --target xlumo-walk >/dev/null
# As scripts/test.sh runs the suite; the walk itself turns the program's leak report off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:max_free_fill_size=1048576:free_fill_byte=190}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
args=(--seconds "$seconds")
[ -z "$seed" ] || args+=(--seed "$seed")
exec "$build/tests/xlumo-walk" "${args[@]}"
