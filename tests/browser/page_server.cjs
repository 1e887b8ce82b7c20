// A plain static file server (no special headers, as any web server would
// serve the page), a private PulseAudio whose null sink is the browsers' sound
// card, and Debian's Chromium or Firefox driven by puppeteer-core (Chromium
// over its DevTools protocol, Firefox over WebDriver BiDi), or WebKit's
// MiniBrowser driven by WebKitWebDriver (classic WebDriver) on a private Xvfb.
'use strict';
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { launchWebKit } = require('./webdriver_page.cjs');
const { recordSink } = require('../sink_onsets.cjs');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// A name other than localhost that both browsers resolve to this machine: a
// page served from it over plain HTTP is not a secure context.
const kPlainHost = 'spiralux.test';

// Serves the files of `root` on a free port of 127.0.0.1; resolves to
// {port, secureUrl, plainUrl, faults, inject, close}. `faults` maps a path
// ('/demo.wasm') to how it is served wrong: 'missing' (HTTP 404), 'truncated'
// (the first half, as an interrupted upload leaves it) or 'cut' (the
// connection breaks halfway). `inject` holds scripts put at the top of every
// page served, for browsers whose driver cannot run a script before a page's
// own. The server also answers as an HTTP proxy for its own files, whatever
// host a request names. `policy`, when given, is sent as every answer's
// Content-Security-Policy; the scripts put into the page then carry a nonce
// that the policy lets run, so that only the page's own are held to it.
const kInjectNonce = 'page-test';
function servePage(root, { policy = null } = {}) {
  const base = path.resolve(root);
  const faults = new Map();
  const inject = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(base, name === '/' ? 'index.html' : name);
    const fault = faults.get(name);
    if (fault === 'missing' || !file.startsWith(base + path.sep) || !fs.existsSync(file) ||
        fs.statSync(file).isDirectory()) {
      response.writeHead(404, { 'Cache-Control': 'no-store' }).end();
      return;
    }
    const headers = { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-store' };
    if (policy) {
      headers['Content-Security-Policy'] =
        inject.length ? policy.replace(/script-src/, `script-src 'nonce-${kInjectNonce}'`) : policy;
    }
    if (!fault && inject.length && path.extname(file) === '.html') {
      const nonce = policy ? ` nonce="${kInjectNonce}"` : '';
      const text = fs.readFileSync(file, 'utf8')
        .replace('<head>', `<head>\n<script${nonce}>${inject.join('\n')}</script>`);
      response.writeHead(200, headers).end(text);
      return;
    }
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
      resolve({ port, faults, inject, secureUrl: `http://127.0.0.1:${port}/`,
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
    record: () => recordSink({ device: 'page.monitor', pulseArgs: ['--server', address] }),
    close() {
      server.kill();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A private X server for browsers that need a display; resolves to
// {display, close}. It picks a free display itself and says which once it
// accepts connections; -noreset keeps it up between clients.
function startXvfb(viewport) {
  // Room for the window's frame around the largest viewport asked for.
  const size = `${Math.max(1280, viewport.width + 100)}x${Math.max(1024, viewport.height + 200)}x24`;
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', size, '-nolisten', 'tcp',
                                '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 20000);
    xvfb.on('error', reject);
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      const number = /^(\d+)\n/.exec(text);
      if (!number) return;
      clearTimeout(timer);
      resolve({ display: `:${number[1]}`, close: () => xvfb.kill() });
    });
  });
}

// WebKit's environment: compositing off unless WEBKIT_COMPOSITING=1 asks to
// measure the engine as it runs by default, or a test needs screenshots (which
// WebKitWebDriver takes only of a composited page).
function withoutCompositing(env, compositing) {
  const result = { ...env };
  delete result.WEBKIT_DISABLE_COMPOSITING_MODE;
  if (process.env.WEBKIT_COMPOSITING !== '1' && !compositing) result.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
  return result;
}

// How each browser is launched: what it lacks and how it is told that the
// plain host is this machine.
const kBrowsers = {
  chromium: {
    keyboardLock: true,
    // Headless Chromium plays into a sound card of its own, never a sound
    // server; with a window (on the private display) it plays into the sink,
    // as on a desktop.
    playsIntoSink: ({ window }) => !!window,
    launch: ({ env, viewport, window }) => puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: !window,
      env,
      // Root in CI containers has no user namespace for Chromium's sandbox.
      args: ['--no-sandbox', `--window-size=${viewport.width},${viewport.height}`,
             `--host-resolver-rules=MAP ${kPlainHost} 127.0.0.1`,
             ...(window ? ['--no-first-run', '--password-store=basic', '--ozone-platform=x11'] : [])],
      defaultViewport: viewport,
    }),
  },
  firefox: {
    keyboardLock: false,
    playsIntoSink: () => true,
    launch: ({ env, viewport }) => puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      env,
      extraPrefsFirefox: { 'network.dns.localDomains': kPlainHost },
      defaultViewport: viewport,
    }),
  },
  // WebKitGTK's MiniBrowser needs a display: the private Xvfb. Its default
  // compositing draws through an OpenGL path that this machine (like any
  // without a GPU) emulates on the CPU, at about 20 frames a second for the
  // page and for a bare page that only puts a 320x240 picture each frame; with
  // compositing off, WebKit draws the page itself in software at the display's
  // rate. The tests measure the page, not the emulated GPU, so it is off here.
  webkit: {
    keyboardLock: false,
    playsIntoSink: () => true,
    needsDisplay: true,
    launch: ({ env, viewport, server, screenshots }) => launchWebKit({
      env: withoutCompositing(env, screenshots), viewport, server,
      driver: process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver',
      browserBinary: process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    }),
  },
};

// Opens `url` in a fresh browser, headless or (WebKit, and Chromium with
// `window`) on a private Xvfb, its sound going to `soundServer` (none: the
// browser finds no sound output); `beforePage` runs on the page before it
// loads (for WebKit, put into the page by `server`). pageErrors() resolves to
// the page's errors and console errors; close() ends the browser, its
// display, and removes its profile.
async function launchPage(browserName, url, { server, soundServer = null, beforePage = null,
                                              window = false, screenshots = false,
                                              viewport = { width: 1000, height: 600 } } = {}) {
  // Each browser gets its own profile under a fresh HOME.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'page-browser-'));
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: home,
                PULSE_SERVER: soundServer ? soundServer.address : `unix:${home}/no-sound-server` };
  const kind = kBrowsers[browserName];
  const display = kind.needsDisplay || window ? await startXvfb(viewport) : null;
  if (display) env.DISPLAY = display.display;
  let browser;
  try {
    browser = await kind.launch({ env, viewport, window, server, screenshots });
  } catch (error) {
    if (display) display.close();
    throw error;
  }
  const close = async () => {
    await browser.close();
    if (display) display.close();
    fs.rmSync(home, { recursive: true, force: true });
  };
  try {
    return await openPage(browser, url, beforePage, close);
  } catch (error) {
    await close();
    throw error;
  }
}

async function openPage(browser, url, beforePage, close) {
  const page = (await browser.pages())[0] || await browser.newPage();
  const errors = [];
  if (page.on) {
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
  }
  // The page's errors, as the browser reported them or as the page kept them.
  const pageErrors = async () => (page.pageErrors ? [...errors, ...await page.pageErrors()] : errors);
  if (beforePage) await page.evaluateOnNewDocument(beforePage);
  await page.goto(url, { waitUntil: 'load' });
  return { browser, page, pageErrors, close };
}

// --- When a page stops answering ---------------------------------------------

// The process `pid` and all of its descendants, from /proc.
function processTree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const visit = (p) => { tree.push(p); (children.get(p) || []).forEach(visit); };
  visit(pid);
  return tree;
}

const readProc = (file) => {
  try {
    return fs.readFileSync(file, 'utf8').trim();
  } catch {
    return '';
  }
};

// Each thread of `pid`: its name, the kernel call it waits in and its CPU time
// in clock ticks.
function threadsOf(pid) {
  let tids = [];
  try {
    tids = fs.readdirSync(`/proc/${pid}/task`).map(Number);
  } catch {
    return [];
  }
  return tids.map((tid) => {
    const stat = readProc(`/proc/${pid}/task/${tid}/stat`);
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { tid, name: readProc(`/proc/${pid}/task/${tid}/comm`),
             wchan: readProc(`/proc/${pid}/task/${tid}/wchan`) || fields[0],
             ticks: Number(fields[11]) + Number(fields[12]) };
  });
}

// gdb's backtraces of `pid`, as thread id -> the innermost frames, each a
// function's name or, where the library has no symbols, the library's name.
function stacksOf(pid) {
  const gdb = spawnSync('gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'thread apply all bt 10'],
                        { encoding: 'utf8', timeout: 30000 });
  const stacks = new Map();
  if (gdb.error || gdb.status === null) return stacks;
  let frames = null;
  for (const line of gdb.stdout.split('\n')) {
    const thread = /^Thread \d+ \(.*\(LWP (\d+)\)/.exec(line);
    if (thread) {
      frames = [];
      stacks.set(Number(thread[1]), frames);
      continue;
    }
    const frame = /^#\d+\s+(?:0x[0-9a-f]+ in )?(\S*)\s*\(.*?\)(?: (?:at|from) (\S+))?/.exec(line);
    if (!frames || !frame) continue;
    const name = frame[1] && frame[1] !== '??' ? frame[1].replace(/\(.*/, '')
                                                : path.basename(frame[2] || '??');
    // The C library's inner workings and thread starts say little past the
    // innermost frame.
    if (frames.length && /^_|^\?\?$|^start_thread$|^clone3?$/.test(name)) continue;
    if (frames[frames.length - 1] !== name) frames.push(name);
  }
  return stacks;
}

// What the browser's processes were doing when its page stopped answering:
// CPU use of each over a second, whether the sound server still answers, and
// the stacks of each process's main thread, its sound threads and any busy
// thread. Printed by the tests, so that a failure in CI tells where it stuck.
async function browserDiagnosis(browser, soundServer) {
  const root = browser.process() && browser.process().pid;
  if (!root) return 'the browser process is not known';
  const pids = processTree(root);
  const before = new Map(pids.map((pid) => [pid, threadsOf(pid)]));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const tick = 100;  // clock ticks a second on Linux
  const lines = [];
  if (soundServer) {
    const info = spawnSync('pactl', ['--server', soundServer.address, 'list', 'short', 'sink-inputs'],
                           { encoding: 'utf8', timeout: 5000 });
    const streams = info.stdout ? info.stdout.trim().split('\n').filter(Boolean).length : 0;
    lines.push(info.status === 0 ?
      `the sound server answers; streams playing into it: ${streams}` :
      'the sound server does not answer within 5 s');
  }
  const idle = [];
  for (const pid of pids) {
    const threads = threadsOf(pid);
    if (!threads.length) continue;
    const earlier = new Map((before.get(pid) || []).map((t) => [t.tid, t.ticks]));
    const busy = (t) => (t.ticks - (earlier.get(t.tid) ?? t.ticks)) * 100 / tick;
    const shown = threads.filter((t) => busy(t) >= 20 ||
                                 /audio|cubeb|graph|threaded-ml|pulse/i.test(t.name) ||
                                 (t.tid === pid && !/poll|unix_stream_read/.test(t.wchan)));
    const name = readProc(`/proc/${pid}/comm`);
    // A process whose threads all idle in their event loops is only named.
    if (!shown.length) {
      idle.push(`${pid} "${name}"`);
      continue;
    }
    const stacks = stacksOf(pid);
    const cpu = threads.reduce((sum, t) => sum + busy(t), 0);
    lines.push(`process ${pid} "${name}": ${cpu.toFixed(0)} % CPU over a second`);
    for (const t of shown) {
      const stack = stacks.get(t.tid);
      lines.push(`  ${t.tid === pid ? 'main thread' : `"${t.name}"`} ${busy(t).toFixed(0)} %, ` +
                 `waits in ${t.wchan}` + (stack ? `: ${stack.slice(0, 5).join(' < ')}` : ''));
    }
  }
  if (idle.length) lines.push(`idle in their event loops: ${idle.join(', ')}`);
  return lines.join('\n');
}

module.exports = { servePage, startSoundServer, launchPage, browserDiagnosis, kBrowsers };
