"""Prints the updater's download and verify-plus-extract times against curl and against
minisign with tar, from the JSON of UpdateBenchmark (docs/PERFORMANCE.md)."""
import json
import statistics
import sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
times = {}
for run in runs:
    if run.get("run_type") == "aggregate":
        continue
    times.setdefault(run["name"].split("/")[0], []).append(run["real_time"])
median = {name: statistics.median(values) for name, values in times.items()}
if "BM_DownloadManager" in median and "BM_Curl" in median:
    ours, curl = median["BM_DownloadManager"], median["BM_Curl"]
    print(f"download 100 MB: download manager {ours:.0f} ms, curl {curl:.0f} ms, "
          f"speed {curl / ours:.2f} of curl's (goal at least 0.8)")
if "BM_VerifyAndExtract" in median and "BM_MinisignAndTar" in median:
    ours, tools = median["BM_VerifyAndExtract"], median["BM_MinisignAndTar"]
    print(f"verify and extract: ours {ours:.0f} ms, minisign -V + tar xzf {tools:.0f} ms, "
          f"{ours / tools:.2f} times their time (goal at most 1.2)")
