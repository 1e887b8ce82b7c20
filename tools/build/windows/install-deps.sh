#!/usr/bin/env bash
# Installs what the Windows build and its Wine tests need: the MinGW-w64 cross compilers for
# 32-bit and 64-bit Windows, Wine's 32-bit and 64-bit loaders (the 64-bit program is tested where
# the kernel runs no 32-bit programs) with a sound server for their output, openbox and the X
# tools for the tests of the program's own windows, and the source entries that let the
# libopenmpt build fetch Debian's source package.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64 binutils-mingw-w64-i686
  binutils-mingw-w64-x86-64 dpkg-dev make
  wine wine32:i386 wine64 pulseaudio xvfb xauth x11-utils xdotool openbox ffmpeg
)
need_update=0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

[ -z "$("$(dirname "$0")/../add-source-entries.sh")" ] || need_update=1

DEMO_APT_UPDATE=$need_update "$(dirname "$0")/../install-missing-packages.sh" "${packages[@]}"
