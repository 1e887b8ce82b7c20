#!/usr/bin/env bash
# Prints the web page's figures: the gzipped sizes of demo.wasm and demo.js, then one whole show in
# headless Chromium (first frame after navigation, the show's own work per frame, scene starts by
# the audio clock). Run after tools/build/web/build.sh.
set -euo pipefail
cd "$(dirname "$0")/../../.."
page=build-web/page
for file in demo.wasm demo.js; do
  printf '%s: %d bytes, %d gzipped (-9)\n' "$file" "$(stat -c %s "$page/$file")" \
    "$(gzip -9 -c "$page/$file" | wc -c)"
done
NODE_PATH=build-web/browser-tests/node_modules node tests/browser/page_test.cjs "$page" whole tests/tune_timing.h
