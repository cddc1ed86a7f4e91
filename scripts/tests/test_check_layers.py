#!/usr/bin/env python3
"""The layering check against a small tree: clean, then each kind of fault."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "check-layers.py")

TREE = {
    "base/CMakeLists.txt": "vt_add_layer(base DEPS ZLIB::ZLIB)\n",
    "base/Thing.h": "#pragma once\n",
    "game/Low/CMakeLists.txt": "vt_add_layer(game_low DEPS base)\n",
    "game/Low/Low.h": '#pragma once\n#include "base/Thing.h"\n',
    "game/Top/CMakeLists.txt": "vt_add_layer(game_top\n  DEPS game_low)\n",
    "game/Top/README.md": "# game/Top\n\nInner folders, lowest first: Core, Combat, Catalogue\n",
    "game/Top/Core/Entity.h": '#pragma once\n#include "game/Low/Low.h"\n#include "base/Thing.h"\n',
    "game/Top/Combat/Damage.cpp": '#include "game/Top/Core/Entity.h"\n',
    "game/Top/Catalogue/Table.cpp": '#include "game/Top/Combat/Damage.h"\n#include "game/Top/Core/Entity.h"\n',
    "game/Top/Combat/Damage.h": "#pragma once\n",
    "game/Top/Core/tests/EntityTests.cpp": '#include "game/Top/Catalogue/Table.h"\n#include "testsupport/Fake.h"\n',
    "game/Top/Catalogue/Table.h": "#pragma once\n",
    "testsupport/Fake.h": "#pragma once\n",
}


def run(extra):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**TREE, **extra}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        out = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return out.returncode, out.stdout


class CheckLayers(unittest.TestCase):
    def test_a_tree_whose_includes_run_downward_passes(self):
        code, out = run({})
        self.assertEqual(code, 0, out)
        self.assertIn("every include runs downward", out)

    def test_each_fault_names_the_file_and_line(self):
        cases = [
            ("an inner folder includes one above it",
             {"game/Top/Core/Entity.cpp": '#include "game/Top/Core/Entity.h"\n#include "game/Top/Combat/Damage.h"\n'},
             "game/Top/Core/Entity.cpp:2: includes game/Top/Combat/Damage.h: Core lies below Combat"),
            ("a layer includes one it does not link",
             {"game/Low/Low.cpp": '\n#include "game/Top/Core/Entity.h"\n'},
             "game/Low/Low.cpp:2: includes game/Top/Core/Entity.h: layer game_low does not link game_top"),
            ("a source stands at the top of a split layer",
             {"game/Top/Loose.cpp": "int x;\n"},
             "game/Top/Loose.cpp:1: game/Top is split into inner folders"),
            ("an inner folder missing from the order",
             {"game/Top/Stray/Stray.cpp": "int x;\n"},
             "game/Top/Stray/Stray.cpp:1: inner folder Stray is not in game/Top/README.md's order"),
            ("a library file includes test support",
             {"game/Low/Low.cpp": '#include "testsupport/Fake.h"\n'},
             "game/Low/Low.cpp:1: includes testsupport/Fake.h, which no layer holds"),
            ("two headers include each other",
             {"game/Top/Core/A.h": '#pragma once\n#include "game/Top/Core/B.h"\n',
              "game/Top/Core/B.h": '#pragma once\n#include "game/Top/Core/A.h"\n'},
             "closing the circle"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                code, out = run(extra)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_transitive_links_are_allowed(self):
        code, out = run({"game/Top/Combat/Uses.cpp": '#include "base/Thing.h"\n'})
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
