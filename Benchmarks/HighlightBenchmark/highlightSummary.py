"""Prints the wrapper's warm highlight against Node's for each language, the first load and the
memory of an engine, from the JSON of HighlightBenchmark and of highlightReference.mjs
(docs/PERFORMANCE.md). With repetitions, the medians count."""
import json
import sys

ours = json.load(open(sys.argv[1]))
node = json.load(open(sys.argv[2]))
runs = ours["benchmarks"]
# The engine's memory is measured once per process, never repeated.
counters = {key: run[key] for run in runs for key in ("firstEngineMB", "firstEngineAnonMB", "firstEngineFileMB", "nextEngineMB")
            if key in run}
if any(run.get("aggregate_name") == "median" for run in runs):
    runs = [run for run in runs if run.get("aggregate_name") == "median"]
times = {(run["name"].split("/")[0], run.get("label", "")): run["real_time"] for run in runs}
for language in ("swift", "cpp"):
    warm = times.get(("BM_HighlightJsWarm", language))
    block = times.get(("BM_HighlightedCodeBlock", language))
    if warm is None:
        continue
    print(f"{language}: node {node[language]:.2f} ms, highlight.js in the engine {warm:.2f} ms "
          f"({warm / node[language]:.1f}x), whole code block {block:.2f} ms ({block / node[language]:.1f}x)")
load = [time for (name, _), time in times.items() if name == "BM_FirstLoadAndHighlight"]
if load:
    print(f"first load and highlight on a new thread: {load[0]:.0f} ms")
if counters:
    print(f"resident memory added: first engine {counters['firstEngineMB']:.1f} MB "
          f"({counters['firstEngineAnonMB']:.1f} MB its own, {counters['firstEngineFileMB']:.1f} MB of mapped files), "
          f"another engine {counters['nextEngineMB']:.1f} MB")
