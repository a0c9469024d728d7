#!/usr/bin/env bash
# Installs every package the build, the tests and the product need, on Debian 12.
# Safe to run again: apt-get and npm only fetch what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  # toolchain
  g++ cmake ninja-build pkg-config git lld
  # Qt 6 and coroutines
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-httpserver-dev qcoro-qt6-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs
  # wire records, secrets, journal, binary property lists
  nlohmann-json3-dev libsimdjson-dev libsecret-1-dev libsecret-1-0 libsystemd-dev libplist-dev
  # an independent Secret Service client for the keychain tests
  libsecret-tools
  # session bus and keyring for the tests and the product; a bus daemon of their own and gdbus
  # (introspection) for the background-service tests
  dbus dbus-bin dbus-daemon libglib2.0-bin gnome-keyring
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev python3
  # Chinese UI texts
  fonts-noto-cjk
  # self-update: signature check, archive reading; the signing tool for the update tests
  libsodium-dev libarchive-dev minisign
  # the updater benchmark's reference download
  curl
  # the JavaScript engine highlight.js runs in (a run-time dependency of the bundle too)
  libjavascriptcoregtk-4.1-dev
  # the host application's window without a desktop (run.sh under xvfb-run, the smoke test) and
  # the smoke test's clicks
  xvfb xauth xdotool
)
# Node.js may come from elsewhere on the machine; only bring Debian's when npm is missing.
command -v npm >/dev/null 2>&1 || debian_packages+=(nodejs npm)

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# JavaScript packages, pinned by package-lock.json
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
  touch node_modules
fi
