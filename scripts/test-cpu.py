#!/usr/bin/env python3
"""Runs a build folder's ctest tests and prints each one's CPU time (user +
system of the test and every process it starts), its wall time and whether it
passed, largest CPU first, with the total. CPU time, unlike ctest's wall
times, does not depend on what else runs, so it shows which tests make a run
on few cores slow.

    scripts/test-cpu.py [-j JOBS] [-R REGEX] [-n TOP] BUILD_DIR

Run it under the sanitizer environment the run uses (ASAN_OPTIONS and so on)."""
import argparse
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    ap.add_argument("-R", "--regex", default="")
    ap.add_argument("-n", "--top", type=int, default=40)
    args = ap.parse_args()

    cmd = ["ctest", "--test-dir", args.build_dir, "--show-only=json-v1"]
    if args.regex:
        cmd += ["-R", args.regex]
    tests = json.loads(subprocess.check_output(cmd))["tests"]

    def run(test):
        env = dict(os.environ)
        cwd = args.build_dir
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                for kv in prop["value"]:
                    k, _, v = kv.partition("=")
                    env[k] = v
            elif prop["name"] == "WORKING_DIRECTORY":
                cwd = prop["value"]
        start = time.monotonic()
        proc = subprocess.Popen(test["command"], cwd=cwd, env=env,
                                stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        # wait4 gives the child's usage including the children it waited for.
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status
        wall = time.monotonic() - start
        return (usage.ru_utime + usage.ru_stime, wall, status == 0,
                test["name"])

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(run, tests))
    results.sort(reverse=True)
    for cpu, wall, ok, name in results[:args.top]:
        print(f"{cpu:8.1f} s cpu {wall:8.1f} s wall  {'ok  ' if ok else 'FAIL'} {name}")
    total = sum(r[0] for r in results)
    failed = [r[3] for r in results if not r[2]]
    print(f"{len(results)} tests, {total:.1f} s cpu in all"
          + (f"; failed: {' '.join(failed)}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
