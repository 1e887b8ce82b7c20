#!/usr/bin/env bash
# Installs what the tests of the Linux tree use beyond what building and playing need: GoogleTest
# and Google Benchmark, clang for the second build, private X servers, a window manager and
# Wayland compositor, a sound server with a null sink, ffmpeg for the capture's video, and the
# checkers of the installed files and of the .deb (lintian, hardening-check).
set -euo pipefail
root="$(dirname "$0")/../.."
"$root/install-deps.sh"
packages=(
  clang googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox weston xwayland pulseaudio pulseaudio-utils ffmpeg
  lintian devscripts appstream desktop-file-utils man-db
)
"$root/tools/build/install-missing-packages.sh" "${packages[@]}"
