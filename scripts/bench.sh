#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them. They are not tests: their figures
# go into docs/PERFORMANCE.md.
#   bash scripts/bench.sh                          every program under Benchmarks/
#   bash scripts/bench.sh HighlightBenchmark ...   only these programs (built and run alone)
#   bash scripts/bench.sh [programs] -- ARGS       ARGS go to every program run, for example
#                                                  --benchmark_filter=Sequential
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# Each folder below Benchmarks/ builds one program named after the folder.
programs=()
benchmark_arguments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; benchmark_arguments=("$@"); break ;;
    -*) echo "unknown option: $1 (arguments for the programs go after --)" >&2; exit 64 ;;
    *)
      if [ ! -d "Benchmarks/$1" ]; then
        echo "no benchmark program $1; there are: $(cd Benchmarks && ls -d */ | tr -d / | tr '\n' ' ')" >&2
        exit 64
      fi
      programs+=("$1") ;;
  esac
  shift
done
if [ ${#programs[@]} -eq 0 ]; then
  for folder in Benchmarks/*/; do
    programs+=("$(basename "$folder")")
  done
fi

bash scripts/setup.sh

build_dir="$root/build-bench"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAVELLO_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${programs[@]}"

ran() {
  local program
  for program in "${programs[@]}"; do
    [ "$program" = "$1" ] && return 0
  done
  return 1
}

export QT_QPA_PLATFORM=offscreen
for program in "${programs[@]}"; do
  echo "== $program"
  # The figures also go to build-bench/<program>.json, for the summaries below.
  rm -f "$build_dir/$program.json"
  "$build_dir/Benchmarks/$program/$program" --benchmark_out="$build_dir/$program.json" --benchmark_out_format=json \
    "${benchmark_arguments[@]}"
done

# The agent link against the npm package vscode-jsonrpc driving the same stand-in agent, in the
# same run, and the ratios (docs/PERFORMANCE.md). Skipped when a filter left the link out.
if ran AgentLinkBenchmark && grep -q BM_ConnectionToStandInAgent "$build_dir/AgentLinkBenchmark.json"; then
  echo "== vscode-jsonrpc reference"
  node Benchmarks/AgentLinkBenchmark/jsonrpcReference.mjs "$build_dir/Tests/Support/StandInAgent/StandInAgent" \
    | tee "$build_dir/vscode-jsonrpc.json"
  echo "== agent link summary"
  python3 Benchmarks/AgentLinkBenchmark/agentLinkSummary.py "$build_dir/AgentLinkBenchmark.json" "$build_dir/vscode-jsonrpc.json"
fi

# The code highlighting against the same highlight.js under Node, in the same run, and the ratios
# (docs/PERFORMANCE.md). Skipped when a filter left the highlighting out.
if ran HighlightBenchmark && grep -q BM_HighlightJsWarm "$build_dir/HighlightBenchmark.json"; then
  echo "== highlight.js under Node"
  node Benchmarks/HighlightBenchmark/highlightReference.mjs | tee "$build_dir/highlight-node.json"
  echo "== highlighting summary"
  python3 Benchmarks/HighlightBenchmark/highlightSummary.py "$build_dir/HighlightBenchmark.json" "$build_dir/highlight-node.json"
fi

# The updater's download and verification against curl and minisign with tar, in the same run
# (docs/PERFORMANCE.md). Skipped when a filter left them out.
if ran UpdateBenchmark && grep -q BM_DownloadManager "$build_dir/UpdateBenchmark.json"; then
  echo "== updater summary"
  python3 Benchmarks/UpdateBenchmark/updateSummary.py "$build_dir/UpdateBenchmark.json"
fi
