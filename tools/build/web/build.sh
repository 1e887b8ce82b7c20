#!/usr/bin/env bash
# Builds the web page into build-web/page (index.html, page.js, page.css, demo.js, demo-wasm.js,
# pictures, the licence and the release's notes), ready for any static web server or to open from
# disk. The first run builds libopenmpt from Debian's source package into a cache outside the
# clone (minutes, once per version). Extra
# arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/../../.."
tools/build/web/install-deps.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs="$(nproc)"
((jobs <= 2)) || jobs=2
cmake -S . -B build-web --toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build-web -j"$jobs"
echo "The page is in build-web/page; serve it with, for example:"
echo "  python3 -m http.server --directory build-web/page --bind 127.0.0.1 8000"
