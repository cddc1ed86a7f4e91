#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, replays every fuzz
# corpus and gives every benchmark one short pass. Each configuration builds
# only what it runs; line tables (-g1) are all the sanitizers' reports need.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

configure() { # dir, extra cmake arguments
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
}

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
configure build/test -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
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

# Fuzz targets (clang, libFuzzer): replay each seed corpus.
configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_FUZZ=ON -DVT_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
cmake --build build/fuzz -j "$jobs" --target vt_all_fuzz
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=fuzz/corpus/${name#fuzz_}
  mkdir -p "$corpus"
  "$target" -runs=0 "$corpus" >/dev/null 2>&1 || { echo "fuzz replay failed: $name"; "$target" -runs=0 "$corpus"; exit 1; }
  echo "fuzz replay ok: $name"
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
