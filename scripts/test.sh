#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside a private session bus with an
# unlocked keyring, offscreen Qt, and throw-away home and XDG folders.
#   scripts/test.sh              the normal build (build/)
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer (build-sanitize/)
#   scripts/test.sh --no-setup   without installing packages first (scripts/setup.sh)
#   extra arguments after -- go to ctest (for example: -- -R Logger)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

build_dir="$root/build"
cmake_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVELLO_WERROR=ON)
ctest_args=()
setup=true
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build_dir="$root/build-sanitize"; cmake_flags=(-DCMAKE_BUILD_TYPE=Debug -DNAVELLO_SANITIZE=ON -DNAVELLO_WERROR=ON) ;;
    --no-setup) setup=false ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

if $setup; then
  bash scripts/setup.sh
fi

jobs="$(nproc)"
cmake -S . -B "$build_dir" -G Ninja "${cmake_flags[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs"

sandbox="$(mktemp -d /tmp/navello-test.XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# A keyring that can see a display may prompt, and a prompt never answered hangs the test.
unset DISPLAY WAYLAND_DISPLAY
export NAVELLO_BUILD_DIR="$build_dir" NAVELLO_CTEST_JOBS="$jobs"
export NAVELLO_KEYRING_PASSWORD="navello-test-$RANDOM$RANDOM"

dbus-run-session -- bash -c '
  set -euo pipefail
  printf %s "$NAVELLO_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir "$NAVELLO_BUILD_DIR" --output-on-failure --no-tests=error -j "$NAVELLO_CTEST_JOBS" "$@"
' navello-tests "${ctest_args[@]}"
