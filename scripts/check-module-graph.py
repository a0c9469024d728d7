#!/usr/bin/env python3
"""Checks the module graph the build declares against the code and against the docs.

Every module (a folder of Tool/Sources or Core/Sources) and every service (a folder of Services)
must link exactly the modules its files include: a module that one of its headers includes as a
PUBLIC dependency, since whoever includes that header needs it too, and a module only its .cpp
files include, or only its QML files import, as a PRIVATE one. A service's links are all PRIVATE. docs/module-graph.dot must be
what scripts/module-graph.sh writes now.

usage: check-module-graph.py [source folder]
"""

import filecmp
import re
import subprocess
import sys
import tempfile
from pathlib import Path

MODULE_ROOTS = ("Tool/Sources", "Core/Sources")
SERVICE_ROOT = "Services"
CHECKED_IN_GRAPH = "docs/module-graph.dot"

NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+) \];$')
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"(?: \[ style = (\w+) \])?')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
# A view imports another module's QML types, which its QML plugin brings: the module links it.
QML_IMPORT = re.compile(r'^\s*import\s+Navello\.(\w+)', re.MULTILINE)
# `cmake --graphviz` draws a PUBLIC link solid, a PRIVATE one dotted, an INTERFACE one dashed.
VISIBILITY = {None: "PUBLIC", "dotted": "PRIVATE", "dashed": "INTERFACE"}


def declared_links(graph_text):
    """From a graphviz file: {target: {linked target: visibility}}, every target, the executables."""
    names, executables, links = {}, set(), {}
    for line in graph_text.splitlines():
        if node := NODE.match(line):
            names[node[1]] = node[2]
            if node[3] == "egg":
                executables.add(node[2])
        elif edge := EDGE.match(line):
            if edge[1] in names and edge[2] in names:
                links.setdefault(names[edge[1]], {})[names[edge[2]]] = VISIBILITY[edge[3]]
    return links, set(names.values()), executables


def owner_of(path, source, units):
    """The unit (module or service) whose folder holds path, if any."""
    path = path.resolve()
    return next((name for name, folder in units.items() if path.is_relative_to(source / folder)), None)


def resolve(include, quoted, including_file, unit_folder, source):
    """The file an include names, searched as the compiler does for a module: the including
    file's folder (quoted form only), the module's own folder, then the folders holding modules."""
    candidates = [including_file.parent] if quoted else []
    candidates += [source / unit_folder] + [source / root for root in MODULE_ROOTS]
    for folder in candidates:
        if (folder / include).is_file():
            return folder / include
    return None


def included_units(name, folder, source, units):
    """{included unit: (visibility it needs, a file that includes it)} for one unit's files."""
    needed = {}
    for path in sorted((source / folder).rglob("*")):
        if path.suffix == ".qml":
            for imported in QML_IMPORT.findall(path.read_text(encoding="utf-8")):
                if imported in units and imported != name and imported not in needed:
                    needed[imported] = ("PRIVATE", path.relative_to(source))
            continue
        if path.suffix not in (".h", ".cpp"):
            continue
        visibility = "PUBLIC" if path.suffix == ".h" else "PRIVATE"
        for quote, include in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = resolve(include, quote == '"', path, folder, source)
            owner = owner_of(target, source, units) if target else None
            if owner is None or owner == name:
                continue
            if owner not in needed or (visibility == "PUBLIC" and needed[owner][0] == "PRIVATE"):
                needed[owner] = (visibility, path.relative_to(source))
    return needed


def unit_folders(source, targets):
    """{target: folder} for the graph's modules and services, which are named after their folder."""
    roots = MODULE_ROOTS + (SERVICE_ROOT,)
    return {target: Path(root) / target for target in sorted(targets) for root in roots
            if (source / root / target / "CMakeLists.txt").is_file()}


def link_problems(name, declared, needed, executable):
    problems = []
    for linked, (visibility, example) in sorted(needed.items()):
        if executable:
            visibility = "PRIVATE"
        if linked not in declared:
            problems.append(f"{name} includes {linked} ({example}) but does not link it: add it as {visibility}")
        elif declared[linked] != visibility:
            reason = f"a header includes it ({example})" if visibility == "PUBLIC" else "none of its headers includes it"
            problems.append(f"{name} links {linked} {declared[linked]}, but {reason}: make it {visibility}")
    for linked in sorted(set(declared) - set(needed)):
        problems.append(f"{name} links {linked} but includes none of its headers: remove it")
    return problems


def main():
    source = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
    problems = []
    with tempfile.TemporaryDirectory() as work:
        graph = Path(work) / "module-graph.dot"
        subprocess.run(["bash", str(source / "scripts/module-graph.sh"), str(graph)], check=True)
        if not filecmp.cmp(graph, source / CHECKED_IN_GRAPH, shallow=False):
            problems.append(f"{CHECKED_IN_GRAPH} is not the graph the build declares: run scripts/module-graph.sh")
        links, targets, executables = declared_links(graph.read_text(encoding="utf-8"))

    units = unit_folders(source, targets)
    for name, folder in units.items():
        declared = {linked: visibility for linked, visibility in links.get(name, {}).items() if linked in units}
        needed = included_units(name, folder, source, units)
        problems += link_problems(name, declared, needed, name in executables)

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
