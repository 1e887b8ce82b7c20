#!/usr/bin/env bash
# Installs the Debian packages the build, the show and the tests need, if any is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang
  libsdl2-dev libx11-dev libxext-dev libxfixes-dev libxpresent-dev libwayland-dev libopenmpt-dev libpng-dev libpulse-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox ffmpeg pulseaudio pulseaudio-utils weston xwayland
  lintian appstream desktop-file-utils man-db
)
missing=()
arch=$(dpkg --print-architecture)
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1:$arch" 2>/dev/null || dpkg-query -W -f='${Status}' "$1" 2>/dev/null)
  [[ "$status" == *"install ok installed"* ]]
}
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Wait for another package manager run rather than fail on its lock.
  $sudo apt-get -o DPkg::Lock::Timeout=900 update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
    --no-install-recommends "${missing[@]}"
fi
