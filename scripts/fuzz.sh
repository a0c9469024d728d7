#!/usr/bin/env bash
# Builds the message framer's fuzz target with clang's libFuzzer and runs it for a bounded time.
# The search is not part of CI; the saved inputs in Tests/Fuzz/seeds are, replayed by a test of the
# normal build. Installs clang and its runtime libraries from Debian when they are missing.
#   scripts/fuzz.sh [seconds]    (default 300)
# The corpus grows in build-fuzz/corpus; a finding is written to build-fuzz/ as crash-* and the
# script fails. A finding, once fixed, goes into Tests/Fuzz/seeds, so CI keeps checking it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-300}"

fuzzer_runtime=(/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
if ! command -v clang++-14 >/dev/null 2>&1 || [ ! -e "${fuzzer_runtime[0]}" ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends clang-14 libclang-rt-14-dev
fi

build_dir="$root/build-fuzz"
cmake -S Tests/Fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build_dir"

mkdir -p "$build_dir/corpus"
cp -n Tests/Fuzz/seeds/* "$build_dir/corpus/"
cd "$build_dir"
# Long inputs from the start: the header limit and the buffer's compaction lie beyond 64 KiB.
./MessageFramerFuzzer -max_total_time="$seconds" -max_len=140000 -len_control=0 -print_final_stats=1 corpus
