#!/usr/bin/env python3
"""Tests of the include check: a small source tree per case, checked against the real matrix of this
checkout's docs/ARCHITECTURE.md."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CHECK = os.path.join(HERE, "check_includes.py")


def run_check(files):
    """Runs the check over a tree holding the real matrix and the given {path: text}; (exit code, output)."""
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "docs"))
        shutil.copy(os.path.join(ROOT, "docs", "ARCHITECTURE.md"), os.path.join(tmp, "docs"))
        for rel, text in files.items():
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)
        p = subprocess.run([sys.executable, CHECK, "--root", tmp], capture_output=True, text=True)
        return p.returncode, p.stdout


class IncludeCheck(unittest.TestCase):
    def test_the_checkout_passes(self):
        p = subprocess.run([sys.executable, CHECK, "--root", ROOT], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout)

    def test_cases(self):
        # (name, files, the offending "file:line" or None when the tree is allowed)
        cases = [
            ("downward and own area", {"src/render/a.cpp": '#include "render/a.h"\n#include "base/log.h"\n'}, None),
            ("upward include", {"src/base/x.h": '#pragma once\n#include "render/frame.h"\n'}, "src/base/x.h:2"),
            ("feature area into the renderer", {"src/render/p.cpp": '#include "show/s.h"\n'}, "src/render/p.cpp:1"),
            ("undeclared same-floor neighbour", {"src/media/m.cpp": '#include "project/project.h"\n'},
             "src/media/m.cpp:1"),
            ("declared same-floor neighbour", {"src/mapping/m.cpp": '#include "project/project.h"\n'}, None),
            ("test support in production", {"src/show/e.h": '#include "testing/temp_dir.h"\n'}, "src/show/e.h:1"),
            ("test support in a test", {"src/show/e_test.cpp": '#include "testing/temp_dir.h"\n'}, None),
            ("system header in an area", {"src/control/c.cpp": "#include <vector>\n#include <sys/socket.h>\n"},
             "src/control/c.cpp:2"),
            ("system header in the platform", {"src/platform/n.cpp": "#include <sys/socket.h>\n"}, None),
            ("system header in a test", {"src/base/a_test.cpp": "#include <unistd.h>\n"}, None),
            ("named base exception", {"src/base/atomic_file.cpp": "#include <fcntl.h>\n"}, None),
            ("other base file", {"src/base/log.cpp": "#include <unistd.h>\n"}, "src/base/log.cpp:1"),
            ("area missing from the matrix", {"src/newarea/n.cpp": "\n"}, "src/newarea/n.cpp:1"),
        ]
        for name, files, offending in cases:
            with self.subTest(name):
                code, out = run_check(files)
                if offending is None:
                    self.assertEqual((code, out), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertTrue(out.startswith(offending + ":"), out)
                    self.assertEqual(len(out.splitlines()), 1, out)


if __name__ == "__main__":
    unittest.main()
