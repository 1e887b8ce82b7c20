#!/usr/bin/env bash
# Installs the Debian packages that building and playing the show need, if any is missing: the
# compiler, CMake and the libraries the programs link. What only the tests use is installed by
# check.sh (tools/build/install-test-deps.sh).
set -euo pipefail
packages=(
  build-essential cmake pkg-config file
  libsdl2-dev libx11-dev libxext-dev libxfixes-dev libxpresent-dev libwayland-dev libopenmpt-dev libpng-dev libpulse-dev
)
"$(dirname "$0")/tools/build/install-missing-packages.sh" "${packages[@]}"
