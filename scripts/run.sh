#!/usr/bin/env bash
# Starts the product: installs what is missing, builds, and opens the host application from the
# bundle. From there the product goes its own way (the bridge's activation file, the bridge, the
# extension service, the agent).
#   bash scripts/run.sh              set up, build build-run/, start
#   bash scripts/run.sh -DNAME=VALUE  the same, configuring the build with these CMake options
#                                    first (the sign-in endpoint, the agent: see README.md)
#   bash scripts/run.sh --no-build   start the bundle already built
# NAVELLO_BUILD_DIR names another build folder. build-run/ is configured without the tests, so it
# needs none of their packages, and is kept apart from scripts/test.sh's build/, whose cache
# holds the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build_dir="${NAVELLO_BUILD_DIR:-$root/build-run}"

build=1
cmake_options=()
for argument in "$@"; do
  case "$argument" in
    --no-build) build=0 ;;
    -D?*) cmake_options+=("$argument") ;;
    *) echo "unknown argument: $argument" >&2; exit 64 ;;
  esac
done
if [ "$build" = 0 ] && [ ${#cmake_options[@]} -gt 0 ]; then
  echo "-D options configure the build; they do nothing with --no-build" >&2
  exit 64
fi

# The packages come first, so that the virtual display advised below is there to use.
if [ "$build" = 1 ]; then
  echo "Checking the packages the build needs (scripts/setup.sh)"
  bash scripts/setup.sh
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the host application shows a window. Run it on a desktop, or under a virtual" >&2
  echo "display (Xvfb, which scripts/setup.sh has installed):" >&2
  echo "  xvfb-run -a bash scripts/run.sh $*" >&2
  exit 2
fi

if [ "$build" = 1 ]; then
  echo "Configuring $build_dir (the first time takes a while)"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVELLO_TESTS=OFF "${cmake_options[@]}" >/dev/null
  echo "Building the bundle in $build_dir"
  cmake --build "$build_dir" -j "$(nproc)" --target Bundle
fi

name="$(sed -n 's/^NAVELLO_HOST_APP_NAME:STRING=//p' "$build_dir/CMakeCache.txt")"
host="$build_dir/$name.app/Contents/MacOS/$name"
if [ ! -x "$host" ]; then
  echo "The host application is not built: $host" >&2
  exit 1
fi

# The product's programs find one another on the session bus; a bare X server has none. Without
# XDG_DATA_HOME a bus looks for activation files below the account's home folder, the product
# writes them below $HOME: both are told the same folder, so that another home works too.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  export XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
  exec dbus-run-session -- "$host"
fi
exec "$host"
