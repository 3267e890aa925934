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
  libgl-dev libxkbcommon-dev libxcb1-dev
  libcpp-httplib-dev libssl-dev
  xvfb xauth trayer openbox dbus dbus-x11 x11-utils xdotool imagemagick
  qt6-gtk-platformtheme xdg-utils
  libreoffice-writer-nogui libreoffice-calc-nogui
  desktop-file-utils fonts-wqy-microhei sox
  file lintian qt6-translations-l10n
  clang libclang-rt-dev ccache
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

# configure_and_build DIR [CMAKE OPTIONS...]: one build folder, compiled through
# ccache so that a second build of unchanged sources costs next to nothing.
configure_and_build() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

configure_and_build "${BUILD_DIR:-$here/build}"

# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer, with the
# fuzz harnesses) in a folder of its own, when asked for: scripts/test.sh asks for it.
if [ "${SANITIZE:-0}" = 1 ]; then
  CC=clang CXX=clang++ configure_and_build "${SANITIZE_BUILD_DIR:-$here/build-asan}" \
    -DPELLARO_SANITIZE=ON -DPELLARO_FUZZ=ON
fi
