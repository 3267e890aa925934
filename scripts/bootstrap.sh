#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run and test, then builds it.
# Quick when everything is already present: apt-get is only called for what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools libqt6svg6
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  libcpp-httplib-dev libssl-dev
  xvfb xauth trayer openbox dbus dbus-x11 x11-utils xdotool imagemagick
  qt6-gtk-platformtheme xdg-utils
  libreoffice-writer-nogui libreoffice-calc-nogui
  desktop-file-utils fonts-wqy-microhei sox
  file lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"$(nproc)"
