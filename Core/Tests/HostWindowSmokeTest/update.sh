#!/usr/bin/env bash
# update.sh <build folder>: installs a copy of the built bundle as version 1.0.0,
# lets its agent announce 2.0.0 from a server on 127.0.0.1, clicks through the update window on
# Xvfb, and checks that afterwards the host, the bridge and the extension service that answer all
# run from the installed place as the new version, and that the old processes are gone.
set -euo pipefail
build_dir="$1"
# The old host's exit status tells that it quit when asked. In the sanitizer build the leak check
# would decide it instead, over what Qt's QML engine keeps until exit; leaks are the unit tests'
# business.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d /tmp/navello-update.XXXXXX)"
xvfb_pid=""
bus_pid=""
server_pid=""
host_pid=""

source "$(dirname "$0")/display.sh"
source "$(dirname "$0")/bus.sh"

# The product's processes all run a program under $work (deleted ones too: the old bundle is
# removed while they run).
product_pids() { pids_under "$work"; }

trap 'finish_run $? "$work" $host_pid $server_pid $bus_pid $xvfb_pid' EXIT

fail() { echo "$*" >&2; exit 1; }

# A process that has ended, reaped or not.
is_gone() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  stat="${stat##*) }"
  [ "${stat%% *}" = Z ]
}

name="$(sed -n 's/^NAVELLO_HOST_APP_NAME:STRING=//p' "$build_dir/CMakeCache.txt")"
built="$build_dir/$name.app"
[ -x "$built/Contents/MacOS/$name" ] || fail "the host application is not built: $built"

start_display "$work"

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/dbus-1/services" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND

# An identity of this run's own, so that nothing else on a bus or in the settings meets it.
base="com.orvanta.navello.updatetest.r${RANDOM}p$$"
installed="$work/Applications/$name.app"

# set_identity <Info.plist> <version> <build number> <public key>
set_identity() {
  local plist="$1"
  # A new file: the copy's other files may be links to the build's own.
  rm -f "$plist"
  python3 - "$built/Contents/Info.plist" "$plist" "$2" "$3" "$4" "$base" <<'EOF'
import plistlib, sys
source, target, version, build, key, base = sys.argv[1:]
with open(source, "rb") as f:
    info = plistlib.load(f)
info.update({"BUNDLE_IDENTIFIER_BASE": base, "CFBundleIdentifier": base, "APP_VERSION": version,
             "CFBundleShortVersionString": version, "CFBundleVersion": build, "UPDATE_PUBLIC_KEY": key})
with open(target, "wb") as f:
    plistlib.dump(info, f, fmt=plistlib.FMT_XML)
EOF
}

# The signing key of this run.
minisign -G -W -p "$work/update.pub" -s "$work/update.key" >/dev/null
key="$(sed -n 2p "$work/update.pub")"

# The installed version: the built programs linked in, since nothing writes to them.
mkdir -p "$work/Applications"
cp -al "$built" "$installed"
set_identity "$installed/Contents/Info.plist" 1.0.0 1 "$key"

# The update: the same programs without their debug information, which the archive need not carry.
mkdir -p "$work/update" "$work/serve"
cp -a "$built" "$work/update/$name.app"
while IFS= read -r -d '' program; do
  if [ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    strip --strip-debug "$program"
  fi
done < <(find "$work/update/$name.app" -type f -perm -u+x -print0)
set_identity "$work/update/$name.app/Contents/Info.plist" 2.0.0 2 "$key"
archive="$name-2.0.0.tar.gz"
tar -C "$work/update" -czf "$work/serve/$archive" "$name.app"
minisign -S -s "$work/update.key" -m "$work/serve/$archive" >/dev/null
rm -rf "$work/update"

# The server picks a free port and says which.
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/serve" 0 >"$work/server.log" 2>&1 &
server_pid=$!
waits_for 30 grep -q ' port [0-9]' "$work/server.log"
port="$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.log" | head -n1)"

# The agent's answer to an update check announces the archive.
export STAND_IN_AGENT_SCRIPT="$work/agent.json" STAND_IN_AGENT_LOG="$work/agent.log"
cat >"$STAND_IN_AGENT_SCRIPT" <<EOF
{"methods": {"ferrowin/check_update": {
  "notifications": [{"method": "ferrowin/new-version",
                     "params": {"version": "2.0.0", "distUrl": "http://127.0.0.1:$port/$archive"}}],
  "result": {"result": true}}}}
EOF

start_bus "$work"

bus_call() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method "org.freedesktop.DBus.$1" "$2"
}
# owner_pid <bus name>: the process that owns the name, or nothing.
owner_pid() {
  local reply
  reply="$(bus_call GetConnectionUnixProcessID "$1" 2>/dev/null)" || return 1
  reply="${reply#*uint32 }"
  echo "${reply%%,*}"
}
program_of() { readlink "/proc/$1/exe"; }

bridge_name="$base.CommunicationBridge"
# The extension service's endpoint from the bridge, which the bus starts when none runs.
service_endpoint() {
  local reply
  reply="$(gdbus call --session --dest "$bridge_name" --object-path /CommunicationBridge \
    --method com.orvanta.navello.CommunicationBridgeXPCServiceProtocol.launchExtensionServiceIfNeededWithReply)" || return 1
  case "$reply" in "(true, '"*) ;; *) return 1 ;; esac
  reply="${reply#*, \'}"
  echo "${reply%\'*}"
}
service_call() {
  gdbus call --session --dest "$1" --object-path /ExtensionService \
    --method "com.orvanta.navello.XPCServiceProtocol.$2"
}

"$installed/Contents/MacOS/$name" >"$work/host.log" 2>&1 &
host_pid=$!
waits_for 60 xdotool search --onlyvisible --pid "$host_pid" || fail "the host's window did not show"
# The host installs the bridge's activation file, through which the bus starts the bridge.
waits_for 30 compgen -G "$XDG_DATA_HOME/dbus-1/services/*.service" || fail "no activation file was written"

waits_for 30 service_endpoint || fail "the bridge gave no extension service"
endpoint="$(service_endpoint)"
old_bridge="$(owner_pid "$bridge_name")"
old_service="$(owner_pid "$endpoint")"
[ "$(service_call "$endpoint" getXPCServiceVersionWithReply)" = "('1.0.0', '1')" ] \
  || fail "the installed service does not report 1.0.0"

# xdotool ends with an X error when a window of the display goes while it searches, so its
# answer is taken from the search that is retried, never from one more search.
update_window_shows() {
  xdotool search --onlyvisible --pid "$old_service" >"$work/update-window" && test -s "$work/update-window"
}
service_call "$endpoint" checkUpdateWithReply >/dev/null
waits_for 30 update_window_shows || fail "the update window did not show"
update_window="$(head -n1 "$work/update-window")"

# The window's content is centred in its 280 by 260 points: the logo (128), 12, the headline
# (about 20), 14, the main button (26), then 6 and the second button (24) while the offer shows
# it. So the main button spans 189 to 215 at the offer and 201 to 227 once the download
# succeeded; a point in both hits it whether or not the window has laid itself out anew yet.
click_main_button() { xdotool mousemove --window "$update_window" 140 208 click 1; }
download="$HOME/Downloads/navello-temp.tar.gz"
click_main_button
# The signature comes last, and the window turns to its install button as it is written.
waits_for 60 test -s "$download.minisig" || fail "the update was not downloaded"
cmp -s "$download" "$work/serve/$archive" || fail "the downloaded archive differs from the served one"
click_main_button

# The installer asks the host to quit, swaps the bundles and starts the installed host again.
waits_for 60 is_gone "$host_pid" || fail "the host was not asked to quit"
wait "$host_pid" || fail "the host ended with status $?"
host_pid=""
new_host_runs() {
  local pid
  pid="$(owner_pid "$base")" || return 1
  [ "$(program_of "$pid")" = "$installed/Contents/MacOS/$name" ]
}
waits_for 60 new_host_runs || fail "the host did not run again from $installed"
new_host="$(owner_pid "$base")"
waits_for 60 xdotool search --onlyvisible --pid "$new_host" || fail "the relaunched host shows no window"

# The old bridge and service leave; the bus starts the new bundle's at the next call.
new_services_answer() {
  local bridge service endpoint
  bridge="$(owner_pid "$bridge_name")" || return 1
  [ "$(program_of "$bridge")" = "$installed/Contents/Applications/CommunicationBridge" ] || return 1
  endpoint="$(service_endpoint)" || return 1
  [ "$(service_call "$endpoint" getXPCServiceVersionWithReply)" = "('2.0.0', '2')" ] || return 1
  service="$(owner_pid "$endpoint")" || return 1
  [ "$(program_of "$service")" = "$installed/Contents/Applications/ExtensionService" ]
}
waits_for 60 new_services_answer || {
  bridge="$(owner_pid "$bridge_name" || true)"
  echo "bridge ${bridge:-none}: $(program_of "${bridge:-0}" || true)" >&2
  fail "the services that answer are not the new bundle's"
}
waits_for 30 is_gone "$old_bridge" || fail "the old bridge ($old_bridge) still runs: $(program_of "$old_bridge")"
waits_for 30 is_gone "$old_service" || fail "the old extension service ($old_service) still runs: $(program_of "$old_service")"

# Nothing of the old version runs or stays: every program of ours runs from the installed bundle
# (the old agent leaves once the old service has gone).
old_program() {
  local pid exe
  for pid in $(product_pids); do
    exe="$(program_of "$pid")" || continue
    case "$exe" in
      *" (deleted)") ;;
      "$installed"/*) continue ;;
    esac
    is_gone "$pid" || { echo "$pid $exe"; return 0; }
  done
  return 1
}
no_old_program() { ! old_program >/dev/null; }
waits_for 30 no_old_program || fail "an old program still runs: $(old_program)"
[ ! -e "$download" ] && [ ! -e "$download.minisig" ] || fail "the download was left behind"
! compgen -G "$TMPDIR/navello-update-*" >/dev/null || fail "the folder the update was read into was left behind"
[ "$(ls -A "$work/Applications")" = "$name.app" ] || fail "the swap left beside the bundle: $(ls -A "$work/Applications")"
echo "after the update, the host, the bridge and the extension service run version 2.0.0 from $installed"
