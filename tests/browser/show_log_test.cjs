// The page runs the very same show: the offline capture core built to
// WebAssembly, run under node, must write the log the native capture tool
// writes, byte for byte, and every line of the golden log must be in it.
//
//   node show_log_test.cjs DEMO_LOG_JS NATIVE_DEMO_CAPTURE GOLDEN_LOG
'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const [webLog, nativeCapture, goldenPath] = process.argv.slice(2);
if (!goldenPath) {
  console.error('usage: node show_log_test.cjs DEMO_LOG_JS NATIVE_DEMO_CAPTURE GOLDEN_LOG');
  process.exit(2);
}
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'show-log-'));
try {
  const webPath = path.join(dir, 'web.tsv'), nativePath = path.join(dir, 'native.tsv');
  execFileSync(process.execPath, [webLog, webPath], { stdio: 'inherit' });
  execFileSync(nativeCapture, ['--log', nativePath], { stdio: 'inherit' });
  const web = fs.readFileSync(webPath), native = fs.readFileSync(nativePath);

  const webLines = web.toString('latin1').split('\n');
  const nativeLines = native.toString('latin1').split('\n');
  const firstDifference = webLines.findIndex((line, i) => line !== nativeLines[i]);
  assert.ok(firstDifference < 0 && webLines.length === nativeLines.length,
            `the logs differ from line ${firstDifference + 1}: ` +
            `${JSON.stringify(webLines[firstDifference])} against ` +
            `${JSON.stringify(nativeLines[firstDifference])}`);
  assert.ok(web.equals(native), 'the logs are equal byte for byte');

  // The golden log: the header, then chosen frames, each line as it stands in the full log.
  const golden = fs.readFileSync(goldenPath).toString('latin1').split('\n');
  assert.equal(golden.at(-1), '', 'the golden log ends with a line end');
  assert.equal(golden[0], webLines[0], 'the header');
  for (const line of golden.slice(1, -1)) {
    const frame = Number(line.split('\t')[0]);
    assert.equal(webLines[frame + 1], line, `frame ${frame} of the golden log`);
  }
  console.log(`${webLines.length - 2} frames logged alike; ${golden.length - 2} golden lines found`);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
