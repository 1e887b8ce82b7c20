#!/usr/bin/env bash
# Prints the web page's figures: the gzipped sizes of demo.wasm and demo.js, then one whole show in
# headless Chromium and one in headless Firefox (first frame after navigation, the show's own work
# per frame, scene starts by the audio clock), and the two side by side. Run after
# tools/build/web/build.sh; a whole show takes two minutes and more in each browser.
set -euo pipefail
cd "$(dirname "$0")/../../.."
page=build-web/page
for file in demo.wasm demo.js; do
  printf '%s: %d bytes, %d gzipped (-9)\n' "$file" "$(stat -c %s "$page/$file")" \
    "$(gzip -9 -c "$page/$file" | wc -c)"
done
figures=$(mktemp -d)
trap 'rm -rf "$figures"' EXIT
for browser in chromium firefox; do
  echo "== $browser"
  PAGE_FIGURES="$figures/$browser.json" NODE_PATH=build-web/browser-tests/node_modules \
    node tests/browser/page_test.cjs "$page" "$browser" whole tests/tune_timing.h
done
node - "$figures/chromium.json" "$figures/firefox.json" <<'SCRIPT'
const [chromium, firefox] = process.argv.slice(2).map((f) => JSON.parse(require('fs').readFileSync(f)));
const rows = [
  ['Play ready after navigation (ms)', (f) => f.readyMs.toFixed(0), ''],
  ['first frame after the click (ms)', (f) => f.clickToFrameMs.toFixed(0), ''],
  ['first frame after navigation (ms)', (f) => f.firstFrameMs.toFixed(0), 'at most 500'],
  ["show's own work per frame (ms, mean)", (f) => f.workPerFrameMs.toFixed(3), 'at most 0.5'],
  ['worst scene start from its row (ms)', (f) => f.worstSceneLagMs.toFixed(1), 'within 20'],
];
const line = (cells) => console.log(cells[0].padEnd(40) + cells.slice(1, 3).map((c) => c.padStart(10)).join('') +
                                    '   ' + cells[3]);
line(['', 'Chromium', 'Firefox', 'goal']);
for (const [name, value, goal] of rows) line([name, value(chromium), value(firefox), goal]);
SCRIPT
