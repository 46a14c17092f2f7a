#!/usr/bin/env bash
# Sets up the machine and runs every test suite on two builds:
#   build-asan     AddressSanitizer and UndefinedBehaviorSanitizer, freed memory overwritten
#   build-release  the flags scripts/run.sh builds with (Release, no sanitizers), plus tests
# Sanitizers do not see Qt reading freed memory; the release half runs what users run.
#
#   scripts/test.sh [asan|release]     (default: both, the sanitizer build first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

halves=("$@")
[ ${#halves[@]} -gt 0 ] || halves=(asan release)

# What it will do, and how long that takes, before anything starts.
echo "test.sh: installs the missing packages, then for each build: builds it, then runs its tests:"
for half in "${halves[@]}"; do
  case $half in
    asan) echo "test.sh:   the sanitizer build in build-asan (AddressSanitizer and UBSan)" ;;
    release) echo "test.sh:   the release build in build-release (with the benchmarks)" ;;
    *) echo "test.sh: unknown build '$half' (asan or release)" >&2; exit 2 ;;
  esac
done
echo "test.sh: both builds with their tests took about 55 minutes on two cores, from a clean clone."

bash scripts/setup.sh

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root"
  # The compiler's own dependency file names a compilation's inputs: a miss costs no
  # extra run of the preprocessor.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cores=$(nproc)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:max_free_fill_size=1048576:free_fill_byte=190}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}

# failed_output DIR TEST: the last 40 lines of what the entry TEST printed in the last run.
failed_output() {
  echo "---- $1: $2"
  awk -v t="$2" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); entry = ($0 == t); next }
    entry && $0 == "Output:" { getline; out = 1; next }
    out && $0 == "<end of output>" { out = 0; entry = 0; next }
    out { print }' "$1/Testing/Temporary/LastTest.log" 2>/dev/null | tail -n 40
}

# build_and_test NAME DIR BENCH CMAKE-FLAGS...   (BENCH: ON builds the benchmarks, OFF not)
build_and_test() {
  local name=$1 dir=$2 bench=$3
  shift 3
  local start=$SECONDS status=0 built
  # Configure only when the folder is new, or when its benchmarks are to change: a second
  # configure of a built folder redoes nothing.
  if [ ! -f "$dir/build.ninja" ] || ! grep -qx "XLUMO_BENCH:BOOL=$bench" "$dir/CMakeCache.txt"; then
    cmake -S . -B "$dir" -G Ninja "$@" -DXLUMO_TESTS=ON -DXLUMO_BENCH="$bench" "${launcher[@]}" >/dev/null
  fi
  cmake --build "$dir" || status=$?
  built=$SECONDS
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  # Twice as many entries as cores: the screen entries spend most of their time waiting
  # for the program under test, and a core would stand idle meanwhile.
  [ $status -ne 0 ] || ctest --test-dir "$dir" --output-on-failure -j "$((cores * 2))" || status=$?
  durations+=("$name: $((SECONDS - start)) s (build $((built - start)) s, tests $((SECONDS - built)) s), exit $status")
  # The failed entries once more at the very end, where a shortened log still shows them.
  if [ -f "$dir/Testing/Temporary/LastTestsFailed.log" ]; then
    while IFS= read -r line; do
      durations+=("$name failed: ${line#*:}")
      failures+=("$(failed_output "$dir" "${line#*:}")")
    done < "$dir/Testing/Temporary/LastTestsFailed.log"
  fi
  return $status
}

durations=()
failures=()
overall=0
for half in "${halves[@]}"; do
  case $half in
    asan)
      # -O1 with line tables: the sanitizers' usual level, traces keep file and line, and
      # the build takes about half the time of -O2 with full debug information.
      build_and_test "sanitizer build" "${XLUMO_TEST_BUILD_DIR:-$root/build-asan}" OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DXLUMO_SANITIZE=ON || overall=1 ;;
    release)
      # The benchmarks measure release code: this half builds them, and its suite runs
      # each once in its quick mode (the entry benchmarks_quick).
      build_and_test "release build" "${XLUMO_RELEASE_BUILD_DIR:-$root/build-release}" ON \
        -DCMAKE_BUILD_TYPE=Release -DXLUMO_SANITIZE=OFF || overall=1 ;;
    *) echo "test.sh: unknown build '$half' (asan or release)" >&2; exit 2 ;;
  esac
done

# What the failed entries printed, ahead of the summary, so a shortened log keeps both.
for f in "${failures[@]}"; do echo "$f"; done
echo "test.sh: $cores cores"
for d in "${durations[@]}"; do echo "test.sh: $d"; done
exit $overall
