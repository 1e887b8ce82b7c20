#!/usr/bin/env bash
# Prints the web page's figures: the gzipped sizes of demo-wasm.js and demo.js, then one whole show in
# Chromium (with a window on a private display, so that it plays into the sound server), Firefox
# and WebKit (compositing off, as the tests run it, and once more as the engine runs by default),
# and the engines side by side: when Play is ready, the first frame, the show's own work per frame,
# frames a second, scene starts by the audio clock, and at the listener (the sink's recording) each
# scene start and cue drawn minus heard. Run after tools/build/web/build.sh; a whole show takes two
# minutes and more in each.
set -euo pipefail
cd "$(dirname "$0")/../../.."
page=build-web/page
for file in demo-wasm.js demo.js; do
  printf '%s: %d bytes, %d gzipped (-9)\n' "$file" "$(stat -c %s "$page/$file")" \
    "$(gzip -9 -c "$page/$file" | wc -c)"
done
figures=$(mktemp -d)
trap 'rm -rf "$figures"' EXIT
run() {
  local name=$1 browser=$2
  shift 2
  echo "== $name"
  env "$@" PAGE_FIGURES="$figures/$name.json" NODE_PATH=build-web/browser-tests/node_modules \
    node tests/browser/page_test.cjs "$page" "$browser" whole tests/tune_timing.h ||
    echo "(the $name show failed its checks; its figures are still shown)"
}
run chromium chromium
run firefox firefox
run webkit webkit
run webkit-compositing webkit WEBKIT_COMPOSITING=1
node - "$figures" <<'SCRIPT'
const fs = require('fs');
const dir = process.argv[2];
const names = ['chromium', 'firefox', 'webkit', 'webkit-compositing'];
const heads = ['Chromium', 'Firefox', 'WebKit', 'WebKit, comp.'];
const all = names.map((n) => {
  try {
    const f = JSON.parse(fs.readFileSync(`${dir}/${n}.json`));
    return { ...f, readyClickFrameMs: f.readyMs + f.clickToFrameMs };
  } catch {
    return null;
  }
});
const fixed = (digits) => (v) => (v === null || v === undefined ? '-' : v.toFixed(digits));
const rows = [
  ['Play ready after navigation (ms)', 'readyMs', fixed(0), ''],
  ['first frame after the click (ms)', 'clickToFrameMs', fixed(0), ''],
  ['first frame after navigation (ms)', 'firstFrameMs', fixed(0), ''],
  // The test's click lands a few hundred milliseconds after Play is ready (its
  // round trips to the browser); a viewer who clicked at once would see this.
  ['  the same, clicked when ready (ms)', 'readyClickFrameMs', fixed(0), 'at most 500'],
  ["show's own work per frame (ms, mean)", 'workPerFrameMs', fixed(3), 'at most 0.5'],
  ['frames a second over the show', 'framesPerSecond', fixed(1), 'at least 58'],
  ['worst scene start by the audio clock (ms)', 'worstSceneLagMs', fixed(1), ''],
  ['at the sink, drawn - heard, median (ms)', 'heardMedianMs', fixed(1), 'within 16.7'],
  ['at the sink, drawn - heard, worst (ms)', 'heardWorstMs', fixed(1), 'within 16.7'],
  ['at the sink, rows with a clear onset', 'heardRows', fixed(0), ''],
];
const line = (cells) => console.log(cells[0].padEnd(44) +
  cells.slice(1, 5).map((c) => c.padStart(14)).join('') + '   ' + cells[5]);
line(['', ...heads, 'goal']);
for (const [label, key, format, goal] of rows)
  line([label, ...all.map((f) => (f ? format(f[key]) : 'failed')), goal]);
SCRIPT
