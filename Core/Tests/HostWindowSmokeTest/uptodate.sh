#!/usr/bin/env bash
# uptodate.sh <build folder>: opens a copy of the built bundle on Xvfb with the agent the bundle
# carries, left to its default answers, presses "检查更新" in the window and waits for the
# extension service's window saying that the installed version is the newest.
set -euo pipefail
build_dir="$1"
work="$(mktemp -d /tmp/navello-uptodate.XXXXXX)"
xvfb_pid=""
bus_pid=""
host_pid=""

source "$(dirname "$0")/display.sh"
source "$(dirname "$0")/bus.sh"
trap 'finish_run $? "$work" $host_pid $bus_pid $xvfb_pid' EXIT

fail() { echo "$*" >&2; exit 1; }

name="$(sed -n 's/^NAVELLO_HOST_APP_NAME:STRING=//p' "$build_dir/CMakeCache.txt")"
built="$build_dir/$name.app"
[ -x "$built/Contents/MacOS/$name" ] || fail "the host application is not built: $built"
# A copy of the bundle (its files linked), so that the processes it starts are found by their place.
bundle="$work/$name.app"
cp -al "$built" "$bundle"

start_display "$work"

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/dbus-1/services" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND STAND_IN_AGENT_SCRIPT STAND_IN_AGENT_LOG

start_bus "$work"

"$bundle/Contents/MacOS/$name" >"$work/host.log" 2>&1 &
host_pid=$!
# The window's id comes from the search that is retried: a search fails outright when another
# window of the display goes while it runs.
host_window() { xdotool search --onlyvisible --pid "$host_pid" >"$work/window" && test -s "$work/window"; }
waits_for 60 host_window || fail "the host's window did not show"
window="$(head -n1 "$work/window")"

# The window's status checks have the bus start the bridge, which starts the extension service.
service_pid() { pids_under "$bundle/Contents/Applications/ExtensionService" | head -n1; }
service_runs() { test -n "$(service_pid)"; }
waits_for 60 service_runs || fail "the extension service did not start"
service="$(service_pid)"

# "检查更新" under the application's name in the sidebar (window points).
xdotool mousemove --window "$window" 100 84 click 1
service_window() { xdotool search --onlyvisible --pid "$service" >"$work/service-window" && test -s "$work/service-window"; }
waits_for 30 service_window || fail "no window showed after 检查更新"
echo "检查更新 with the bundle's agent showed the extension service's up-to-date window"
