#!/usr/bin/env python3
"""The libraries' layering, from their #include lines.

core < chart < output < request < {tools, app, serve}: a folder includes only its own headers and
those of the folders below it (the programs are peers and include none of each other). output/
is in rooms (jpeg/, files/, pages/): a room includes neither another room nor output/'s own files,
except the encoders' shared errors; output/'s own files may use every room. No two modules
(x.h with x.cpp) include each other, directly or round about. A project header is included by
its path from the source root ("output/files/file_writer.h"), so the path's first folder is the layer
it belongs to. Prints every offence; exits 1 if there is one.

Usage: include_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = {"core": 0, "chart": 1, "output": 2, "request": 3, "tools": 4, "app": 4, "serve": 4}
OUTPUT_ROOMS = {"jpeg", "files", "pages"}
# What output/'s rooms share from output/ itself.
ROOM_BASE = {"output/encode_errors.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    files = [p for folder in LAYERS if (root / folder).is_dir()
             for p in (root / folder).rglob("*") if p.suffix in (".h", ".cpp")]

    def room(parts):
        """The room of output/ a path lies in; "" for output/'s own files, None elsewhere."""
        if parts[0] != "output":
            return None
        return parts[1] if len(parts) > 2 and parts[1] in OUTPUT_ROOMS else ""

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
            mine, theirs = room(relative.parts), room(target.parts)
            if mine and theirs is not None and theirs != mine and name not in ROOM_BASE:
                where = f"output/{theirs}/" if theirs else "output/ itself"
                problems.append(f"{relative} includes {name} of {where}, "
                                f"which the room output/{mine}/ may not use")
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
