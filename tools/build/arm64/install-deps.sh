#!/usr/bin/env bash
# Installs what the arm64 build and its tests need: Debian's cross compiler for 64-bit ARM, the
# arm64 libraries the Linux programs link, installed beside this machine's own (multiarch; the
# headers are shared) with GoogleTest, the pkg-config wrapper that reads only their .pc files,
# and qemu-user, which runs the arm64 programs and tests here.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  g++-aarch64-linux-gnu qemu-user dpkg-dev pkgconf:arm64
  libsdl2-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxfixes-dev:arm64 libxpresent-dev:arm64
  libwayland-dev:arm64 libopenmpt-dev:arm64 libpng-dev:arm64 libpulse-dev:arm64 libgtest-dev:arm64
)
need_update=0

if [ "$(dpkg --print-architecture)" != arm64 ] &&
  ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  need_update=1
fi

DEMO_APT_UPDATE=$need_update "$(dirname "$0")/../install-missing-packages.sh" "${packages[@]}"
