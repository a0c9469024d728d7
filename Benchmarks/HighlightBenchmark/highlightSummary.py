"""Prints the wrapper's warm highlight against Node's for each language, from the JSON of
HighlightBenchmark and of highlightReference.mjs (docs/PERFORMANCE.md)."""
import json
import sys

ours = json.load(open(sys.argv[1]))
node = json.load(open(sys.argv[2]))
times = {}
for run in ours["benchmarks"]:
    if run.get("run_type") == "aggregate":
        continue
    times[(run["name"].split("/")[0], run.get("label", ""))] = run["real_time"]
for language in ("swift", "cpp"):
    warm = times.get(("BM_HighlightJsWarm", language))
    block = times.get(("BM_HighlightedCodeBlock", language))
    if warm is None:
        continue
    print(f"{language}: node {node[language]:.2f} ms, highlight.js in the engine {warm:.2f} ms "
          f"({warm / node[language]:.1f}x), whole code block {block:.2f} ms ({block / node[language]:.1f}x)")
load = [run["real_time"] for run in ours["benchmarks"] if run["name"].startswith("BM_FirstLoadAndHighlight")]
if load:
    print(f"first load and highlight on a new thread: {load[0]:.0f} ms")
