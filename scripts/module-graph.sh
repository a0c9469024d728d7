#!/usr/bin/env bash
# Writes the module graph as the build declares it, from `cmake --graphviz` on a product
# configure (no tests): the product's libraries and programs and what each links.
#   scripts/module-graph.sh [output]    docs/module-graph.dot unless an output file is named
# Render it with graphviz: dot -Tsvg docs/module-graph.dot -o module-graph.svg
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$root/docs/module-graph.dot}"

work="$(mktemp -d /tmp/navello-graph.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$root/cmake/GraphVizOptions.cmake" "$work/CMakeGraphVizOptions.cmake"
cmake -S "$root" -B "$work" -G Ninja -DNAVELLO_TESTS=OFF --graphviz="$work/module-graph.dot" >/dev/null
cp "$work/module-graph.dot" "$output"
