#!/usr/bin/env bash
# Installs the Debian packages the build, the show and the tests need, if any is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libopenmpt-dev libpng-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool ffmpeg
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
