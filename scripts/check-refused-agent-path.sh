#!/usr/bin/env bash
# check-refused-agent-path.sh <source folder>: configures a throw-away build folder as
# scripts/run.sh configures build-run/, first with an agent path that names no file, which must
# fail, then plainly, which must succeed with the stand-in agent. Configure only, no build.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d /tmp/navello-agent-path.XXXXXX)"
trap 'rm -rf "$work"' EXIT

configure() {
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVELLO_TESTS=OFF "$@"
}

if configure -DNAVELLO_AGENT_PATH="$work/no-agent" >"$work/refused.log" 2>&1; then
  echo "a configure with an agent path that names no file succeeded" >&2
  exit 1
fi
if ! grep -q "NAVELLO_AGENT_PATH names no file" "$work/refused.log"; then
  echo "the configure failed, but not on the agent path:" >&2
  cat "$work/refused.log" >&2
  exit 1
fi
echo "the agent path that names no file was refused"

if ! configure >"$work/plain.log" 2>&1; then
  echo "a plain configure after the refused agent path failed:" >&2
  cat "$work/plain.log" >&2
  exit 1
fi
kept="$(sed -n 's/^NAVELLO_AGENT_PATH:[A-Z]*=//p' "$work/build/CMakeCache.txt")"
if [ -n "$kept" ]; then
  echo "the cache still names an agent: $kept" >&2
  exit 1
fi
echo "the plain configure that followed succeeded with the stand-in agent"
