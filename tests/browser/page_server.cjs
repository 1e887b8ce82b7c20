// A plain static file server (no special headers, as any web server would
// serve the page), a private PulseAudio whose null sink is the browsers' sound
// card, and Debian's Chromium or Firefox driven headless by puppeteer-core
// (Chromium over its DevTools protocol, Firefox over WebDriver BiDi).
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// A name other than localhost that both browsers resolve to this machine: a
// page served from it over plain HTTP is not a secure context.
const kPlainHost = 'spiralux.test';

// Serves the files of `root` on a free port of 127.0.0.1; resolves to
// {port, secureUrl, plainUrl, faults, close}. `faults` maps a path ('/demo.wasm')
// to how it is served wrong: 'missing' (HTTP 404), 'truncated' (the first half,
// as an interrupted upload leaves it) or 'cut' (the connection breaks halfway).
function servePage(root) {
  const base = path.resolve(root);
  const faults = new Map();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(base, name === '/' ? 'index.html' : name);
    const fault = faults.get(name);
    if (fault === 'missing' || !file.startsWith(base + path.sep) || !fs.existsSync(file) ||
        fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-store' };
    if (!fault) {
      response.writeHead(200, headers);
      fs.createReadStream(file).pipe(response);
      return;
    }
    const bytes = fs.readFileSync(file);
    const half = bytes.subarray(0, bytes.length >> 1);
    if (fault === 'truncated') {
      response.writeHead(200, { ...headers, 'Content-Length': half.length }).end(half);
    } else {
      response.writeHead(200, { ...headers, 'Content-Length': bytes.length });
      response.write(half, () => setTimeout(() => response.destroy(), 100));
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ port, faults, secureUrl: `http://127.0.0.1:${port}/`,
                plainUrl: `http://${kPlainHost}:${port}/`, close: () => server.close() });
    });
  });
}

// A PulseAudio server of its own with one null sink, which plays in real time.
// Resolves to {address, peak(ms), close}: peak records the sink for `ms` and
// resolves to the loudest sample heard (0 to 1).
async function startSoundServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-pulse-'));
  const socket = path.join(dir, 'native');
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir };
  delete env.PULSE_SERVER;
  // Root may run it only with the warning it prints.
  const server = spawn('pulseaudio', [
    '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--disable-shm=yes',
    '-L', 'module-null-sink sink_name=page',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], { env, stdio: 'ignore' });
  const address = `unix:${socket}`;
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i)
    await new Promise((resolve) => setTimeout(resolve, 50));
  if (!fs.existsSync(socket)) throw new Error('PulseAudio did not start');
  return {
    address,
    peak(ms) {
      return new Promise((resolve, reject) => {
        const recorder = spawn('parec', ['--server', address, '--device', 'page.monitor', '--raw',
                                         '--format=float32le', '--channels=2', '--rate=44100'],
                               { stdio: ['ignore', 'pipe', 'inherit'] });
        let peak = 0;
        recorder.stdout.on('data', (chunk) => {
          for (let i = 0; i + 4 <= chunk.length; i += 4) peak = Math.max(peak, Math.abs(chunk.readFloatLE(i)));
        });
        recorder.on('error', reject);
        recorder.on('exit', () => resolve(peak));
        setTimeout(() => recorder.kill(), ms);
      });
    },
    close() {
      server.kill();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// How each browser is launched: what it lacks and how it is told that the
// plain host is this machine.
const kBrowsers = {
  chromium: {
    keyboardLock: true,
    // Headless Chromium plays into a sound card of its own, never a sound server.
    playsIntoSink: false,
    launch: ({ env, viewport }) => puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      env,
      // Root in CI containers has no user namespace for Chromium's sandbox.
      args: ['--no-sandbox', `--window-size=${viewport.width},${viewport.height}`,
             `--host-resolver-rules=MAP ${kPlainHost} 127.0.0.1`],
      defaultViewport: viewport,
    }),
  },
  firefox: {
    keyboardLock: false,
    playsIntoSink: true,
    launch: ({ env, viewport }) => puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      env,
      extraPrefsFirefox: { 'network.dns.localDomains': kPlainHost },
      defaultViewport: viewport,
    }),
  },
};

// Opens `url` in a fresh headless browser, its sound going to `soundServer`
// (none: the browser finds no sound output); `beforePage` runs on the page
// before it loads. Page errors and console errors are collected in `errors`;
// close() ends the browser and removes its profile.
async function launchPage(browserName, url, { soundServer = null, beforePage = null,
                                              viewport = { width: 1000, height: 600 } } = {}) {
  // Each browser gets its own profile under a fresh HOME.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'page-browser-'));
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: home,
                PULSE_SERVER: soundServer ? soundServer.address : `unix:${home}/no-sound-server` };
  const browser = await kBrowsers[browserName].launch({ env, viewport });
  const page = (await browser.pages())[0] || await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  if (beforePage) await page.evaluateOnNewDocument(beforePage);
  await page.goto(url, { waitUntil: 'load' });
  const close = async () => {
    await browser.close();
    fs.rmSync(home, { recursive: true, force: true });
  };
  return { browser, page, errors, close };
}

module.exports = { servePage, startSoundServer, launchPage, kBrowsers };
