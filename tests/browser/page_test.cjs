// The show's web page in Debian's Chromium or Firefox, headless, served from
// this machine, the browser's sound going to a private PulseAudio null sink.
//
//   node page_test.cjs PAGE_DIR BROWSER CASE TUNE_TIMING_H
//
// BROWSER is chromium or firefox; CASE one of kCases below. The tune's speed
// and tempo are read from the tests' header. Prints what it measured; exits
// non-zero on the first failed check.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { browserDiagnosis, kBrowsers, launchPage, servePage, startSoundServer } =
  require('./page_server.cjs');

const kSampleRate = 44100;
const kRefreshMs = 1000 / 60;
// Where each scene after the first starts, in rows from the start of the tune.
const kSceneStartRows = [64, 128, 192, 319, 320, 448, 512, 576, 702, 703, 704, 830, 831, 832,
                         960, 1104, 1151];
const kFadeCue = 81;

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
    return {
      width: canvas.width, height: canvas.height,
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
      viewport: { width: innerWidth, height: innerHeight },
      rendering: getComputedStyle(canvas).imageRendering,
      background: getComputedStyle(document.body).backgroundColor,
      lit, litColumns: litColumns.size,
    };
  });
}

// Shown crisp at 4:3, as large as the window allows, centred between black bars.
function assertCentredFourByThree({ box, viewport, rendering, background }) {
  assert.equal(rendering, 'pixelated');
  assert.equal(background, 'rgb(0, 0, 0)');
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas box ${box.width}x${box.height}`);
  assert.ok(Math.abs(Math.min(viewport.width, viewport.height * 4 / 3) - box.width) < 1,
            `the canvas (${box.width} wide) is the largest 4:3 rectangle in the window ` +
            `${viewport.width}x${viewport.height}`);
  assert.ok(Math.abs(box.x - (viewport.width - box.width) / 2) < 1, 'centred across');
  assert.ok(Math.abs(box.y - (viewport.height - box.height) / 2) < 1, 'centred down');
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
// two refreshes of its row.
function sceneLags(stats, kRowFrames, scenes = kSceneStartRows.length) {
  assert.deepEqual(stats.sceneStarts.slice(0, scenes).map((s) => s.index),
                   kSceneStartRows.slice(0, scenes).map((_, i) => i + 1), 'every scene starts, in order');
  const lags = stats.sceneStarts.slice(0, scenes).map((start, i) => {
    const rowFrame = start.tuneStart + kSceneStartRows[i] * kRowFrames;
    return { scene: start.index,
             drawn: (start.drawnAt - rowFrame) * 1000 / kSampleRate,
             shown: (start.shownAt - rowFrame) * 1000 / kSampleRate };
  });
  for (const lag of lags)
    assert.ok(Math.abs(lag.drawn) <= 2 * kRefreshMs,
              `scene ${lag.scene} started ${lag.drawn.toFixed(1)} ms from its row`);
  return lags;
}

// The black pause, the first scene on a 4:3 canvas, sound that is not silent,
// the help line, a hidden page's music playing on, Escape and Play again.
async function startCase({ page, browserName, soundServer, origin }) {
  const secure = origin === 'secure';
  assert.equal(await page.evaluate(() => isSecureContext), secure);
  // Chromium holds Escape in full screen only in a secure context; elsewhere
  // the first Escape leaves full screen, and the page says so.
  const keyboardLock = kBrowsers[browserName].keyboardLock && secure;
  const helpLine = await page.$eval('#help', (p) => p.textContent);
  assert.equal(/Escape first leaves full screen/.test(helpLine), !keyboardLock, helpLine);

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
  assertCentredFourByThree(rings);
  assert.equal(await shown(page, '#silent'), false, 'no word of missing sound while it plays');

  // Heard at the output (the worklet, or the script node where worklets are
  // missing) and, where the browser plays into the sink, at the sink.
  const sinkPeak = kBrowsers[browserName].playsIntoSink ? await soundServer.peak(500) : null;
  const sound = await page.evaluate(() => {
    const audio = window.demo.instance.webShow.audio;
    return { peak: audio.peak, played: audio.played, worklet: !!audio.node.port };
  });
  assert.equal(sound.worklet, secure, 'an AudioWorklet exactly where the page is a secure context');
  assert.ok(sound.peak > 0.01, `the loudest sample played is ${sound.peak}`);
  if (sinkPeak !== null) assert.ok(sinkPeak > 0.01, `the loudest sample at the sink is ${sinkPeak}`);

  // Another tab in front hides the page: the pictures stop, the music plays on;
  // back in front, the pictures go on.
  const progress = () => page.evaluate(() => {
    const show = window.demo.instance.webShow;
    return { hidden: document.hidden, frames: show.stats.framesDrawn, played: show.audio.played };
  });
  const other = await page.browser().newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 5000 });
  const hidden = await progress();
  await sleep(1000);
  const stillHidden = await progress();
  assert.ok(stillHidden.frames - hidden.frames <= 1,
            `${stillHidden.frames - hidden.frames} frames drawn in a second while hidden`);
  assert.ok(stillHidden.played - hidden.played > kSampleRate / 2,
            `${stillHidden.played - hidden.played} frames of sound played in a second while hidden`);
  await page.bringToFront();
  await other.close();
  await page.waitForFunction((n) => window.demo.instance.webShow.stats.framesDrawn > n + 30,
                             { timeout: 5000 }, stillHidden.frames);

  await escapeThenPlayAgain(page);
  console.log(`${origin} origin: ${sound.worklet ? 'AudioWorklet' : 'ScriptProcessorNode'}, ` +
              `peak ${sound.peak.toFixed(3)}` +
              (sinkPeak === null ? '' : `, at the sink ${sinkPeak.toFixed(3)}`));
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
  const lags = sceneLags(stats, kRowFrames, kScenes);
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

// What the page says when a file is missing, arrives short or breaks off, and
// when the browser lacks WebAssembly; where the fault is the server's, Try
// again loads the page once it is mended.
const kLoadFailures = [
  { file: '/demo.wasm', fault: 'missing',
    says: 'demo.wasm could not be loaded: the server answered HTTP 404 Not Found.' },
  { file: '/demo.wasm', fault: 'truncated', says: 'demo.wasm came incomplete or damaged, so the show cannot start.' },
  { file: '/demo.wasm', fault: 'cut', says: 'demo.wasm came incomplete or damaged, so the show cannot start.' },
  { file: '/demo.js', fault: 'missing',
    says: 'demo.js could not be loaded: the server answered HTTP 404 Not Found.' },
  { withoutWebAssembly: true, says: 'This browser cannot run the show: it has no WebAssembly.' },
];

async function loadCase({ browser, server }) {
  for (const row of kLoadFailures) {
    const page = await browser.newPage();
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
    await page.close();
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
    assertCentredFourByThree(state);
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
    assertCentredFourByThree(await canvasState(page));
    console.log(`${width}x${height}: tap, strip, End, Play again; canvas ` +
                `${state.box.width.toFixed(0)}x${state.box.height.toFixed(0)}`);
  }
}

async function wholeCase({ page, kRowFrames }) {
  await play(page);
  await page.waitForFunction(() => window.demo.state === 'ended',
                             { timeout: 200000, polling: 1000 });
  const result = await page.evaluate(() => {
    const show = window.demo.instance.webShow;
    return { exitCode: window.demo.exitCode, stats: show.stats,
             readyMs: window.demo.readyMs, playMs: window.demo.playMs,
             starved: show.audio ? show.audio.starved : null,
             // Firefox's is not read: see webShowOutputLatencyIsSafe.
             outputLatency: show.audio && show.audio.readsOutputLatency ?
               show.audio.context.outputLatency : null,
             baseLatency: show.audio ? show.audio.context.baseLatency : null };
  });
  assert.equal(result.exitCode, 0, 'the show ends by itself with code 0');
  const { stats } = result;
  assert.ok(stats.cueStarts.some((c) => c.index === kFadeCue), 'the fade cue fires');

  // By the audio clock: when the show read the tune's position for the
  // scene's first picture, and when that picture reached the canvas.
  const lagsMs = sceneLags(stats, kRowFrames);
  const worst = (key) => Math.max(...lagsMs.map((l) => Math.abs(l[key])));
  console.log(`scene starts by the audio clock: drawn within ${worst('drawn').toFixed(1)} ms ` +
              `of their rows, shown within ${worst('shown').toFixed(1)} ms`);
  console.log('  drawn lags (ms): ' + lagsMs.map((l) => l.drawn.toFixed(1)).join(' '));
  console.log(`show's own work per frame: ${(stats.workMs / stats.workFrames).toFixed(3)} ms mean ` +
              `over ${stats.workFrames} frames; ${stats.framesDrawn} frames drawn; ` +
              `${result.starved} frames of silence for want of sound`);
  // For tools/build/web/measure.sh, which sets the two browsers side by side.
  if (process.env.PAGE_FIGURES) {
    fs.writeFileSync(process.env.PAGE_FIGURES, JSON.stringify({
      readyMs: result.readyMs, clickToFrameMs: stats.firstDrawMs - result.playMs,
      firstFrameMs: stats.firstDrawMs, workPerFrameMs: stats.workMs / stats.workFrames,
      worstSceneLagMs: worst('drawn') }));
  }
  console.log(`Play ready ${result.readyMs.toFixed(0)} ms after navigation; first frame on the ` +
              `canvas ${(stats.firstDrawMs - result.playMs).toFixed(0)} ms after the click ` +
              `(${stats.firstDrawMs.toFixed(0)} ms after navigation with the click at ` +
              `${result.playMs.toFixed(0)} ms); latency reported: output ` +
              (result.outputLatency === null ? 'not read' : `${result.outputLatency} s`) +
              `, base ${result.baseLatency} s`);
}

// Each case: where the page is served from, whether the browser gets the
// sound server, what runs on the page before it loads, and the browsers it
// applies to (phone emulation is Chromium's).
const kCases = {
  start: { origin: 'secure', run: startCase },
  plain: { origin: 'plain', run: startCase },
  // Firefox with no sound server is the real case; Chromium's headless output
  // always starts, so the page's context is kept from running, as a browser
  // that refuses to play sound keeps it.
  silent: {
    origin: 'secure', noSound: true, run: silentCase,
    beforePage: {
      chromium: () => {
        const Context = window.AudioContext;
        window.AudioContext = class extends Context {
          constructor(options) {
            super(options);
            Context.prototype.suspend.call(this);
          }
          resume() { return new Promise(() => {}); }
        };
      },
    },
  },
  load: { origin: 'secure', run: loadCase },
  touch: { origin: 'secure', run: touchCase, browsers: ['chromium'] },
  whole: { origin: 'secure', run: wholeCase },
};

const kNoAnswer = 'no answer from the page within 5 s';

// What the page was doing, or that it no longer answers.
function pageSnapshot(page) {
  const snapshot = page.evaluate(() => {
    const { state, audioContext, instance, playMs } = window.demo;
    const show = instance && instance.webShow;
    return JSON.stringify({
      state, sincePlayMs: Math.round(performance.now() - playMs),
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
    console.error('usage: node page_test.cjs PAGE_DIR chromium|firefox ' +
                  `${Object.keys(kCases).join('|')} TUNE_TIMING_H`);
    process.exit(2);
  }
  const server = await servePage(pageDir);
  const soundServer = testCase.noSound ? null : await startSoundServer();
  let launched = null;
  try {
    const url = testCase.origin === 'plain' ? server.plainUrl : server.secureUrl;
    const beforePage = testCase.beforePage && testCase.beforePage[browserName];
    launched = await launchPage(browserName, url, { soundServer, beforePage });
    try {
      await testCase.run({ ...launched, browserName, server, soundServer, origin: testCase.origin,
                           kRowFrames: rowFrames(tuneTimingHeader) });
    } catch (error) {
      const snapshot = await pageSnapshot(launched.page);
      console.error(`the page when the check failed: ${snapshot}`);
      // Where the browser stuck: a busy thread, or the stacks it waits in.
      if (snapshot === kNoAnswer)
        console.error(await browserDiagnosis(launched.browser, soundServer));
      throw error;
    }
    // Failed loads are the load case's own subject, and the browsers report them.
    if (which !== 'load') assert.deepEqual(launched.errors, [], 'the page reported no error');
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
