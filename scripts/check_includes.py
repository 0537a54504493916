#!/usr/bin/env python3
"""Checks that every area under src/ includes only what the include matrix allows.

The matrix is the table between the "include-matrix" markers of docs/ARCHITECTURE.md: each row names an
area, its floor and the same-floor areas it may also include. An area may include its own files, every
area on a lower floor and its declared neighbours. `src/testing/` is included only by tests. Operating-system
headers are included only under src/platform/, by tests and by test support, and by the few base files the
"os-header-exceptions" list of the same document names. Prints one "file:line: reason" per violation and
exits 1 when there is any.

Usage: check_includes.py [--root DIR]   (DIR holds src/ and docs/ARCHITECTURE.md; default: this checkout)
"""
import argparse
import os
import re
import sys

DOC = os.path.join("docs", "ARCHITECTURE.md")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
ROW = re.compile(r"^\|\s*`([a-z0-9_]+)`\s*\|\s*(\d+)\s*\|([^|]*)\|")
NAME = re.compile(r"`([a-z0-9_]+)`")
PATH = re.compile(r"`(src/[^`]+)`")
# Headers of the operating system and its window, sound and camera services.
OS_HEADER = re.compile(
    r"^(unistd|fcntl|pwd|grp|poll|dirent|dlfcn|signal|spawn|termios|netdb|pthread|sched|semaphore|syslog|"
    r"ifaddrs|execinfo|ucontext|sys/.*|netinet/.*|arpa/.*|linux/.*|asm/.*|X11/.*|SDL2?/.*|SDL.*|pulse/.*|"
    r"libv4l.*|xcb/.*|wayland-.*|windows|winsock2|ws2tcpip)\.h$")


def between(lines, name):
    """The lines between <!-- name:begin --> and <!-- name:end -->."""
    begin, end = f"<!-- {name}:begin -->", f"<!-- {name}:end -->"
    try:
        i = next(k for k, l in enumerate(lines) if l.strip() == begin)
        j = next(k for k, l in enumerate(lines) if k > i and l.strip() == end)
    except StopIteration:
        raise SystemExit(f"{DOC}: the {name} markers are missing")
    return lines[i + 1:j]


def read_matrix(doc_path):
    lines = open(doc_path, encoding="utf-8").read().splitlines()
    floors, neighbours = {}, {}
    for line in between(lines, "include-matrix"):
        m = ROW.match(line)
        if m:
            floors[m.group(1)] = int(m.group(2))
            neighbours[m.group(1)] = set(NAME.findall(m.group(3)))
    if not floors:
        raise SystemExit(f"{DOC}: the include matrix has no rows")
    exceptions = set()
    for line in between(lines, "os-header-exceptions"):
        exceptions.update(PATH.findall(line))
    return floors, neighbours, exceptions


def is_test(rel):
    return rel.endswith("_test.cpp") or rel.endswith("_fuzz.cpp") or rel.startswith("src/testing/")


def check(root):
    floors, neighbours, exceptions = read_matrix(os.path.join(root, DOC))
    problems = []
    src = os.path.join(root, "src")
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for f in sorted(filenames):
            if not f.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")
            parts = rel.split("/")
            area = parts[1] if len(parts) > 2 else "app"  # src/main.cpp belongs to the app
            if area not in floors:
                problems.append(f"{rel}:1: area '{area}' is not in the include matrix of {DOC}")
                continue
            test = is_test(rel)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
                for n, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quote, target = m.groups()
                    if quote == "<":
                        if OS_HEADER.match(target) and area != "platform" and not test and rel not in exceptions:
                            problems.append(f"{rel}:{n}: operating-system header <{target}> outside src/platform/")
                        continue
                    other = target.split("/")[0] if "/" in target else area
                    if other == area or other not in floors:
                        continue
                    if other == "testing":
                        if not test:
                            problems.append(f"{rel}:{n}: test support \"{target}\" in a production file")
                        continue
                    if test and area == "testing":
                        continue
                    if floors[other] < floors[area] or other in neighbours[area]:
                        continue
                    problems.append(f"{rel}:{n}: {area} (floor {floors[area]}) may not include {other} "
                                    f"(floor {floors[other]}): \"{target}\"")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = ap.parse_args()
    problems = check(args.root)
    for p in problems:
        print(p)
    if problems:
        print(f"include check: {len(problems)} include(s) break the matrix in {DOC}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
