#!/usr/bin/env python3
"""The libraries' layering, from their #include lines.

core < chart < output < {tools, app}: a folder includes only its own headers and those of the
folders below it (tools and app are peers and include neither each other), and no two modules
(x.h with x.cpp) include each other, directly or round about. A project header is included by
its path from the source root ("output/file_writer.h"), so the path's first folder is the layer
it belongs to. Prints every offence; exits 1 if there is one.

Usage: include_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = {"core": 0, "chart": 1, "output": 2, "tools": 3, "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    files = [p for folder in LAYERS for p in (root / folder).rglob("*")
             if p.suffix in (".h", ".cpp")]

    def module(path):
        return path.with_suffix("").as_posix()

    problems = []
    uses = {}
    for path in files:
        relative = path.relative_to(root)
        here = relative.parts[0]
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = pathlib.PurePosixPath(name)
            if not (root / target).is_file():
                problems.append(f"{relative} includes \"{name}\", which is no path from the "
                                "source root")
                continue
            there = target.parts[0]
            if there not in LAYERS:
                problems.append(f"{relative} includes {name} of {there}/, which is no library")
                continue
            if there != here and LAYERS[there] >= LAYERS[here]:
                problems.append(f"{relative} includes {name} of {there}/, "
                                f"which {here}/ may not use")
            if module(target) != module(relative):
                uses.setdefault(module(relative), set()).add(module(target))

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
