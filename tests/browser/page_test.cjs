// The show's web page in Debian's Chromium, Firefox or WebKit (MiniBrowser),
// served from this machine, the browser's sound going to a private PulseAudio
// null sink.
//
//   node page_test.cjs PAGE_DIR BROWSER CASE TUNE_TIMING_H
//
// BROWSER is chromium, firefox or webkit; CASE one of kCases below. The tune's speed
// and tempo are read from the tests' header. Prints what it measured; exits
// non-zero on the first failed check.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { browserDiagnosis, kBrowsers, launchPage, servePage, startSoundServer } =
  require('./page_server.cjs');
const { median, sinkStartMs, onsetNear } = require('../sink_onsets.cjs');
const { pngPixels } = require('./png_pixels.cjs');

const kSampleRate = 44100;
const kRefreshMs = 1000 / 60;
// Where each scene after the first starts, in rows from the start of the tune.
const kSceneStartRows = [64, 128, 192, 319, 320, 448, 512, 576, 702, 703, 704, 830, 831, 832,
                         960, 1104, 1151];
const kFadeCue = 81;
// Where each cue starts, in rows from the start of the tune: in orders 3, 4, 9
// and 10 four beats in each 16 rows, in orders 15 and 16 two, and the fade.
const kCueRows = [
  ...[3, 4, 9, 10].flatMap((order) => [0, 3, 9, 12, 16, 19, 25, 28, 32, 35, 41, 44, 48, 51, 57, 60]
    .map((row) => order * 64 + row)),
  ...[15, 16].flatMap((order) => [0, 3, 16, 19, 32, 35, 48, 51].map((row) => order * 64 + row)),
  17 * 64,
];
const kViewport = { width: 1000, height: 600 };
const kLargeViewport = { width: 1920, height: 1080 };
// The policy a strict server sends: no inline script or style, nothing from elsewhere.
const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' blob:";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Frames per row of the tune: its speed in ticks of 2.5 / tempo s, each tick
// cut to whole frames as the player makes them.
function rowFrames(tuneTimingHeader) {
  const text = fs.readFileSync(tuneTimingHeader, 'utf8');
  const value = (name) => Number(new RegExp(`${name}\\s*=\\s*(\\d+)`).exec(text)[1]);
  return value('kTuneSpeed') * Math.floor(kSampleRate * 5 / (2 * value('kTuneTempo')));
}

// The canvas as the page shows it: its box, the scaling rule and its pixels.
async function canvasState(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    const litColumns = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] || pixels[i + 1] || pixels[i + 2]) {
        ++lit;
        litColumns.add((i / 4) % canvas.width);
      }
    }
    const view = document.documentElement;
    return {
      width: canvas.width, height: canvas.height,
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
      viewport: { width: view.clientWidth, height: view.clientHeight },
      ratio: devicePixelRatio,
      rendering: getComputedStyle(canvas).imageRendering,
      background: getComputedStyle(document.body).backgroundColor,
      lit, litColumns: litColumns.size,
    };
  });
}

// The picture's box in the screen's pixels by default: the largest whole
// multiple of 320x240 that fits the window, centred; or with `fill` the
// largest 4:3 rectangle. Left, top, width, height.
function expectedBox({ viewport, ratio }, fill = false) {
  const width = Math.round(viewport.width * ratio), height = Math.round(viewport.height * ratio);
  const whole = Math.min(Math.floor(width / 320), Math.floor(height / 240));
  let w = 320 * whole, h = 240 * whole;
  if ((fill || whole < 1) && width * 3 <= height * 4) {
    w = width;
    h = Math.floor(width * 3 / 4);
  } else if (fill || whole < 1) {
    w = Math.floor(height * 4 / 3);
    h = height;
  }
  return [Math.floor((width - w) / 2), Math.floor((height - h) / 2), w, h];
}

// Shown crisp, at the place the scale asks for, between black bars.
function assertPlaced(state, fill = false) {
  const { box, ratio, rendering, background } = state;
  assert.equal(rendering, 'pixelated');
  assert.equal(background, 'rgb(0, 0, 0)');
  const seen = [box.x, box.y, box.width, box.height].map((v) => Math.round(v * ratio));
  assert.deepEqual(seen, expectedBox(state, fill),
                   `the canvas in the window ${state.viewport.width}x${state.viewport.height} at ` +
                   `${ratio} screen pixels a pixel (${fill ? 'fill' : 'whole multiple'})`);
}

const shown = (page, selector) => page.$eval(selector, (element) =>
  !element.hidden && getComputedStyle(element).display !== 'none');

async function play(page) {
  await page.waitForFunction(() => window.demo.state === 'ready', { timeout: 30000 });
  await page.click('#play');
  return page.evaluate(() => performance.now());
}

const waitForEnd = (page, timeout = 5000) =>
  page.waitForFunction(() => window.demo.state === 'ended', { timeout, polling: 50 });

// Presses Escape, and after the end Play again: a fresh show from its start,
// which Escape ends as well.
async function escapeThenPlayAgain(page) {
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  assert.equal(await page.evaluate(() => window.demo.exitCode), 0, 'Escape ends with code 0');
  assert.equal(await page.$eval('#play', (b) => !b.hidden && b.textContent), 'Play again');
  await page.evaluate(() => { window.demo.instance.firstShow = true; });
  await page.click('#play');
  await page.waitForFunction(() => window.demo.state === 'playing' &&
                             window.demo.instance.webShow.stats.framesDrawn > 10, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.demo.instance.firstShow), undefined);
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  assert.equal(await page.evaluate(() => window.demo.exitCode), 0, 'the second show ends with code 0');
}

// When each scene up to `scenes` started, from its row by the clock the show
// kept (the audio clock, or the page's own without sound); every one within
// two refreshes of its row (checked after `before` has printed what else
// was measured).
async function sceneLags(stats, kRowFrames, scenes = kSceneStartRows.length, before = async () => {}) {
  assert.deepEqual(stats.sceneStarts.slice(0, scenes).map((s) => s.index),
                   kSceneStartRows.slice(0, scenes).map((_, i) => i + 1), 'every scene starts, in order');
  const lags = stats.sceneStarts.slice(0, scenes).map((start, i) => {
    const rowFrame = start.tuneStart + kSceneStartRows[i] * kRowFrames;
    return { scene: start.index, readGapMs: start.readGapMs, clockResets: start.clockResets,
             sinceReportMs: start.sinceReportMs,
             drawn: (start.drawnAt - rowFrame) * 1000 / kSampleRate,
             shown: (start.shownAt - rowFrame) * 1000 / kSampleRate };
  });
  await before(lags);
  for (const lag of lags)
    assert.ok(Math.abs(lag.drawn) <= 2 * kRefreshMs,
              `scene ${lag.scene} started ${lag.drawn.toFixed(1)} ms from its row`);
  return lags;
}

// Hides the page as a viewer does: another tab in front, or where a browser's
// tabs all count as shown (MiniBrowser), its window minimised. Resolves to
// what shows it again.
async function hidePage(page) {
  if (page.minimize) {
    await page.minimize();
    return () => page.restore(kViewport);
  }
  const other = await page.browser().newPage();
  await other.bringToFront();
  return async () => {
    await page.bringToFront();
    await other.close();
  };
}

// The black pause, the first scene on a 4:3 canvas, sound that is not silent,
// the help line, a hidden page's music playing on, Escape and Play again.
async function startCase({ page, browserName, soundServer, origin, playsIntoSink }) {
  const secure = origin === 'secure';
  assert.equal(await page.evaluate(() => isSecureContext), secure);
  // Chromium holds Escape in full screen only in a secure context; elsewhere
  // the first Escape leaves full screen, and the page says so.
  const keyboardLock = kBrowsers[browserName].keyboardLock && secure;
  const helpLine = await page.$eval('#help', (p) => p.innerText.trim());
  assert.equal(/Escape first leaves full screen/.test(helpLine), !keyboardLock, helpLine);

  const sessionBefore = await page.evaluate(() => 'audioSession' in navigator);
  const playedAt = await play(page);
  await page.waitForFunction((t) => performance.now() >= t + 1000, { polling: 5 }, playedAt);
  const pause = await canvasState(page);
  assert.equal(pause.lit, 0, 'the canvas is black 1.0 s after Play');

  // The first scene: the rings fill the picture between its black border rows.
  // A second of the tune has played, well inside the first scene's 64 rows.
  await page.waitForFunction(() => {
    const audio = window.demo.instance.webShow.audio;
    return audio && audio.played > 44100;
  }, { timeout: 20000 });
  const rings = await canvasState(page);
  assert.equal(rings.width, 320);
  assert.equal(rings.height, 240);
  assert.ok(rings.lit > 320 * 200 / 2, `the first scene lights ${rings.lit} of 76800 pixels`);
  assert.equal(rings.litColumns, 320, 'the first scene reaches every column');
  assertPlaced(rings);
  assert.equal(await shown(page, '#silent'), false, 'no word of missing sound while it plays');

  // Heard at the output (the worklet, or the script node where worklets are
  // missing) and, where the browser plays into the sink, at the sink.
  const sinkPeak = playsIntoSink ? await soundServer.peak(500) : null;
  const sound = await page.evaluate(() => {
    const audio = window.demo.instance.webShow.audio;
    return { peak: audio.peak, played: audio.played, worklet: !!audio.node.port };
  });
  assert.equal(sound.worklet, secure, 'an AudioWorklet exactly where the page is a secure context');
  // Without the Audio Session API the page leaves navigator alone; with it
  // (Safari), it has asked for playback.
  const session = await page.evaluate(() => ('audioSession' in navigator ? navigator.audioSession.type : null));
  assert.equal(session !== null, sessionBefore, 'the Audio Session API is as it was');
  if (sessionBefore) assert.equal(session, 'playback');
  assert.ok(sound.peak > 0.01, `the loudest sample played is ${sound.peak}`);
  if (sinkPeak !== null) assert.ok(sinkPeak > 0.01, `the loudest sample at the sink is ${sinkPeak}`);

  // Another tab in front hides the page: the pictures stop, the music plays on;
  // back in front, the pictures go on.
  const progress = () => page.evaluate(() => {
    const show = window.demo.instance.webShow;
    return { hidden: document.hidden, frames: show.stats.framesDrawn, played: show.audio.played };
  });
  const reveal = await hidePage(page);
  await page.waitForFunction(() => document.hidden, { timeout: 5000 });
  const hidden = await progress();
  await sleep(1000);
  const stillHidden = await progress();
  assert.ok(stillHidden.frames - hidden.frames <= 1,
            `${stillHidden.frames - hidden.frames} frames drawn in a second while hidden`);
  assert.ok(stillHidden.played - hidden.played > kSampleRate / 2,
            `${stillHidden.played - hidden.played} frames of sound played in a second while hidden`);
  await reveal();
  await page.waitForFunction((n) => window.demo.instance.webShow.stats.framesDrawn > n + 30,
                             { timeout: 5000 }, stillHidden.frames);

  // The output latency, where the page reads it (see webShowOutputLatencyIsSafe).
  const latency = await page.evaluate(() => {
    const audio = window.demo.instance.webShow.audio;
    return audio.readsOutputLatency ? audio.context.outputLatency : null;
  });

  await escapeThenPlayAgain(page);
  console.log(`${origin} origin: ${sound.worklet ? 'AudioWorklet' : 'ScriptProcessorNode'}, ` +
              `peak ${sound.peak.toFixed(3)}` +
              (sinkPeak === null ? '' : `, at the sink ${sinkPeak.toFixed(3)}`) +
              `; Audio Session API ${sessionBefore ? `asked for ${session}` : 'absent'}; output latency ` +
              (latency === null ? 'not read' : `${latency} s`));
}

// Safari's Audio Session API, stubbed in the page before it loads: the page
// asks for the "playback" session (which the silent switch does not mute)
// before it makes its AudioContext, and before that context runs; the sound
// then plays as before.
function stubAudioSession() {
  const made = [];
  window.audioSessionLog = made;
  const session = { kind: 'auto' };
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(options) {
      made.push('context made');
      super(options);
    }
    resume() {
      made.push('context resumed');
      return super.resume();
    }
  };
  Object.defineProperty(Navigator.prototype, 'audioSession', {
    configurable: true,
    get: () => ({
      get type() { return session.kind; },
      set type(kind) {
        made.push(`type ${kind}`);
        session.kind = kind;
      },
    }),
  });
}

async function sessionCase({ page }) {
  await page.waitForFunction(() => window.demo.state === 'ready', { timeout: 30000 });
  const beforePlay = await page.evaluate(() => [...window.audioSessionLog]);
  assert.deepEqual(beforePlay, ['type playback', 'context made'],
                   'the session is asked for before the context is made');
  await play(page);
  await page.waitForFunction(() => window.demo.audioContext.state === 'running' &&
                             window.demo.instance.webShow.audio &&
                             window.demo.instance.webShow.audio.played > 0, { timeout: 20000 });
  const log = await page.evaluate(() => window.audioSessionLog);
  assert.deepEqual(log.slice(0, 3), ['type playback', 'context made', 'context resumed'], log.join(', '));
  assert.ok(!log.slice(3).some((entry) => entry.startsWith('type') && entry !== 'type playback'),
            log.join(', '));
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  console.log(`Audio Session API stubbed: ${log.join(', ')}`);
}

// The sound never starts: within a second of Play the page says so and offers
// to play without it; then every scene comes on its row by the page's clock,
// in silence, and the next show starts silent at once.
async function silentCase({ page, kRowFrames }) {
  await play(page);
  await page.waitForSelector('#silent:not([hidden])', { timeout: 3000 });
  const noticed = await page.evaluate(() => ({
    afterMs: performance.now() - window.demo.playMs,
    state: window.demo.audioContext.state,
    text: document.getElementById('message').textContent,
  }));
  assert.notEqual(noticed.state, 'running');
  assert.ok(noticed.afterMs >= 1000, `the notice came ${noticed.afterMs.toFixed(0)} ms after Play`);
  assert.match(noticed.text, /sound has not started/);
  // Until the viewer answers, the tune stands still at its first row.
  assert.equal(await page.evaluate(() => window.demo.instance.webShow.audio.played), 0);

  await page.click('#silent');
  assert.equal(await shown(page, '#message'), false, 'the notice goes once answered');
  const kScenes = 2;
  await page.waitForFunction((n) => window.demo.instance.webShow.stats.sceneStarts.length >= n,
                             { timeout: 30000, polling: 100 }, kScenes);
  const { stats, peak } = await page.evaluate(() => ({
    stats: window.demo.instance.webShow.stats, peak: window.demo.instance.webShow.audio.peak }));
  const lags = await sceneLags(stats, kRowFrames, kScenes);
  assert.equal(peak, 0, 'nothing was played');

  // Escape, then Play again: silent from the start, without asking again.
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  await page.click('#play');
  await page.waitForFunction(() => window.demo.instance.webShow.audio &&
                             window.demo.instance.webShow.audio.played > 44100, { timeout: 20000 });
  assert.equal(await shown(page, '#silent'), false, 'the second show does not ask again');
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  console.log(`no sound: said ${noticed.afterMs.toFixed(0)} ms after Play (context ${noticed.state}); ` +
              `scenes drawn ${lags.map((l) => l.drawn.toFixed(1)).join(', ')} ms from their rows ` +
              'by the page clock');
}

// The browser stops the sound 3 s into the show (as a phone does for a call,
// or Safari's "interrupted" state): at once the page says so and offers to go
// on; meanwhile the tune stands still and the pictures with it, though frames
// are still drawn; a key resumes the sound, the notice goes, and the next
// scenes come on their rows.
async function stoppedCase({ page, kRowFrames }) {
  await play(page);
  const progress = () => page.evaluate(() => {
    const show = window.demo.instance.webShow;
    const message = document.getElementById('message');
    return { context: window.demo.audioContext.state, played: show.audio ? show.audio.played : 0,
             frames: show.stats.framesDrawn, scenes: show.stats.sceneStarts.length,
             notice: message.hidden ? '' : message.textContent, now: performance.now() };
  });
  await page.waitForFunction(() => {
    const audio = window.demo.instance.webShow.audio;
    return audio && audio.played > 3 * 44100;
  }, { timeout: 20000, polling: 20 });
  const stoppedMs = await page.evaluate(() => window.demo.audioContext.suspend().then(() => performance.now()));
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 2000, polling: 20 });
  const noticed = await progress();
  assert.notEqual(noticed.context, 'running');
  assert.equal(noticed.notice, 'The browser has stopped the sound. Tap or press a key to go on.');
  assert.equal(await shown(page, '#silent'), false, 'the sound ran: no offer to play without it');
  await sleep(1500);
  const stopped = await progress();
  assert.equal(stopped.notice, noticed.notice, 'the notice stays until the sound goes on');
  assert.equal(stopped.played, noticed.played, 'nothing more is played while the sound is stopped');
  assert.equal(stopped.scenes, 0, 'no scene starts while the tune stands still');
  assert.ok(stopped.frames - noticed.frames >= 10,
            `${stopped.frames - noticed.frames} frames drawn in 1.5 s while the sound was stopped`);

  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.demo.audioContext.state === 'running' &&
                             document.getElementById('message').hidden, { timeout: 5000, polling: 20 });
  const resumed = await progress();
  const kScenes = 2;
  await page.waitForFunction((n) => window.demo.instance.webShow.stats.sceneStarts.length >= n,
                             { timeout: 30000, polling: 100 }, kScenes);
  const stats = await page.evaluate(() => window.demo.instance.webShow.stats);
  const lags = await sceneLags(stats, kRowFrames, kScenes);
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  console.log(`sound stopped ${(stoppedMs - (await page.evaluate(() => window.demo.playMs))).toFixed(0)} ms ` +
              `after Play: said after ${(noticed.now - stoppedMs).toFixed(0)} ms (context ${noticed.context}), ` +
              `${stopped.frames - noticed.frames} frames drawn in 1.5 s with the tune at ` +
              `${(stopped.played / kSampleRate).toFixed(3)} s; running again ` +
              `${(resumed.now - stopped.now).toFixed(0)} ms after the key; scenes drawn ` +
              `${lags.map((l) => l.drawn.toFixed(1)).join(', ')} ms from their rows`);
}

// What the page says when a file is missing, arrives short or breaks off, and
// when the browser lacks WebAssembly; where the fault is the server's, Try
// again loads the page once it is mended.
const kLoadFailures = [
  { file: '/demo-wasm.js', fault: 'missing',
    says: 'demo-wasm.js could not be loaded: the server answered HTTP 404 Not Found.' },
  { file: '/demo-wasm.js', fault: 'truncated',
    says: 'demo-wasm.js came incomplete or damaged, so the show cannot start.' },
  { file: '/demo-wasm.js', fault: 'cut', says: 'demo-wasm.js came incomplete or damaged, so the show cannot start.' },
  { file: '/demo.js', fault: 'missing',
    says: 'demo.js could not be loaded: the server answered HTTP 404 Not Found.' },
  { withoutWebAssembly: true, says: 'This browser cannot run the show: it has no WebAssembly.' },
];

// Each row in a browser context of its own where the browser has them (a
// cache, connections and, in Firefox, a content process of its own): no row
// is answered with what the row before it loaded, and a failure shows the
// row's own page.
async function loadCase(run) {
  const { browser, server } = run;
  for (const row of kLoadFailures) {
    const context = browser.createBrowserContext ? await browser.createBrowserContext() : null;
    const page = await (context || browser).newPage();
    run.pageUnderTest = page;
    if (row.withoutWebAssembly) await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    if (row.fault) server.faults.set(row.file, row.fault);
    await page.goto(server.secureUrl, { waitUntil: 'load' });
    await page.waitForFunction(() => window.demo.state === 'failed', { timeout: 10000 });
    const label = row.fault ? `${row.file} ${row.fault}` : 'no WebAssembly';
    assert.equal(await page.$eval('#message', (p) => p.textContent), row.says, label);
    assert.equal(await shown(page, '#play'), false, label);
    assert.equal(await shown(page, '#retry'), !!row.fault, `${label}: Try again offered`);
    if (row.fault) {
      server.faults.clear();
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#retry')]);
      await page.waitForFunction(() => window.demo.state === 'ready', { timeout: 30000 });
    }
    await (context || page).close();
    console.log(`${label}: "${row.says}"`);
  }
}

// A phone, upright and on its side: a tap on the picture shows the strip for a
// few seconds, its End ends the show and offers Play again, and the picture
// is a centred 4:3 rectangle throughout.
async function touchCase({ page, server }) {
  for (const [width, height] of [[412, 915], [915, 412]]) {
    await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.goto(server.secureUrl, { waitUntil: 'load' });
    await page.waitForFunction(() => window.demo.state === 'ready', { timeout: 30000 });
    await page.tap('#play');
    await page.waitForFunction(() => window.demo.state === 'playing' &&
                               window.demo.instance.webShow.stats.framesDrawn > 10, { timeout: 20000 });
    const state = await canvasState(page);
    assertPlaced(state);
    const centre = [state.box.x + state.box.width / 2, state.box.y + state.box.height / 2];
    assert.equal(await shown(page, '#strip'), false, 'no strip before a tap');
    await page.touchscreen.tap(...centre);
    await page.waitForSelector('#strip:not([hidden])', { timeout: 2000 });
    if (width < height) {
      // Left alone, it goes after a few seconds; the next tap brings it back.
      await page.waitForSelector('#strip[hidden]', { timeout: 8000 });
      await page.touchscreen.tap(...centre);
      await page.waitForSelector('#strip:not([hidden])', { timeout: 2000 });
    }
    await page.tap('#strip-end');
    await waitForEnd(page);
    assert.equal(await page.evaluate(() => window.demo.exitCode), 0, 'End ends with code 0');
    assert.equal(await page.$eval('#play', (b) => !b.hidden && b.textContent), 'Play again');
    assert.equal(await shown(page, '#strip'), false, 'the strip goes with the show');
    assertPlaced(await canvasState(page));
    console.log(`${width}x${height}: tap, strip, End, Play again; canvas ` +
                `${state.box.width.toFixed(0)}x${state.box.height.toFixed(0)}`);
  }
}

// --- Whole pixels, the policy, and where the page may be opened from --------

// A viewport of exactly `viewport` (Firefox's first page does not take the
// one it was launched with); WebKit's window is sized from outside, so its
// frame is measured and added.
async function fitViewport(page, viewport) {
  if (page.setViewport) {
    await page.setViewport(viewport);
    return;
  }
  for (let i = 0; i < 3; ++i) {
    const inner = await page.evaluate(() => [document.documentElement.clientWidth,
                                            document.documentElement.clientHeight]);
    if (inner[0] === viewport.width && inner[1] === viewport.height) return;
    const outer = await page.evaluate(() => [outerWidth, outerHeight]);
    await page.restore({ width: outer[0] + viewport.width - inner[0],
                         height: outer[1] + viewport.height - inner[1] });
    await sleep(300);
  }
}

// Screen pixels of the page that are not what a whole-multiple picture shows:
// outside `box` (screen pixels: left, top, width, height) not black; inside,
// not the colour of the block's top-left pixel, or when `expected(x, y)` is
// given (picture pixel to [r, g, b]), not that colour.
async function wrongScreenPixels(page, box, scale, expected = null) {
  const shot = pngPixels(Buffer.from(await page.screenshot({ type: 'png' })));
  const [left, top, width, height] = box;
  let outside = 0, inside = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const at = (y * shot.width + x) * 3;
      const pixel = shot.rgb.subarray(at, at + 3);
      const px = x - left, py = y - top;
      if (px < 0 || py < 0 || px >= width || py >= height) {
        outside += pixel[0] || pixel[1] || pixel[2] ? 1 : 0;
        continue;
      }
      let want;
      if (expected) {
        want = expected(Math.floor(px / scale), Math.floor(py / scale));
      } else {
        const corner = ((y - py % scale) * shot.width + (x - px % scale)) * 3;
        want = shot.rgb.subarray(corner, corner + 3);
      }
      inside += pixel[0] !== want[0] || pixel[1] !== want[1] || pixel[2] !== want[2] ? 1 : 0;
    }
  }
  return { outside, inside, size: `${shot.width}x${shot.height}` };
}

// A picture of distinct colours that the test puts in the canvas (the page
// draws it with the same formula).
function patternColour(x, y) {
  return [x & 0xff, y, (x * 7 + y * 3) & 0xff];
}

// The most common screen: by default the picture is 1280x960 between black
// bars, every picture pixel a 4x4 block of its own colour, before the show and
// in it; the switch on the page fills the screen at 4:3 (1440x1080), the
// choice is kept for the next visit, and switched back it is 4x again.
async function scaleCase({ page }) {
  await fitViewport(page, kLargeViewport);
  await page.waitForFunction(() => window.demo.state === 'ready', { timeout: 30000 });
  const before = await canvasState(page);
  assert.deepEqual(before.viewport, kLargeViewport);
  assert.equal(before.ratio, 1);
  assertPlaced(before);
  assert.deepEqual(expectedBox(before), [320, 60, 1280, 960]);
  assert.equal(await page.$eval('#fill', (input) => input.checked), false, 'whole multiples by default');

  // The test's own picture in the canvas, the panel out of the way.
  await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const image = new ImageData(320, 240);
    for (let y = 0; y < 240; ++y)  // patternColour's
      for (let x = 0; x < 320; ++x) image.data.set([x & 0xff, y, (x * 7 + y * 3) & 0xff, 255], (y * 320 + x) * 4);
    canvas.getContext('2d').putImageData(image, 0, 0);
    document.getElementById('panel').hidden = true;
  });
  const pattern = await wrongScreenPixels(page, [320, 60, 1280, 960], 4, patternColour);
  assert.deepEqual([pattern.outside, pattern.inside], [0, 0],
                   `the test picture on the ${pattern.size} screen: ${pattern.outside} pixels lit outside ` +
                   `1280x960 at (320,60), ${pattern.inside} not their 4x4 block's colour`);

  await page.evaluate(() => { document.getElementById('panel').hidden = false; });
  await page.click('#fill');
  const filled = await canvasState(page);
  assertPlaced(filled, true);
  assert.deepEqual(expectedBox(filled, true), [240, 0, 1440, 1080]);
  const kept = await page.evaluate(() => localStorage.getItem('spiralux.scale'));
  await page.click('#fill');
  assertPlaced(await canvasState(page));

  await play(page);
  await page.waitForFunction(() => {
    const audio = window.demo.instance.webShow.audio;
    return audio && audio.played > 44100;
  }, { timeout: 20000 });
  const rings = await wrongScreenPixels(page, [320, 60, 1280, 960], 4);
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  assert.deepEqual([rings.outside, rings.inside], [0, 0],
                   `the first scene: ${rings.outside} pixels lit outside the picture, ` +
                   `${rings.inside} not their 4x4 block's colour`);
  console.log(`1920x1080: 1280x960 at (320,60), every pixel a 4x4 block (test picture and first ` +
              `scene); fill: 1440x1080 at (240,0), kept as "${kept}"`);
}

// Served with a strict Content-Security-Policy: no inline script or style, the
// module compiled under 'wasm-unsafe-eval', the worklet from a blob: URL. The
// show plays with its sound and nothing is refused.
function recordViolations() {
  window.policyViolations = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
}

async function playsTheFirstScene(page) {
  await play(page);
  await page.waitForFunction(() => {
    const audio = window.demo.instance.webShow.audio;
    return audio && audio.played > 44100;
  }, { timeout: 30000 });
  const rings = await canvasState(page);
  assert.ok(rings.lit > 320 * 200 / 2, `the first scene lights ${rings.lit} of 76800 pixels`);
  assertPlaced(rings);
  const sound = await page.evaluate(() => {
    const audio = window.demo.instance.webShow.audio;
    return { peak: audio.peak, worklet: !!audio.node.port };
  });
  assert.ok(sound.peak > 0.01, `the loudest sample played is ${sound.peak}`);
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  assert.equal(await page.evaluate(() => window.demo.exitCode), 0, 'Escape ends with code 0');
  return sound;
}

// The page's text is there before the module: the help line and the
// description, whatever the module does.
async function assertTextBeforeModule(page) {
  const text = await page.evaluate(() => ({
    help: document.getElementById('help').innerText.trim(),
    description: document.querySelector('meta[name="description"]').content,
    image: document.querySelector('meta[property="og:image"]').content,
  }));
  assert.match(text.help, /full screen/);
  assert.match(text.description, /256-colour demo/);
  assert.equal(text.image, 'preview.png');
}

async function policyCase({ page }) {
  await assertTextBeforeModule(page);
  const sound = await playsTheFirstScene(page);
  assert.equal(sound.worklet, true, 'the AudioWorklet, from its blob: URL');
  const violations = await page.evaluate(() => window.policyViolations);
  assert.deepEqual(violations, [], 'nothing the policy refused');
  console.log(`under "${kPolicy}": played with the AudioWorklet, peak ${sound.peak.toFixed(3)}, ` +
              'no violations');
}

// Opened from its folder on disk: the module comes from demo-wasm.js, the
// worklet from a blob: URL, and the show plays as from a server.
async function fileCase({ page }) {
  assert.equal(await page.evaluate(() => location.protocol), 'file:');
  await assertTextBeforeModule(page);
  const sound = await playsTheFirstScene(page);
  assert.equal(sound.worklet, true, 'the AudioWorklet, from a blob: or data: URL');
  console.log(`from file://: played with ${sound.worklet ? 'the AudioWorklet' : 'a ScriptProcessorNode'}, ` +
              `peak ${sound.peak.toFixed(3)}`);
}

// --- At the listener ---------------------------------------------------------

// The page's performance.now() clock against this process's: the offset
// (this process's time less the page's) from the quickest of 20 round trips,
// and that round trip.
async function pageClockOffset(page) {
  let best = null;
  for (let i = 0; i < 20; ++i) {
    const before = performance.now();
    const pageNow = await page.evaluate(() => performance.now());
    const after = performance.now();
    if (!best || after - before < best.roundTripMs)
      best = { roundTripMs: after - before, offsetMs: (before + after) / 2 - pageNow };
  }
  return best;
}

// Each scene start and cue at the listener: when the sink played its row's
// onset, against when the page drew the row's first picture (at the refresh
// that read the tune's position) and when it put that picture on the canvas
// (the next refresh), all by this process's clock (drawn or shown minus
// heard, ms). The page's own figures say where to look; the onsets are then
// found in the recording.
function listenerLags(stats, kRowFrames, sink, clock) {
  const shown = [...stats.sceneStarts, ...stats.cueStarts].map((start) => start.shownMs + clock.offsetMs);
  const sinkStart = sinkStartMs(sink, Math.min(...shown), Math.max(...shown));
  assert.ok(sinkStart !== null, 'the sink reported its latency while it recorded');
  const { startMs } = sinkStart;
  const power = new Float64Array(sink.samples.length + 1);
  for (let i = 0; i < sink.samples.length; ++i) power[i + 1] = power[i] + sink.samples[i] ** 2;
  const events = new Map();
  const add = (kind, start, row) => {
    if (events.has(row)) return;
    const rowFrame = start.tuneStart + row * kRowFrames;
    const drawnMs = start.drawnMs + clock.offsetMs;
    // Where the page's clock put the row's sound.
    const expectedMs = drawnMs - (start.drawnAt - rowFrame) * 1000 / kSampleRate;
    events.set(row, { kind, index: start.index, row, drawnMs, shownMs: start.shownMs + clock.offsetMs,
                      expected: (expectedMs - startMs) * sink.rate / 1000 });
  };
  stats.sceneStarts.forEach((start) => add('scene', start, kSceneStartRows[start.index - 1]));
  stats.cueStarts.forEach((start) => add('cue', start, kCueRows[start.index - 1]));
  const list = [...events.values()].sort((a, b) => a.row - b.row);
  // How far the page's clock is from the sink, from the clear onsets within
  // 100 ms of where the page put them; then each row's onset within 25 ms of
  // where that puts it.
  const shifts = list.map((e) => onsetNear(power, sink.rate, e.expected, sink.rate * 0.1))
    .map((onset, i) => onset && onset.gainDb >= 6 ? onset.at - list[i].expected : null)
    .filter((shift) => shift !== null).sort((a, b) => a - b);
  assert.ok(shifts.length >= list.length / 2,
            `clear onsets at ${shifts.length} of ${list.length} rows at the sink`);
  const shift = shifts[shifts.length >> 1];
  const lags = [];
  let unclear = 0;
  for (const e of list) {
    const onset = onsetNear(power, sink.rate, e.expected + shift, sink.rate * 0.025);
    if (!onset || onset.gainDb < 3) {
      ++unclear;
      continue;
    }
    const heardMs = startMs + onset.at * 1000 / sink.rate;
    lags.push({ ...e, heardMs, lagMs: e.drawnMs - heardMs, shownLagMs: e.shownMs - heardMs,
                gainDb: onset.gainDb });
  }
  return { lags, unclear, pageClockMs: shift * 1000 / sink.rate, sinkAheadMs: sinkStart.aheadMs };
}

async function wholeCase({ page, browserName, kRowFrames, soundServer, playsIntoSink }) {
  const recording = playsIntoSink ? soundServer.record() : null;
  await play(page);
  await page.waitForFunction(() => window.demo.state === 'ended',
                             { timeout: 200000, polling: 1000 });
  const sink = recording ? await recording.stop() : null;
  const result = await page.evaluate(() => {
    const show = window.demo.instance.webShow;
    const audio = show.audio;
    return { exitCode: window.demo.exitCode, stats: show.stats,
             readyMs: window.demo.readyMs, playMs: window.demo.playMs,
             starved: audio ? audio.starved : null,
             // Firefox's is not read: see webShowOutputLatencyIsSafe.
             outputLatency: audio && audio.readsOutputLatency ? audio.context.outputLatency : null,
             baseLatency: audio ? audio.context.baseLatency : null };
  });
  assert.equal(result.exitCode, 0, 'the show ends by itself with code 0');
  const { stats } = result;
  const showMs = stats.sceneStarts.at(-1).shownMs - stats.sceneStarts[0].shownMs;
  const framesPerSecond = (stats.sceneStarts.at(-1).frame - stats.sceneStarts[0].frame) * 1000 / showMs;
  console.log(`show's own work per frame: ${(stats.workMs / stats.workFrames).toFixed(3)} ms mean ` +
              `over ${stats.workFrames} frames; ${stats.framesDrawn} frames drawn, ` +
              `${framesPerSecond.toFixed(1)} a second from scene 1 to the end; ` +
              `${result.starved} frames of silence for want of sound; longest wait between ` +
              `refreshes ${stats.longestRefreshMs.toFixed(0)} ms; ${stats.cueStarts.length} cues`);
  console.log(`Play ready ${result.readyMs.toFixed(0)} ms after navigation; first frame on the ` +
              `canvas ${(stats.firstDrawMs - result.playMs).toFixed(0)} ms after the click ` +
              `(${stats.firstDrawMs.toFixed(0)} ms after navigation with the click at ` +
              `${result.playMs.toFixed(0)} ms); latency reported: output ` +
              (result.outputLatency === null ? 'not read' : `${result.outputLatency} s`) +
              `, base ${result.baseLatency} s`);

  // At the listener: when the sink played each scene start's and cue's row.
  let listener = null;
  if (sink) {
    const clock = await pageClockOffset(page);
    listener = listenerLags(stats, kRowFrames, sink, clock);
    const lags = listener.lags.map((l) => l.lagMs);
    listener.median = median(lags);
    listener.worst = listener.lags.reduce((a, b) => (Math.abs(b.lagMs) > Math.abs(a.lagMs) ? b : a));
    console.log(`at the sink: ${lags.length} scene starts and cues drawn minus heard: median ` +
                `${listener.median.toFixed(1)} ms, worst ${listener.worst.lagMs.toFixed(1)} ms ` +
                `(${listener.worst.kind} ${listener.worst.index}, row ${listener.worst.row}); ` +
                `${listener.unclear} rows without a clear onset; the sound came ` +
                `${listener.pageClockMs.toFixed(1)} ms after the page's clock put it (clocks matched ` +
                `to ${clock.roundTripMs.toFixed(1)} ms; the sink takes its sound up to ` +
                `${listener.sinkAheadMs.toFixed(1)} ms ahead)`);
    console.log('  drawn minus heard (ms): ' + lags.map((l) => l.toFixed(1)).join(' '));
    console.log(`  on the canvas minus heard: median ` +
                `${median(listener.lags.map((l) => l.shownLagMs)).toFixed(1)} ms`);
  }

  // By the audio clock: when the show read the tune's position for the
  // scene's first picture, and when that picture reached the canvas.
  await sceneLags(stats, kRowFrames, kSceneStartRows.length, async (lagsMs) => {
    const worst = (key) => Math.max(...lagsMs.map((l) => Math.abs(l[key])));
    console.log(`scene starts by the audio clock: drawn within ${worst('drawn').toFixed(1)} ms ` +
                `of their rows, shown within ${worst('shown').toFixed(1)} ms`);
    console.log('  drawn lags (ms): ' + lagsMs.map((l) => l.drawn.toFixed(1)).join(' '));
    // Why a scene came late: a long wait for the refresh that read its row,
    // or the audio clock taken afresh.
    console.log('  refresh waits before those reads (ms): ' +
                lagsMs.map((l) => l.readGapMs.toFixed(1)).join(' ') +
                `; audio clock taken afresh ${lagsMs.map((l) => l.clockResets).join(' ')} times by then; ` +
                `heard clock less the end of the output's last report (ms): ` +
                lagsMs.map((l) => (l.sinceReportMs || 0).toFixed(1)).join(' '));
    // For tools/build/web/measure.sh, which sets the browsers side by side.
    if (process.env.PAGE_FIGURES) {
      fs.writeFileSync(process.env.PAGE_FIGURES, JSON.stringify({
        readyMs: result.readyMs, clickToFrameMs: stats.firstDrawMs - result.playMs,
        firstFrameMs: stats.firstDrawMs, workPerFrameMs: stats.workMs / stats.workFrames,
        framesPerSecond, worstSceneLagMs: worst('drawn'),
        heardMedianMs: listener ? listener.median : null,
        heardWorstMs: listener ? listener.worst.lagMs : null,
        heardRows: listener ? listener.lags.length : 0 }));
    }
  });
  assert.ok(stats.cueStarts.some((c) => c.index === kFadeCue), 'the fade cue fires');
  // At the listener: a clear onset at most rows, and the pictures, taken
  // together, within two refreshes of the sound (the goal is one; a late
  // output, a stall, or a clock that misses the output latency moves single
  // rows further, and a page that keeps no time with what is heard moves
  // the median).
  if (listener) {
    const rows = listener.lags.length + listener.unclear;
    assert.ok(listener.lags.length >= 0.8 * rows, `clear onsets at ${listener.lags.length} of ${rows} rows`);
    assert.ok(Math.abs(listener.median) <= 2 * kRefreshMs,
              `the pictures were drawn ${listener.median.toFixed(1)} ms from the sound at the sink (median)`);
  }
}

function keepContextFromRunning() {
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(options) {
      super(options);
      Context.prototype.suspend.call(this);
    }
    resume() { return new Promise(() => {}); }
  };
}

// Each case: where the page is served from, whether the browser gets the
// sound server, what runs on the page before it loads, and the browsers it
// applies to (phone emulation is Chromium's).
const kCases = {
  start: { origin: 'secure', run: startCase },
  plain: { origin: 'plain', run: startCase },
  // Firefox with no sound server is the real case; Chromium's headless output
  // and WebKit's start without one too, so there the page's context is kept
  // from running, as a browser that refuses to play sound keeps it.
  silent: {
    origin: 'secure', noSound: true, run: silentCase,
    beforePage: { chromium: keepContextFromRunning, webkit: keepContextFromRunning },
  },
  session: { origin: 'secure', run: sessionCase,
             beforePage: { chromium: stubAudioSession, firefox: stubAudioSession, webkit: stubAudioSession } },
  stopped: { origin: 'secure', run: stoppedCase },
  load: { origin: 'secure', run: loadCase },
  touch: { origin: 'secure', run: touchCase, browsers: ['chromium'] },
  scale: { origin: 'secure', run: scaleCase, viewport: kLargeViewport, screenshots: true },
  policy: { origin: 'secure', policy: kPolicy, run: policyCase,
            beforePage: { chromium: recordViolations, firefox: recordViolations, webkit: recordViolations } },
  file: { origin: 'file', run: fileCase },
  // Chromium with a window, so that it plays into the sound server as on a
  // desktop and the sink can be heard.
  whole: { origin: 'secure', run: wholeCase, window: { chromium: true } },
};

const kNoAnswer = 'no answer from the page within 5 s';

// What the page was doing, or that it no longer answers.
function pageSnapshot(page) {
  const snapshot = page.evaluate(() => {
    const { state, audioContext, instance, playMs } = window.demo;
    const show = instance && instance.webShow;
    return JSON.stringify({
      url: location.href, state, sincePlayMs: Math.round(performance.now() - playMs),
      context: audioContext && { state: audioContext.state, currentTime: audioContext.currentTime },
      frames: show && show.stats.framesDrawn,
      audio: show && show.audio && { played: show.audio.played, handed: show.audio.handed,
                                     peak: show.audio.peak, silent: show.audio.silent },
      message: document.getElementById('message').textContent,
    });
  });
  return Promise.race([snapshot.catch(String),
                       sleep(5000).then(() => kNoAnswer)]);
}

async function main() {
  const [pageDir, browserName, which, tuneTimingHeader] = process.argv.slice(2);
  const testCase = kCases[which];
  if (!pageDir || !kBrowsers[browserName] || !testCase || !tuneTimingHeader ||
      (testCase.browsers && !testCase.browsers.includes(browserName))) {
    console.error('usage: node page_test.cjs PAGE_DIR chromium|firefox|webkit ' +
                  `${Object.keys(kCases).join('|')} TUNE_TIMING_H`);
    process.exit(2);
  }
  const server = await servePage(pageDir, { policy: testCase.policy });
  const soundServer = testCase.noSound ? null : await startSoundServer();
  let launched = null;
  try {
    const url = testCase.origin === 'plain' ? server.plainUrl
      : testCase.origin === 'file' ? pathToFileURL(path.join(path.resolve(pageDir), 'index.html')).href
        : server.secureUrl;
    const beforePage = testCase.beforePage && testCase.beforePage[browserName];
    const window = !!(testCase.window && testCase.window[browserName]);
    launched = await launchPage(browserName, url, { server, soundServer, beforePage, window,
                                                    viewport: testCase.viewport || kViewport,
                                                    screenshots: !!testCase.screenshots });
    // A case that opens pages of its own names the one it is testing.
    const run = { ...launched, browserName, server, soundServer, origin: testCase.origin,
                  playsIntoSink: !!soundServer && kBrowsers[browserName].playsIntoSink({ window }),
                  kRowFrames: rowFrames(tuneTimingHeader), pageUnderTest: launched.page };
    try {
      await testCase.run(run);
    } catch (error) {
      const snapshot = await pageSnapshot(run.pageUnderTest);
      console.error(`the page when the check failed: ${snapshot}`);
      // Where the browser stuck: a busy thread, or the stacks it waits in.
      if (snapshot === kNoAnswer)
        console.error(await browserDiagnosis(launched.browser, soundServer));
      throw error;
    }
    // Failed loads are the load case's own subject, and the browsers report them.
    if (which !== 'load') assert.deepEqual(await launched.pageErrors(), [], 'the page reported no error');
  } finally {
    if (launched) await launched.close();
    if (soundServer) soundServer.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
