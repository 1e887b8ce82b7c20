#!/usr/bin/env bash
# Installs what is missing, builds the show and plays it.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target demo -j"$(nproc)"
exec ./build/demo
