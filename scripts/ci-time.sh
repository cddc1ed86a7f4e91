#!/usr/bin/env bash
# Times a cold CI run as the slowest CI machine would see it: a fresh clone of
# the committed HEAD, the compiler cache off, pinned to two cores. Prints each
# stage's wall and CPU time (from the run's own "stage" lines) and the totals.
# CI_TIME_CORES picks the cores (default 0,1); CI_TIME_CACHE=1 keeps the
# compiler cache on, for the warm figure. The clone is left in the folder
# printed first, for a second look.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${CI_TIME_CORES:-0,1}
ncores=$(awk -F, '{ print NF }' <<< "$cores")
dir=$(mktemp -d "${TMPDIR:-/tmp}/vt-ci-time.XXXXXX")
echo "clone: $dir"
git clone -q . "$dir/src"
cd "$dir/src"
if [ "${CI_TIME_CACHE:-0}" != 1 ]; then export CCACHE_DISABLE=1; fi
echo "cores: $cores; load before: $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%F %T') UTC"
start=$(date +%s)
/usr/bin/time -f 'total: %e s wall, %U s user, %S s system, %M KB peak' \
  taskset -c "$cores" env VT_JOBS="$ncores" CI=true bash .ci/run > "$dir/run.log" 2>&1 || {
  echo "the run failed; its log: $dir/run.log"; tail -20 "$dir/run.log"; exit 1; }
grep -E '^stage |^total: ' "$dir/run.log"
echo "wall (measured here): $(( $(date +%s) - start )) s; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
