#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs each of them. They are not tests: their
# figures go into docs/PERFORMANCE.md. Arguments are passed to every benchmark program, for
# example --benchmark_filter=logger.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

# Each folder below Benchmarks/ builds one program named after the folder.
programs=()
for folder in Benchmarks/*/; do
  programs+=("$(basename "$folder")")
done

build_dir="$root/build-bench"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAVELLO_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${programs[@]}"

export QT_QPA_PLATFORM=offscreen
for program in "${programs[@]}"; do
  echo "== $program"
  # The figures also go to build-bench/<program>.json, for the summaries below.
  rm -f "$build_dir/$program.json"
  "$build_dir/Benchmarks/$program/$program" --benchmark_out="$build_dir/$program.json" --benchmark_out_format=json "$@"
done

# The agent link against the npm package vscode-jsonrpc driving the same stand-in agent, in the
# same run, and the ratios (docs/PERFORMANCE.md). Skipped when a filter left the link out.
if grep -q BM_ConnectionToStandInAgent "$build_dir/AgentLinkBenchmark.json" 2>/dev/null; then
  echo "== vscode-jsonrpc reference"
  node Benchmarks/AgentLinkBenchmark/jsonrpcReference.mjs "$build_dir/Tests/Support/StandInAgent/StandInAgent" \
    | tee "$build_dir/vscode-jsonrpc.json"
  echo "== agent link summary"
  python3 Benchmarks/AgentLinkBenchmark/agentLinkSummary.py "$build_dir/AgentLinkBenchmark.json" "$build_dir/vscode-jsonrpc.json"
fi

# The code highlighting against the same highlight.js under Node, in the same run, and the ratios
# (docs/PERFORMANCE.md). Skipped when a filter left the highlighting out.
if grep -q BM_HighlightJsWarm "$build_dir/HighlightBenchmark.json" 2>/dev/null; then
  echo "== highlight.js under Node"
  node Benchmarks/HighlightBenchmark/highlightReference.mjs | tee "$build_dir/highlight-node.json"
  echo "== highlighting summary"
  python3 Benchmarks/HighlightBenchmark/highlightSummary.py "$build_dir/HighlightBenchmark.json" "$build_dir/highlight-node.json"
fi

# The updater's download and verification against curl and minisign with tar, in the same run
# (docs/PERFORMANCE.md). Skipped when a filter left them out.
if grep -q BM_DownloadManager "$build_dir/UpdateBenchmark.json" 2>/dev/null; then
  echo "== updater summary"
  python3 Benchmarks/UpdateBenchmark/updateSummary.py "$build_dir/UpdateBenchmark.json"
fi
