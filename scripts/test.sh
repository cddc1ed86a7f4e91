#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, replays every fuzz
# corpus and gives every benchmark one short pass. Each configuration builds
# only what it runs; line tables (-g1) are all the sanitizers' reports need.
# VT_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=${VT_JOBS:-$(nproc)}

configure() { # dir, extra cmake arguments; again whenever the arguments change
  local dir=$1; shift
  local args="$*"
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/vt-configure-args" 2>/dev/null)" != "$args" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
    printf '%s' "$args" > "$dir/vt-configure-args"
  fi
}

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and every
# fuzz target's seed corpus replayed through a plain driver (ctest's fuzz_*
# tests): the same sanitizers as the libFuzzer build, without compiling every
# library a further time with clang.
configure build/test -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_FUZZ_REPLAY=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

# Tests of threads and locks under ThreadSanitizer (suites named Threaded*;
# the test binaries hold only the sources that have such suites).
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DVT_TSAN=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
cmake --build build/tsan -j "$jobs" --target vt_all_tests
for t in build/tsan/*/*_tests build/tsan/*/*/*_tests; do
  [ -x "$t" ] || continue
  TSAN_OPTIONS=halt_on_error=1 "$t" --gtest_brief=1 --gtest_filter='Threaded*'
done

# Benchmarks: one short pass each so they keep building and running.
configure build/bench -DCMAKE_BUILD_TYPE=Release -DVT_BENCH=ON -DVT_TESTS=OFF
cmake --build build/bench -j "$jobs" --target vt_all_bench
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_min_time=0.001 >/dev/null
  echo "benchmark ok: $(basename "$b")"
done
echo "all tests passed"
