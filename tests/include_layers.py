#!/usr/bin/env python3
"""The libraries' layering, from their #include lines.

core < chart < output < {tools, app}: a folder includes only its own headers and those of the
folders below it (tools and app are peers and include neither each other), and no two modules
(x.h with x.cpp) include each other, directly or round about. Prints every offence; exits 1 if
there is one.

Usage: include_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = {"core": 0, "chart": 1, "output": 2, "tools": 3, "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(root, path):
    return path.relative_to(root).parts[0]


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    files = [p for folder in LAYERS for p in (root / folder).rglob("*")
             if p.suffix in (".h", ".cpp")]
    headers = {}
    for path in files:
        if path.suffix == ".h":
            if path.name in headers:
                print(f"two headers are named {path.name}: {headers[path.name]} and {path}")
                return 1
            headers[path.name] = path

    def module(path):
        return path.with_suffix("").relative_to(root).as_posix()

    problems = []
    uses = {}
    for path in files:
        here = folder_of(root, path)
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = headers.get(pathlib.PurePath(name).name)
            if target is None:
                continue  # a header of a library outside the tree
            there = folder_of(root, target)
            if there != here and LAYERS[there] >= LAYERS[here]:
                problems.append(f"{path.relative_to(root)} includes {name} of {there}/, "
                                f"which {here}/ may not use")
            if module(target) != module(path):
                uses.setdefault(module(path), set()).add(module(target))

    # A cycle between modules, by depth-first search.
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(uses.get(node, ())):
            if state.get(nxt) == "open":
                cycle = stack[stack.index(nxt):] + [nxt]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(uses):
        if node not in state:
            visit(node)

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
