// The page's Lighthouse scores, on a phone and on a desktop as Lighthouse
// emulates them, in Debian's Chromium headless, the page served by the tests'
// plain static server. A measurement, not a test: the scores move with the
// machine's load.
//
//   node lighthouse.cjs PAGE_DIR [--policy]
//
// --policy serves the page with the strict Content-Security-Policy of the
// browser tests. Needs NODE_PATH to hold the tests' node modules (lighthouse
// is pinned in package.json beside this file).
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { servePage } = require('./page_server.cjs');

const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' blob:";

async function main() {
  const [pageDir, option] = process.argv.slice(2);
  if (!pageDir) {
    console.error('usage: node lighthouse.cjs PAGE_DIR [--policy]');
    process.exit(2);
  }
  const cli = path.join(path.dirname(require.resolve('lighthouse/package.json')), 'cli', 'index.js');
  const server = await servePage(pageDir, { policy: option === '--policy' ? kPolicy : null });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lighthouse-'));
  try {
    for (const form of ['mobile', 'desktop']) {
      const report = path.join(dir, `${form}.json`);
      // Not spawnSync: the file server answers from this process's event loop.
      const run = spawn(process.execPath, [
        cli, server.secureUrl, '--quiet', '--output=json', `--output-path=${report}`,
        ...(form === 'desktop' ? ['--preset=desktop'] : []),
        '--chrome-flags=--headless=new --no-sandbox',
      ], { stdio: ['ignore', 'inherit', 'inherit'],
           env: { ...process.env, CHROME_PATH: process.env.CHROMIUM || '/usr/bin/chromium' } });
      const status = await new Promise((resolve, reject) => {
        run.on('error', reject);
        run.on('exit', resolve);
      });
      if (status !== 0) throw new Error(`lighthouse (${form}) ended with ${status}`);
      const { categories, audits } = JSON.parse(fs.readFileSync(report, 'utf8'));
      const scores = Object.values(categories).map((c) => `${c.title} ${Math.round(c.score * 100)}`);
      const timing = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time',
                      'speed-index'].map((id) => `${audits[id].title} ${audits[id].displayValue}`);
      console.log(`${form}: ${scores.join(', ')}; ${timing.join(', ')}`);
    }
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
