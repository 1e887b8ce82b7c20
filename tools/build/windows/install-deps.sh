#!/usr/bin/env bash
# Installs what the Windows build and its Wine tests need: the MinGW-w64 cross compiler, Wine's
# 32-bit runtime with a sound server for its output, and the source entries that let the
# libopenmpt build fetch Debian's source package.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  g++-mingw-w64-i686 mingw-w64 binutils-mingw-w64-i686 dpkg-dev make
  wine wine32:i386 pulseaudio xvfb xauth xdotool ffmpeg
)
need_update=0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

[ -z "$("$(dirname "$0")/../add-source-entries.sh")" ] || need_update=1

DEMO_APT_UPDATE=$need_update "$(dirname "$0")/../install-missing-packages.sh" "${packages[@]}"
