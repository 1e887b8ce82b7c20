'use strict';
// The listener for the Windows program's picture-to-sound measurement under
// Wine (measure_sync.sh starts it inside the private X server, sound server
// and Wine prefix it made):
//
//   node sync_listener.cjs WINE PROBE WORKDIR [SECONDS]
//
// 1. Matches Wine's QueryPerformanceCounter to this process's clock
//    (CLOCK_MONOTONIC) by round trips through the probe's --clock mode, before
//    and after the show.
// 2. Records the null sink's monitor with parec while the probe runs the show,
//    noting when each chunk arrived and asking the sink its latency.
// 3. Finds when the sink played each scene start's and cue's row (its onset in
//    the recording) and prints how many refreshes after that the show read the
//    row; the heard position's error at each read against the sink; and the
//    same error for the device's own count (waveOutGetPosition) with the size
//    of its steps.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const { recordSink, median, sinkStartMs, onsetNear } = require('../sink_onsets.cjs');

const kRate = 44100;
const kRefreshMs = 1000 / 60;

// CLOCK_MONOTONIC (libuv's clock), the sound server's. Wine 8 counts
// QueryPerformanceCounter on CLOCK_MONOTONIC_RAW, which the system's time
// keeping may slew apart from it: the offset is taken before and after.
const nowNs = () => process.hrtime.bigint();

// --- Wine's counter against this process's clock -------------------------------

// The offset (this clock less the counter, ns) from the quickest of `count`
// round trips through the probe's --clock mode, with that round trip.
async function counterOffset(wine, probe, count) {
  const child = spawn(wine, [probe, '--clock'], { stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => {
    const at = nowNs();
    const match = /^qpc (-?\d+)/.exec(line);
    if (match && waiting.length) waiting.shift()({ at, qpc: BigInt(match[1]) });
  });
  const ask = () => new Promise((resolve) => {
    waiting.push(resolve);
    child.stdin.write('\n');
  });
  await ask();  // Wine starts the program: not timed
  let best = null;
  for (let i = 0; i < count; ++i) {
    const before = nowNs();
    const { at, qpc } = await ask();
    const roundTrip = Number(at - before);
    if (!best || roundTrip < best.roundTripNs)
      best = { roundTripNs: roundTrip, offsetNs: Number((before + at) / 2n - qpc), qpcNs: qpc };
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  child.stdin.end();
  await new Promise((resolve) => child.on('exit', resolve));
  return best;
}

// --- The sink --------------------------------------------------------------------

// The latency asked of the server is the show's: the recorder asks for its own.
function listenerEnvironment() {
  const environment = { ...process.env };
  delete environment.PULSE_LATENCY_MSEC;
  return environment;
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.round(p * (sorted.length - 1))];
};

// --- The probe's log -------------------------------------------------------------

function readLog(file) {
  const log = { rows: [], tuneRows: [], reads: [], leading: null, tune: null, played: null, exit: null };
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const f = line.trim().split(/\s+/);
    if (f[0] === 'row') log.rows.push({ kind: f[1], index: +f[2], order: +f[3], row: +f[4], tuneFrame: +f[5] });
    else if (f[0] === 'read') log.reads.push({ qpcNs: BigInt(f[1]), position: +f[2], heard: +f[3], device: +f[4] });
    else if (f[0] === 'tunerow') log.tuneRows.push(+f[2]);
    else if (f[0] === 'leading') log.leading = +f[1];
    else if (f[0] === 'tune') log.tune = +f[1];
    else if (f[0] === 'played') log.played = BigInt(f[1]);
    else if (f[0] === 'exit') log.exit = +f[1];
  }
  return log;
}

const fmt = (value, digits = 1) => (value >= 0 ? '+' : '') + value.toFixed(digits);

// `before` and `after`: the offsets from counterOffset; the counter's time in
// this clock is found between them.
function analyse(log, sink, before, after) {
  const span = Number(after.qpcNs - before.qpcNs);
  const toMs = (qpcNs) => {
    const along = span > 0 ? Number(qpcNs - before.qpcNs) / span : 0;
    return (Number(qpcNs) + before.offsetNs + along * (after.offsetNs - before.offsetNs)) / 1e6;
  };
  const reads = log.reads.map((r) => ({ ...r, atMs: toMs(r.qpcNs) }));
  if (log.tune < 0 || !reads.length) return { failure: 'the probe never saw the tune start' };
  const playedMs = toMs(log.played);
  const endMs = reads[reads.length - 1].atMs;
  const start = sinkStartMs({ ...sink, rate: kRate }, playedMs, endMs);
  if (!start) return { failure: 'the sink said no latency while the show played' };

  // Frame 0 of the program's output, in recorded frames: the first sound.
  let firstSound = -1;
  for (let i = 0; i < sink.frames && firstSound < 0; ++i)
    if (sink.left[i] !== 0 || sink.right[i] !== 0) firstSound = i;
  if (firstSound < 0) return { failure: 'nothing but silence reached the sink' };
  const outputOffset = firstSound - (log.tune + log.leading);

  const power = new Float64Array(sink.frames + 1);
  for (let i = 0; i < sink.frames; ++i)
    power[i + 1] = power[i] + ((sink.left[i] + sink.right[i]) / 2) ** 2;

  // Gaps: runs of 5 ms or more of exact silence after the first sound, where
  // the server had nothing from Wine to play (the tune itself is never that
  // silent while it plays). The silence that runs to the end of the recording
  // is the show's end (the listener records on after the program has gone),
  // not a gap.
  const gaps = [];
  let tailFrames = 0;
  for (let i = firstSound, run = 0; i <= sink.frames; ++i) {
    if (i < sink.frames && sink.left[i] === 0 && sink.right[i] === 0) {
      ++run;
      continue;
    }
    if (i === sink.frames) tailFrames = run;
    else if (run >= kRate * 0.005) gaps.push({ at: i - run, frames: run });
    run = 0;
  }
  // Where the output went in the recording: from the first sound on, each gap
  // moves all after it later. The row onsets of the tune, each looked for
  // within 30 ms of where that puts it, check it.
  const recordedOf = (outputFrame) => {
    let recorded = outputFrame + outputOffset;
    for (const g of gaps) if (g.at <= recorded) recorded += g.frames;
    return recorded;
  };
  // The output frame the sink played at `atMs` (a gap holds it still).
  const audibleOutput = (atMs) => {
    const recorded = (atMs - start.startMs) * kRate / 1000;
    let output = recorded - outputOffset;
    for (const g of gaps) {
      if (g.at >= recorded) break;
      output -= Math.min(g.frames, recorded - g.at);
    }
    return output;
  };
  const rowChecks = [];
  for (const tuneFrame of log.tuneRows) {
    const expected = recordedOf(log.tune + tuneFrame);
    if (expected + kRate * 0.05 >= sink.frames) break;
    const onset = onsetNear(power, kRate, expected, kRate * 0.03);
    if (onset && onset.gainDb >= 9) rowChecks.push((onset.at - expected) * 1000 / kRate);
  }

  // Each scene start and cue: heard at its onset, read by the first read of
  // its position. The onset is looked for within 25 ms of where the first
  // sound and the gaps put it, moved on by the row onsets' median distance
  // from there.
  const rows = log.rows.map((e) => ({ ...e, expected: recordedOf(log.tune + e.tuneFrame) }))
    .filter((e) => e.expected + kRate * 0.1 < sink.frames);
  if (process.env.SYNC_VERBOSE)
    console.log(`gaps ${JSON.stringify(gaps.slice(0, 20))}; tune at output frame ${log.tune}, first sound ` +
                `${log.leading} frames into it, recorded at frame ${firstSound} of ${sink.frames}`);
  if (!rowChecks.length) return { failure: 'no clear onset of any row in the recording' };
  const shift = Math.round(median(rowChecks) * kRate / 1000);
  const events = [];
  let unclear = 0;
  for (const e of rows) {
    const { expected } = e;
    const onset = onsetNear(power, kRate, expected + shift, kRate * 0.025);
    const position = e.order | (e.row << 16);
    const read = reads.find((r) => r.position === position);
    if (!read) continue;
    if (!onset || onset.gainDb < 3) {
      ++unclear;
      continue;
    }
    const heardMs = start.startMs + onset.at * 1000 / kRate;
    const firstAfter = reads.findIndex((r) => r.atMs >= heardMs);
    const lateMs = read.atMs - heardMs;
    events.push({ ...e, heardMs, lateMs, refreshes: Math.floor(lateMs / kRefreshMs),
                  lateReads: reads.indexOf(read) - firstAfter, shiftMs: (onset.at - expected) * 1000 / kRate,
                  gainDb: onset.gainDb });
  }

  // The heard position and the device's count against the sink, at every read
  // from the tune's first sound on.
  const firstSoundMs = start.startMs + firstSound * 1000 / kRate;
  const heardErrors = [], deviceErrors = [], steps = [], intervals = [];
  let previous = null;
  for (const r of reads) {
    if (r.atMs < firstSoundMs || r.atMs > endMs) continue;
    const truth = audibleOutput(r.atMs);
    heardErrors.push((r.heard - truth) * 1000 / kRate);
    deviceErrors.push((r.device - truth) * 1000 / kRate);
    if (previous) {
      if (r.device > previous.device) steps.push(r.device - previous.device);
      intervals.push(r.atMs - previous.atMs);
    }
    previous = r;
  }
  return { start, firstSoundMs, playedMs, events, unclear, shiftMs: shift * 1000 / kRate, gaps, tailFrames, rowChecks, heardErrors, deviceErrors, steps, intervals,
           recordedMs: sink.frames * 1000 / kRate };
}

function report(result, clockBefore, clockAfter, log) {
  const lines = [];
  const say = (text) => lines.push(text);
  say(`clock: this clock less Wine's counter ${(clockBefore.offsetNs / 1e6).toFixed(3)} ms before the show ` +
      `(round trip ${(clockBefore.roundTripNs / 1e6).toFixed(3)} ms), ${(clockAfter.offsetNs / 1e6).toFixed(3)} ms after ` +
      `(round trip ${(clockAfter.roundTripNs / 1e6).toFixed(3)} ms)`);
  if (result.failure) {
    say(`FAIL: ${result.failure}`);
    return lines;
  }
  const { events, heardErrors, deviceErrors, steps, intervals, start } = result;
  say(`exit code ${log.exit}; ${log.reads.length} reads, ${(1000 / median(intervals)).toFixed(1)} a second ` +
      `(median interval ${median(intervals).toFixed(2)} ms, p95 ${percentile(intervals, 0.95).toFixed(2)} ms); ` +
      `the sink took sound ${start.aheadMs.toFixed(1)} ms ahead (configured latency, median); ` +
      `the tune's first sound was heard ${(result.firstSoundMs - result.playedMs).toFixed(1)} ms after the show asked for it`);
  if (!events.length) {
    say(`FAIL: no scene start or cue was both read and heard (${result.unclear} without a clear onset)`);
    return lines;
  }
  const byRefresh = new Map();
  for (const e of events) byRefresh.set(e.refreshes, (byRefresh.get(e.refreshes) || 0) + 1);
  const lates = events.map((e) => e.lateMs);
  const worst = events.reduce((a, b) => (b.lateMs > a.lateMs ? b : a));
  const inFirst = events.filter((e) => e.refreshes === 0).length;
  say(`scene starts and cues (${events.length}, ${result.unclear} without a clear onset): read ` +
      `${fmt(median(lates))} ms after heard (median), worst ${fmt(worst.lateMs)} ms (${worst.kind} ${worst.index}); ` +
      `in refreshes of 16.7 ms after heard: median ${median(events.map((e) => e.refreshes))}, ` +
      `worst ${Math.max(...events.map((e) => e.refreshes))}, in the first refresh after: ${inFirst} of ${events.length}`);
  say(`  by refresh: ${[...byRefresh.entries()].sort((a, b) => a[0] - b[0]).map(([k, n]) => `${fmt(k, 0)}: ${n}`).join('  ')}`);
  say(`  by the show's own reads: median ${median(events.map((e) => e.lateReads))}, ` +
      `worst ${Math.max(...events.map((e) => e.lateReads))}`);
  say(`  onsets against the rows' onsets before (looked for ${fmt(result.shiftMs, 2)} ms from it): median ${fmt(median(events.map((e) => e.shiftMs)), 2)} ms, ` +
      `from ${fmt(Math.min(...events.map((e) => e.shiftMs)), 2)} to ${fmt(Math.max(...events.map((e) => e.shiftMs)), 2)} ms`);
  const { rowChecks } = result;
  say(`gaps in the sound at the sink (5 ms or more of silence): ${result.gaps.length}, ` +
      `${(result.gaps.reduce((sum, g) => sum + g.frames, 0) * 1000 / kRate).toFixed(1)} ms in all ` +
      `(and ${(result.tailFrames * 1000 / kRate).toFixed(1)} ms of silence after the last sound); ` +
      `row onsets against where the first sound and the gaps put them: ${rowChecks.length} of ` +
      `${log.tuneRows.length} rows clear, median ${fmt(median(rowChecks), 2)} ms, p5 ` +
      `${fmt(percentile(rowChecks, 0.05), 2)} ms, p95 ${fmt(percentile(rowChecks, 0.95), 2)} ms`);
  say(`heard position minus the sink's over ${heardErrors.length} reads: median ${fmt(median(heardErrors), 2)} ms, ` +
      `p5 ${fmt(percentile(heardErrors, 0.05), 2)} ms, p95 ${fmt(percentile(heardErrors, 0.95), 2)} ms`);
  say(`the device's own position (waveOutGetPosition, or the engine's) minus the sink's: median ${fmt(median(deviceErrors), 2)} ms, ` +
      `p5 ${fmt(percentile(deviceErrors, 0.05), 2)} ms, p95 ${fmt(percentile(deviceErrors, 0.95), 2)} ms; ` +
      `its steps between reads: smallest ${Math.min(...steps)} frames ` +
      `(${(Math.min(...steps) * 1000 / kRate).toFixed(2)} ms), median ${median(steps)} frames ` +
      `(${(median(steps) * 1000 / kRate).toFixed(2)} ms); it moved at ${steps.length} of ${intervals.length} reads`);
  if (process.env.SYNC_VERBOSE)
    for (const e of events)
      say(`  ${e.kind} ${e.index} (order ${e.order} row ${e.row}): heard at ${(e.heardMs - result.playedMs).toFixed(1)} ms, ` +
          `read ${fmt(e.lateMs)} ms after (refresh ${e.refreshes}, read ${e.lateReads}), onset ${fmt(e.shiftMs, 2)} ms ` +
          `from expected, ${e.gainDb.toFixed(1)} dB`);
  return lines;
}

async function main() {
  const [wine, probe, workdir, seconds] = process.argv.slice(2);
  fs.mkdirSync(workdir, { recursive: true });
  const logFile = path.join(workdir, 'reads.txt');
  fs.rmSync(logFile, { force: true });
  const clockBefore = await counterOffset(wine, probe, 30);
  const sink = await new Promise((resolve) => {
    const pactl = spawn('pactl', ['get-default-sink'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    pactl.stdout.on('data', (d) => { text += d; });
    pactl.on('exit', () => resolve(text.trim()));
  });
  const recording = recordSink({ device: `${sink}.monitor`, env: listenerEnvironment(),
                                 now: () => Number(nowNs()) / 1e6 });
  await new Promise((resolve) => setTimeout(resolve, 500));
  const args = [probe, '--out', logFile];
  if (seconds) args.push('--seconds', seconds);
  const show = spawn(wine, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  show.stderr.on('data', (d) => { errors += d; });
  const code = await new Promise((resolve) => show.on('exit', resolve));
  await new Promise((resolve) => setTimeout(resolve, 300));
  const recorded = await recording.stop();
  const clockAfter = await counterOffset(wine, probe, 30);
  if (!fs.existsSync(logFile)) {
    console.log(`FAIL: the probe wrote nothing (exit code ${code})`);
    console.log(errors.split('\n').filter((l) => !/fixme|^$/.test(l)).slice(-10).join('\n'));
    process.exit(1);
  }
  const log = readLog(logFile);
  const result = analyse(log, recorded, clockBefore, clockAfter);
  for (const line of report(result, clockBefore, clockAfter, log)) console.log(line);
  for (const kind of ['Sound', 'Display', 'Pacing']) {
    const line = errors.split('\n').find((l) => l.includes(`"${kind}: `));
    if (line) console.log(line.trim());
  }
  process.exit(result.failure || code !== 0 ? 1 : 0);
}

main();
