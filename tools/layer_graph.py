#!/usr/bin/env python3
"""Draws the include graph between the engine's layers and the folders above them.

Reads every `#include "..."` line under engine/, backends/, services/, game/ and app/, groups files by layer (an
engine sub-folder, or a top folder), and prints the layer graph, its cycles (strongly connected components with more
than one layer) and every include that goes against the declared order below. `--dot FILE` writes a Graphviz graph
(render it with `dot -Tsvg FILE`); `--check` exits non-zero when there is a cycle, a backward include, or a layer's
private header (engine/<layer>/internal/) included from outside the layer.

    tools/layer_graph.py [--root DIR] [--dot FILE] [--check] [--quiet] [--folders]
"""
import argparse
import os
import re
import sys
from collections import defaultdict

# The declared order, lowest first, as CMakeLists.txt links the layers. Layers on one rank are siblings: none may
# include another.
RANKS = [
    ["core"],
    ["data"],
    ["platform"],
    ["physics", "tween", "audio"],
    ["render"],
    ["ui"],
    ["anim"],  # animates interface graphics as well as renderers
    ["input"],
    ["top", "setup"],  # type registration and the world dump; the app context's installation
    ["services"],
    ["backends"],
    ["game"],
    ["app"],
]
# Folders that belong to a layer under another name.
ALIASES = {"events": "core"}
TOP = ["engine", "backends", "services", "game", "app"]
PRIVATE = re.compile(r"^engine/([^/]+)/internal/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer of a repository-relative path, or None when it is outside the graph."""
    parts = path.split("/")
    if not parts or parts[0] not in TOP:
        return None
    if parts[0] == "engine":
        if len(parts) < 3:
            return None
        return ALIASES.get(parts[1], parts[1])
    return parts[0]


def rank_of(layer):
    for i, names in enumerate(RANKS):
        if layer in names:
            return i
    return None


def scan(root):
    """Yields (file, line number, included path) for every quoted include under the top folders."""
    for top in TOP:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".inl")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            yield rel, number, m.group(1)


def strongly_connected(nodes, edges):
    """Tarjan's algorithm; returns the components, each sorted, in a stable order."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(sorted(comp))

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return sorted(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--dot", help="write a Graphviz graph of the layers to this file")
    ap.add_argument("--check", action="store_true", help="exit 1 on a cycle or a backward include")
    ap.add_argument("--quiet", action="store_true", help="print only the summary")
    ap.add_argument("--folders", action="store_true", help="one node per engine folder (no folder folded into another)")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    if args.folders:
        ALIASES.clear()

    edges = defaultdict(lambda: defaultdict(int))  # from layer -> to layer -> include count
    nodes = set()
    backward = []
    private = []  # an engine/<layer>/internal/ header included from outside its layer
    for path, number, included in scan(root):
        src, dst = layer_of(path), layer_of(included)
        if src is None:
            continue
        m = PRIVATE.match(included)
        if m and not path.startswith(f"engine/{m.group(1)}/"):
            private.append((path, number, included))
        nodes.add(src)
        if dst is None or dst == src:
            continue
        nodes.add(dst)
        edges[src][dst] += 1
        rs, rd = rank_of(src), rank_of(dst)
        if rs is None or rd is None or rd >= rs:
            backward.append((path, number, included, src, dst))

    components = strongly_connected(nodes, {k: set(v) for k, v in edges.items()})
    cycles = [c for c in components if len(c) > 1]

    ordered = sorted(nodes, key=lambda n: (rank_of(n) if rank_of(n) is not None else 99, n))
    if not args.quiet:
        print("Layer graph (includes between layers, with their counts):")
        for src in ordered:
            outs = ", ".join(f"{d} ({edges[src][d]})" for d in ordered if d in edges[src])
            print(f"  {src:9} -> {outs if outs else '-'}")
        print()
        print("Cycles (strongly connected components of more than one layer):")
        for c in cycles:
            print("  " + " <-> ".join(c))
        if not cycles:
            print("  none")
        print()
        print("Backward includes (against the declared order):")
        for path, number, included, src, dst in backward:
            print(f"  {path}:{number}: {src} -> {dst}: \"{included}\"")
        if not backward:
            print("  none")
        print()
        print("Private headers (engine/<layer>/internal/) included from outside their layer:")
        for path, number, included in private:
            print(f"  {path}:{number}: \"{included}\"")
        if not private:
            print("  none")
        print()
    layer_edges = sum(len(v) for v in edges.values())
    mutual = sorted({tuple(sorted((a, b))) for a in edges for b in edges[a] if a in edges.get(b, {})})
    if not args.quiet:
        print("Layers that include each other: " + (", ".join(f"{a} <-> {b}" for a, b in mutual) or "none"))
    print(f"layers {len(nodes)}, layer edges {layer_edges}, mutual pairs {len(mutual)}, cycles {len(cycles)} "
          f"(largest {max((len(c) for c in cycles), default=0)} layers), backward includes {len(backward)} "
          f"in {len({(b[3], b[4]) for b in backward})} layer edges, private includes {len(private)}")

    if args.dot:
        bad = {(b[3], b[4]) for b in backward}
        with open(args.dot, "w", encoding="utf-8") as f:
            f.write("digraph layers {\n  rankdir=BT;\n  node [shape=box, fontname=\"sans\"];\n")
            for i, names in enumerate(RANKS):
                present = [n for n in names if n in nodes]
                if present:
                    f.write(f"  {{ rank=same; {' '.join(present)} }}\n")
            for src in ordered:
                for dst in ordered:
                    if dst in edges[src]:
                        style = ' [color=red, penwidth=2]' if (src, dst) in bad else ""
                        f.write(f"  {src} -> {dst}{style};\n")
            f.write("}\n")

    if args.check and (cycles or backward or private):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
