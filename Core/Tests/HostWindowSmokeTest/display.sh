# Sourced by the window tests: waiting for conditions and a virtual display of their own.

# waits_for <seconds> <command...>: runs the command until it succeeds.
waits_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      echo "timed out waiting for: $*" >&2
      return 1
    fi
    sleep 0.1
  done
}

# start_display <folder>: starts Xvfb, sets xvfb_pid and exports DISPLAY. Xvfb picks a free
# display and writes its number once it accepts clients. A desktop's display outlives its
# clients; a bare Xvfb resets when its last client leaves and refuses connections meanwhile,
# which a program starting as another leaves would meet.
start_display() {
  exec 3<> "$1/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  waits_for 30 test -s "$1/display"
  export DISPLAY=":$(head -n1 "$1/display")"
}
