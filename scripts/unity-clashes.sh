#!/usr/bin/env bash
# Finds file-local names that clash in a unity build: compiles, for syntax only
# (no code, no links), first the batches the build makes, then every folder of
# every target as one batch (what a folder's later batches could meet), and
# prints the compiler's errors. Names defined at file scope (helpers in an
# unnamed namespace, static functions, constants, fixtures, `using` aliases)
# must differ between the sources of one folder, and no `using namespace` may
# stay at file scope where a later source of the batch would see it; give a
# clashing name one unique to its file. A name that clashes with a header only
# when the header comes after it shows in the first pass (or the build).
# Folders build/unity-check*, VT_JOBS jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VT_JOBS:-$(nproc)}
dir=build/unity-check
mkdir -p "$dir"
# A compiler that checks the syntax of the project's own sources and leaves
# an empty object (and an empty program where a batch waits for a link); the
# configuration's own probes compile and link as usual.
cat > "$dir/syntax-only-c++" <<'EOF'
#!/usr/bin/env bash
if [[ " $* " == *" -c "* && "$*" != *CMakeScratch* && "$*" != *CMakeTmp* ]]; then
  out="" mf="" prev="" args=() skip=0
  for a in "$@"; do
    [[ $prev == -o ]] && out=$a
    [[ $prev == -MF ]] && mf=$a
    prev=$a
  done
  for a in "$@"; do
    if [[ $skip == 1 ]]; then skip=0; continue; fi
    case $a in -o|-MF|-MT) skip=1; continue ;; -MD) continue ;; esac
    args+=("$a")
  done
  c++ "${args[@]}" -fsyntax-only; rc=$?
  [[ -n $out ]] && : > "$out"
  [[ -n $mf ]] && echo "$out:" > "$mf"
  exit $rc
fi
if [[ "$*" != *CMakeScratch* && "$*" != *CMakeTmp* ]]; then
  # A link of empty objects: leave an empty program.
  prev=""
  for a in "$@"; do [[ $prev == -o ]] && : > "$a"; prev=$a; done
  exit 0
fi
exec c++ "$@"
EOF
chmod +x "$dir/syntax-only-c++"
failed=0
check() { # folder, then cmake arguments for the batch sizes
  local dir=$1; shift
  mkdir -p "$dir"
  [ "$dir" = build/unity-check ] || cp build/unity-check/syntax-only-c++ "$dir/"
  CCACHE_DISABLE=1 cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$PWD/$dir/syntax-only-c++" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG= -DVT_FUZZ_REPLAY=ON -DVT_BENCH=ON \
    -DVT_UNITY=ON "$@" > "$dir/configure.log"
  local batches
  mapfile -t batches < <(grep -oE '^build [^ :]*_unity/[^ :]*\.o' "$dir/build.ninja" | sed 's/^build //')
  if CCACHE_DISABLE=1 ninja -C "$dir" -k 0 -j "$jobs" "${batches[@]}" > "$dir/check.log" 2>&1; then
    echo "$dir: ${#batches[@]} batches compile"
  else
    grep -E 'error:|FAILED' "$dir/check.log" | sed "s#$PWD/##" | head -100
    echo "$dir: clashes found (whole log: $dir/check.log)"
    failed=1
  fi
}
check build/unity-check -UVT_UNITY_BATCH -UVT_UNITY_TEST_BATCH
check build/unity-check-folders -DVT_UNITY_BATCH=100000 -DVT_UNITY_TEST_BATCH=100000
exit $failed
