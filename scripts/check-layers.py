#!/usr/bin/env python3
"""Checks that every include runs downward.

Layers: each folder whose CMakeLists.txt calls vt_add_layer(NAME DEPS ...) is a
layer; its files may include their own layer and the layers its DEPS name
(and theirs, as the links are public). Tests (files under a tests/ folder)
and program entries (main/) may include testsupport/ too. bench/, fuzz/, tools/ and testsupport/ link
everything and are not checked.

Inner folders: a layer folder whose README.md holds a line
"Inner folders, lowest first: A, B, C" is split by topic; a file in inner
folder X (its tests included) may include files of inner folders at or below
X in that order, never one above or beside it outside the order. Tests
(X/tests/) may reach every inner folder of their layer: a test of a low
folder often needs the whole class table registered. A layer so split keeps
no source at its top. Header include circles are refused everywhere.

Prints "file:line: ..." for each fault and exits 1; exits 0 when clean.
With --drawing FOLDER (a split layer, e.g. game/Characters) it prints instead
which inner folders each inner folder's sources include, highest first.
Run from anywhere; reads the files git knows of in the checkout (or in the
folder given as --root, every file when it is no checkout).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UNCHECKED = ("bench/", "fuzz/", "tools/", "testsupport/", "build/", "cmake/", "scripts/", "docs/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ORDER = re.compile(r"^Inner folders, lowest first:\s*(.+?)\s*\.?\s*$")


def tracked_files():
    run = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                         cwd=ROOT, capture_output=True, text=True)
    if run.returncode != 0:
        return [os.path.relpath(os.path.join(d, f), ROOT) for d, _, names in os.walk(ROOT) for f in names]
    return [f for f in run.stdout.splitlines() if os.path.exists(os.path.join(ROOT, f))]


def read_layers(files):
    """Layer folder -> (name, deps); name -> folder."""
    layers = {}
    for f in files:
        if os.path.basename(f) != "CMakeLists.txt":
            continue
        text = open(os.path.join(ROOT, f), encoding="utf-8").read()
        for m in re.finditer(r"vt_add_layer\(\s*(\w+)([^)]*)\)", text):
            name, rest = m.group(1), m.group(2)
            deps = set()
            d = re.search(r"\bDEPS\b(.*?)(?:\bEXCLUDE\b|$)", rest, re.S)
            if d:
                deps = {t for t in d.group(1).split() if re.fullmatch(r"\w+", t)}
            folder = os.path.dirname(f)
            old = layers.get(folder)
            layers[folder] = (name, deps | (old[1] if old else set()))
    return layers


def closure(name, deps_of):
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        for d in deps_of.get(n, ()):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def read_order(folder):
    path = os.path.join(ROOT, folder, "README.md")
    if not os.path.exists(path):
        return None
    for line in open(path, encoding="utf-8"):
        m = ORDER.match(line.strip())
        if m:
            return [p.strip().strip("`").rstrip("/") for p in m.group(1).split(",") if p.strip()]
    return None


def layer_of(path, folders):
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    global ROOT
    drawing = None
    args = sys.argv[1:]
    while len(args) >= 2:
        if args[0] == "--root":
            ROOT = os.path.abspath(args[1])
        elif args[0] == "--drawing":
            drawing = args[1].rstrip("/")
        args = args[2:]
    links = {}
    files = tracked_files()
    layers = read_layers(files)
    deps_of = {name: deps for name, deps in layers.values()}
    allowed = {folder: closure(name, deps_of) | {name} for folder, (name, _) in layers.items()}
    orders = {folder: read_order(folder) for folder in layers}
    faults = []
    sources = [f for f in files if f.endswith((".h", ".cpp")) and not f.startswith(UNCHECKED)]
    header_edges = {}

    def inner_of(path, folder):
        rest = path[len(folder) + 1:]
        head = rest.split("/", 1)[0]
        return head if "/" in rest and head != "tests" else None

    for f in sources:
        folder = layer_of(f, layers)
        if folder is None:
            continue
        name = layers[folder][0]
        order = orders[folder]
        is_test = "/tests/" in f
        # Test builds' program entries hold the test entity of testsupport/.
        may_use_testsupport = is_test or "/main/" in f
        own_inner = inner_of(f, folder) if order else None
        if order and own_inner is None:
            faults.append(f"{f}:1: {folder} is split into inner folders ({', '.join(order)}); "
                          "this file stands at its top, outside them")
        elif order and own_inner not in order:
            faults.append(f"{f}:1: inner folder {own_inner} is not in {folder}/README.md's order")
        for lineno, line in enumerate(open(os.path.join(ROOT, f), encoding="utf-8", errors="replace"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if not os.path.exists(os.path.join(ROOT, target)):
                continue  # a system or same-folder include
            if f.endswith(".h") and target.endswith(".h"):
                header_edges.setdefault(f, []).append((target, lineno))
            if may_use_testsupport and target.startswith("testsupport/"):
                continue
            tfolder = layer_of(target, layers)
            if tfolder is None:
                faults.append(f"{f}:{lineno}: includes {target}, which no layer holds")
                continue
            tname = layers[tfolder][0]
            if tname not in allowed[folder]:
                faults.append(f"{f}:{lineno}: includes {target}: layer {name} does not link {tname} "
                              f"(its DEPS in {folder}/CMakeLists.txt)")
                continue
            if tfolder == folder and order and own_inner in order and not is_test:
                tinner = inner_of(target, folder)
                if tinner != own_inner:
                    links.setdefault((folder, own_inner), set()).add(tinner)
                if tinner not in order:
                    faults.append(f"{f}:{lineno}: includes {target}, outside {folder}'s inner folders")
                elif order.index(tinner) > order.index(own_inner):
                    faults.append(f"{f}:{lineno}: includes {target}: {own_inner} lies below {tinner} "
                                  f"(order in {folder}/README.md: {', '.join(order)})")

    # Header circles: a depth-first walk over header-to-header includes.
    state = {}
    stack = []

    def walk(h):
        state[h] = 1
        stack.append(h)
        for t, lineno in header_edges.get(h, ()):
            if state.get(t) == 1:
                cycle = stack[stack.index(t):] + [t]
                faults.append(f"{h}:{lineno}: includes {t}, closing the circle {' -> '.join(cycle)}")
            elif t not in state:
                walk(t)
        stack.pop()
        state[h] = 2

    sys.setrecursionlimit(10000)
    for h in sorted(header_edges):
        if h not in state:
            walk(h)

    if drawing:
        order = orders.get(drawing) or []
        width = max((len(x) for x in order), default=0)
        for inner in reversed(order):
            below = sorted(links.get((drawing, inner), ()), key=lambda x: order.index(x) if x in order else -1,
                           reverse=True)
            print(f"{inner:>{width}} -> {', '.join(below) if below else '(nothing of the layer)'}")
        return 1 if faults else 0

    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    print(f"check-layers: {len(sources)} files, every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
