// The show's web page in Debian's Chromium, headless, served from 127.0.0.1.
//
//   node page_test.cjs PAGE_DIR start   the black pause, the first scene on a 4:3
//                                       canvas, sound that is not silent, a hidden
//                                       page's music playing on, Escape
//   node page_test.cjs PAGE_DIR whole TUNE_TIMING_H
//                                       the whole show to its own end, every scene
//                                       on time by the audio clock (the tune's speed
//                                       and tempo read from the tests' header)
//
// Prints what it measured; exits non-zero on the first failed check.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { launchPage, servePage } = require('./page_server.cjs');

const kSampleRate = 44100;
const kRefreshMs = 1000 / 60;
// Where each scene after the first starts, in rows from the start of the tune.
const kSceneStartRows = [64, 128, 192, 319, 320, 448, 512, 576, 702, 703, 704, 830, 831, 832,
                         960, 1104, 1151];
const kFadeCue = 81;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

async function play(page) {
  await page.waitForFunction(() => window.demo.state === 'ready', { timeout: 30000 });
  await page.click('#play');
  return page.evaluate(() => performance.now());
}

async function startCase(page) {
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
  // Shown crisp at 4:3, as large as the window allows, centred between black bars.
  assert.equal(rings.rendering, 'pixelated');
  assert.equal(rings.background, 'rgb(0, 0, 0)');
  const { box, viewport } = rings;
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas box ${box.width}x${box.height}`);
  assert.ok(Math.abs(Math.min(viewport.width, viewport.height * 4 / 3) - box.width) < 1,
            'the canvas is the largest 4:3 rectangle in the window');
  assert.ok(Math.abs(box.x - (viewport.width - box.width) / 2) < 1);
  assert.ok(Math.abs(box.y - (viewport.height - box.height) / 2) < 1);

  const sound = await page.evaluate(() => {
    const audio = window.demo.instance.webShow.audio;
    return { peak: audio.peak, played: audio.played, worklet: !!audio.node.port };
  });
  assert.ok(sound.peak > 0.01, `the loudest sample played is ${sound.peak}`);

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

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.demo.state === 'ended', { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.demo.exitCode), 0, 'Escape ends with code 0');
  assert.equal(await page.$eval('#play', (b) => !b.hidden && b.textContent), 'Play again');

  // Again: a fresh show from its start, which Escape ends as well.
  await page.evaluate(() => { window.demo.instance.firstShow = true; });
  await page.click('#play');
  await page.waitForFunction(() => window.demo.state === 'playing' &&
                             window.demo.instance.webShow.stats.framesDrawn > 10, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.demo.instance.firstShow), undefined);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.demo.state === 'ended', { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.demo.exitCode), 0, 'the second show ends with code 0');
  console.log(`sound: ${sound.worklet ? 'AudioWorklet' : 'ScriptProcessorNode'}, ` +
              `peak ${sound.peak.toFixed(3)}`);
}

// Frames per row of the tune: its speed in ticks of 2.5 / tempo s, each tick
// cut to whole frames as the player makes them.
function rowFrames(tuneTimingHeader) {
  const text = fs.readFileSync(tuneTimingHeader, 'utf8');
  const value = (name) => Number(new RegExp(`${name}\\s*=\\s*(\\d+)`).exec(text)[1]);
  return value('kTuneSpeed') * Math.floor(kSampleRate * 5 / (2 * value('kTuneTempo')));
}

async function wholeCase(page, tuneTimingHeader) {
  const kRowFrames = rowFrames(tuneTimingHeader);
  await play(page);
  await page.waitForFunction(() => window.demo.state === 'ended',
                             { timeout: 200000, polling: 1000 });
  const result = await page.evaluate(() => {
    const show = window.demo.instance.webShow;
    return { exitCode: window.demo.exitCode, stats: show.stats,
             readyMs: window.demo.readyMs, playMs: window.demo.playMs,
             starved: show.audio ? show.audio.starved : null,
             outputLatency: show.audio ? show.audio.context.outputLatency : null,
             baseLatency: show.audio ? show.audio.context.baseLatency : null };
  });
  assert.equal(result.exitCode, 0, 'the show ends by itself with code 0');
  const { stats } = result;
  assert.deepEqual(stats.sceneStarts.map((s) => s.index),
                   kSceneStartRows.map((_, i) => i + 1), 'every scene starts, in order');
  assert.ok(stats.cueStarts.some((c) => c.index === kFadeCue), 'the fade cue fires');

  // By the audio clock: when the show read the tune's position for the
  // scene's first picture, and when that picture reached the canvas.
  const lagsMs = stats.sceneStarts.map((start, i) => {
    const rowFrame = start.tuneStart + kSceneStartRows[i] * kRowFrames;
    return { scene: start.index,
             drawn: (start.drawnAt - rowFrame) * 1000 / kSampleRate,
             shown: (start.shownAt - rowFrame) * 1000 / kSampleRate };
  });
  for (const lag of lagsMs)
    assert.ok(Math.abs(lag.drawn) <= 2 * kRefreshMs,
              `scene ${lag.scene} started ${lag.drawn.toFixed(1)} ms from its row`);
  const worst = (key) => Math.max(...lagsMs.map((l) => Math.abs(l[key])));
  console.log(`scene starts by the audio clock: drawn within ${worst('drawn').toFixed(1)} ms ` +
              `of their rows, shown within ${worst('shown').toFixed(1)} ms`);
  console.log('  drawn lags (ms): ' + lagsMs.map((l) => l.drawn.toFixed(1)).join(' '));
  console.log(`show's own work per frame: ${(stats.workMs / stats.workFrames).toFixed(3)} ms mean ` +
              `over ${stats.workFrames} frames; ${stats.framesDrawn} frames drawn; ` +
              `${result.starved} frames of silence for want of sound`);
  console.log(`Play ready ${result.readyMs.toFixed(0)} ms after navigation; first frame on the ` +
              `canvas ${(stats.firstDrawMs - result.playMs).toFixed(0)} ms after the click ` +
              `(${stats.firstDrawMs.toFixed(0)} ms after navigation with the click at ` +
              `${result.playMs.toFixed(0)} ms); latency reported: output ${result.outputLatency} s, ` +
              `base ${result.baseLatency} s`);
}

async function main() {
  const [pageDir, which, ...rest] = process.argv.slice(2);
  const cases = { start: startCase, whole: wholeCase };
  if (!pageDir || !cases[which]) {
    console.error('usage: node page_test.cjs PAGE_DIR start|whole [TUNE_TIMING_H]');
    process.exit(2);
  }
  const server = await servePage(pageDir);
  const { browser, page, errors } = await launchPage(server.url);
  try {
    await cases[which](page, ...rest);
    assert.deepEqual(errors, [], 'the page reported no error');
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
