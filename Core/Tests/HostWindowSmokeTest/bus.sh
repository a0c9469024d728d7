# Sourced by the window tests that run the product's services: a session bus of their own, and
# the processes it starts.

# start_bus <folder>: starts a session bus that starts services only from the activation files in
# $XDG_DATA_HOME/dbus-1/services, where the host's launchctl writes them, and hands the
# environment of this script (the agent's script) to them. The bridge passes it on to the
# extension service, the service to the agent and to a host it relaunches. Like a user bus that
# came up before the desktop, it starts without the display: the services learn it from the host,
# which hands it over before its first call, or the update window would be drawn where nobody
# sees it. Sets bus_pid and exports DBUS_SESSION_BUS_ADDRESS.
start_bus() {
  cat >"$1/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$XDG_DATA_HOME/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$1/bus"
  env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY \
    dbus-daemon --nofork --print-address=1 --config-file="$1/bus.conf" >"$1/bus.address" 2>"$1/bus.log" &
  bus_pid=$!
  waits_for 30 test -s "$1/bus.address"
}

# pids_under <path>: the processes that run the program at the path, or a program under it (deleted
# ones too). The bus starts some and the extension service starts others detached, so they are
# found by their program, not as children of the test.
pids_under() {
  local folder
  # One find for all: a subshell per process adds up to seconds on a busy machine.
  while IFS= read -r folder; do
    echo "${folder#/proc/}"
  done < <(find /proc -mindepth 2 -maxdepth 2 -name exe \( -lname "$1" -o -lname "$1 (deleted)" -o -lname "$1/*" \) \
             -printf '%h\n' 2>/dev/null)
}

# finish_run <status> <work folder> <pid...>: ends the product's processes that run from the work
# folder and then the given ones, shows the logs of a failed run, removes the folder and exits
# with the status.
finish_run() {
  local status="$1" work="$2" pid log
  shift 2
  for pid in $(pids_under "$work"); do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" != 0 ]; then
    for log in "$work"/*.log; do
      [ -s "$log" ] && { echo "--- ${log##*/}" >&2; tail -n 60 "$log" >&2; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}
