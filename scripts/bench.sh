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
  "$build_dir/Benchmarks/$program/$program" "$@"
done
