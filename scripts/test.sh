#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, replays every fuzz
# corpus and gives every benchmark one short pass. Each configuration builds
# only what it runs; line tables (-g1) are all the sanitizers' reports need.
# VT_JOBS sets the parallel jobs (default: every core). Each stage prints its
# wall and CPU time as it ends ("stage NAME: N s wall, M s cpu").
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VT_JOBS:-$(nproc)}

# Wall seconds and CPU seconds (user + system) of the finished child
# processes; `times` runs in this shell, as a subshell counts only its own.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
stage_start=$(date +%s)
stage_cpu=0
stage() { # name: ends the stage that ran since the last call
  local now cpu
  now=$(date +%s)
  times > "$times_file"
  cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file")
  echo "stage $1: $((now - stage_start)) s wall, $((cpu - stage_cpu)) s cpu"
  stage_start=$now; stage_cpu=$cpu
}

./scripts/setup.sh
stage setup

# Every include runs downward: the layers' links and the inner folders' order.
python3 scripts/tests/test_check_layers.py
python3 scripts/check-layers.py
stage layering

# The compiler cache keys paths relative to the checkout, so a fresh clone in
# another folder (as CI makes) finds what an earlier run compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

configure() { # dir, extra cmake arguments; again whenever the arguments change
  local dir=$1; shift
  local args="$*"
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/vt-configure-args" 2>/dev/null)" != "$args" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
    printf '%s' "$args" > "$dir/vt-configure-args"
  fi
}

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, every
# fuzz target's seed corpus replayed through a plain driver (ctest's fuzz_*
# tests), and the benchmarks: one build of every library serves all three.
# Each test binary runs all its suites in one process (ctest's
# <layer>/<first>..<last>), but for the sources that ask for a process of
# their own: a process start under the sanitizers costs most of a second of
# CPU, which a run of one test per source paid over 600 times.
per_run=-DVT_TEST_SOURCES_PER_RUN=1000
configure build/test -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_FUZZ_REPLAY=ON -DVT_BENCH=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" "$per_run"
stage configure-test
cmake --build build/test -j "$jobs"
stage build-test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"
stage ctest

# Benchmarks: one short pass each so they keep building and running (here
# under the sanitizers; measuring wants the Release build, see the README).
# They share one binary; each file's benchmarks run in a process of their own,
# as they were written to, as many files at a time as there are jobs. A
# minimum time of 0 runs each benchmark once (this Google Benchmark reads the
# flag as seconds; "1x" is not known to it); a benchmark that fixes its own
# iterations keeps them. A failing benchmark prints its errors and fails the
# run.
bench_file() { # source file
  local src=$1 names err
  # Each registration's name, its statement joined up to the ';': the
  # ->Name("...") it gives, else a template's name<argument>, else its
  # macro argument as written (namespace and template arguments included).
  names=$(awk '
    function name(s) {
      if (match(s, /->Name\("[^"]+"\)/)) return substr(s, RSTART + 8, RLENGTH - 10)
      gsub(/[ \t]/, "", s)
      if (match(s, /^BENCHMARK_TEMPLATE\([^,]+,[^)]+\)/)) {
        s = substr(s, 20, RLENGTH - 20)
        sub(/,/, "<", s)
        return s ">"
      }
      if (match(s, /^BENCHMARK\([^)]+\)/)) return substr(s, 11, RLENGTH - 11)
      return ""
    }
    /^BENCHMARK(_TEMPLATE)?\(/ { statement = ""; open = 1 }
    open {
      statement = statement $0
      if (index($0, ";")) { open = 0; n = name(statement); if (n != "") print n }
    }' "$src" | paste -sd'|' -)
  [ -n "$names" ] || return 0
  err=$(mktemp)
  # A filter that matches nothing exits 0: it fails here, so that a file's
  # benchmarks never drop out of the run unnoticed.
  if build/test/bench/vt_bench --benchmark_min_time=0 --benchmark_filter="^($names)(/|$)" >/dev/null 2>"$err" &&
    ! grep -q '^Failed to match any benchmarks' "$err"; then
    echo "benchmark ok: $(basename "$src" .cpp)"
    rm -f "$err"
  else
    cat "$err" >&2
    echo "benchmark failed: $(basename "$src" .cpp)" >&2
    rm -f "$err"
    return 1
  fi
}
export -f bench_file
printf '%s\0' bench/bench_*.cpp | xargs -0 -n 1 -P "$jobs" bash -c 'bench_file "$1"' _
stage benchmarks

# The build without the desktop back end (VT_DESKTOP=OFF, headless only):
# a tree of its own, whose objects outside the platform and input layers are
# the sanitizer tree's (the compiler cache finds them); it runs the tests of
# what the option changes: the platform and input layers, the program and
# the pack tool.
configure build/headless -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_DESKTOP=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" "$per_run"
stage configure-headless
cmake --build build/headless -j "$jobs" --target platform_tests input_tests game_pc_tests vorthane2 vorthane2-settings \
  vtpack vtlobby vt_shader_library
stage build-headless
ctest --test-dir build/headless --output-on-failure -j "$jobs" -R '^(platform|input|game_pc)/|^vtpack_|^vorthane2_'
stage headless-tests

# Tests of threads and locks under ThreadSanitizer (suites named Threaded*;
# the test binaries hold only the sources that have such suites). The program
# suites run the whole game for minutes each under this sanitizer, so a test
# runs the suites of two sources: one process of every program suite would
# pass a test's time limit on a two-core machine.
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DVT_TSAN=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DVT_TEST_SOURCES_PER_RUN=2
stage configure-tsan
cmake --build build/tsan -j "$jobs" --target vt_all_tests
stage build-tsan
ctest --test-dir build/tsan --output-on-failure -j "$jobs"
stage tsan-tests
echo "all tests passed"
