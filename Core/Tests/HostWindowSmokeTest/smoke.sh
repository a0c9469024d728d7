#!/usr/bin/env bash
# smoke.sh <source folder> <build folder>: starts Xvfb, runs `bash scripts/run.sh --no-build`
# as on a bare X server (no session bus, a home that is not the account's), waits for the window,
# checks that it installed the bridge's launch agent in the fresh home and that the bus started the
# bridge, clicks "高级设置", toggles the automatic-completion switch, records a shortcut with real
# key presses and reads both changes back from the shared settings file.
set -euo pipefail
source_dir="$1"
build_dir="$2"
work="$(mktemp -d /tmp/navello-smoke.XXXXXX)"
xvfb_pid=""
host_pid=""
cleanup() {
  local status=$?
  # The host runs in a session of its own with the bus run.sh started, the bridge, the service
  # and the agent.
  [ -z "$host_pid" ] || kill -- "-$host_pid" 2>/dev/null || true
  for pid in $host_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

source "$(dirname "$0")/display.sh"

start_display "$work"

# The product's own settings, in folders of this test; no session bus, so run.sh starts one, and
# a home other than the account's, which is where a bus looks for activation files by default.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND XDG_DATA_HOME DBUS_SESSION_BUS_ADDRESS
NAVELLO_BUILD_DIR="$build_dir" setsid bash "$source_dir/scripts/run.sh" --no-build >"$work/host.log" 2>&1 &
host_pid=$!

name="$(sed -n 's/^NAVELLO_HOST_APP_NAME:STRING=//p' "$build_dir/CMakeCache.txt")"
base="$(sed -n 's/^NAVELLO_BUNDLE_IDENTIFIER_BASE:STRING=//p' "$build_dir/CMakeCache.txt")"
settings="$XDG_CONFIG_HOME/$base.group.plist"
# The window's id comes from the search that is retried: a search fails outright when another
# window of the display goes while it runs.
visible_window() { xdotool search --onlyvisible --name "^$name\$" >"$work/window" && test -s "$work/window"; }
waits_for 60 visible_window || { cat "$work/host.log" >&2; exit 1; }
window="$(head -n1 "$work/window")"

# From a fresh home, the window installs the bridge's launch agent: its property list and the
# bus's activation file.
waits_for 30 compgen -G "$HOME/Library/LaunchAgents/*.plist" || { echo "no launch agent was installed" >&2; cat "$work/host.log" >&2; exit 1; }
waits_for 30 compgen -G "$HOME/.local/share/dbus-1/services/*.service" || { echo "no activation file was written" >&2; cat "$work/host.log" >&2; exit 1; }
# The window's status checks reach the bridge, which the bus started from that file.
bridge_of_this_home() {
  local pid
  for pid in $(pgrep -f /Contents/Applications/CommunicationBridge); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "HOME=$HOME" && return 0
  done
  return 1
}
waits_for 30 bridge_of_this_home || { echo "the bus did not start the bridge" >&2; cat "$work/host.log" >&2; exit 1; }
echo "the window's bus started the bridge"

# stored <key>: the setting as Python prints it.
stored() {
  python3 -c 'import plistlib,sys; print(plistlib.load(open(sys.argv[1],"rb")).get(sys.argv[2]))' "$settings" "$1" 2>/dev/null
}
switch_is() { [ "$(stored RealtimeSuggestionToggle)" = "$1" ]; }

# The sidebar's "高级设置" entry, then the switch at the right of "自动触发代码补全" (window points).
xdotool mousemove --window "$window" 84 169 click 1
xdotool mousemove --window "$window" 862 101 click 1
waits_for 20 switch_is False || { echo "the switch did not reach the settings file: $(stored RealtimeSuggestionToggle)" >&2; cat "$work/host.log" >&2; exit 1; }
xdotool mousemove --window "$window" 862 101 click 1
waits_for 20 switch_is True
echo "the switch went off and on again through the window"

# The recorder at the right of "获取推荐", then Alt, Shift and K pressed one after another as a
# user does; the suite keeps the key code and modifier masks of the stored form.
shortcut_is() { [ "$(stored HotKey-GetSuggestion)" = '{"keyCode":40,"modifiers":2560}' ]; }
xdotool mousemove --window "$window" 332 273 click 1
xdotool key alt+shift+k
waits_for 20 shortcut_is || { echo "the shortcut did not reach the settings file: $(stored HotKey-GetSuggestion)" >&2; cat "$work/host.log" >&2; exit 1; }
echo "Alt+Shift+K was recorded through the window"
