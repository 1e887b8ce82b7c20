// A sound server's sink recorded as it plays, when it played what it took, and
// where in the recording a row's sound begins: shared by the page's listener
// check and the Windows program's measurement under Wine.
const { spawn } = require('node:child_process');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
};

// Records a null sink's monitor as it plays. `pulseArgs` go to parec and pactl
// (a server address, say); `now` stamps each chunk as it arrives (ms). stop()
// resolves to {left, right, samples (the two averaged), frames, rate, chunks,
// latencies}: each chunk's last frame with when it reached this process, and
// the sink's own latency, asked every 200 ms while it records, as {atMs, ms,
// configuredMs}. A null sink wakes when it has played all it took, takes its
// configured latency's worth ahead at once, and its monitor hands that sound
// on as it takes it.
function recordSink({ device, pulseArgs = [], env = process.env, now = () => performance.now() }) {
  const rate = 44100;
  const recorder = spawn('parec', [...pulseArgs, '--device', device, '--raw', '--format=float32le',
                                   '--channels=2', `--rate=${rate}`, '--latency-msec=5',
                                   '--process-time-msec=2'],
                         { stdio: ['ignore', 'pipe', 'inherit'], env });
  const parts = [];
  const chunks = [];
  let frames = 0;
  let rest = Buffer.alloc(0);
  recorder.stdout.on('data', (data) => {
    const atMs = now();
    const bytes = rest.length ? Buffer.concat([rest, data]) : data;
    const whole = bytes.length - (bytes.length % 8);
    parts.push(Buffer.from(bytes.subarray(0, whole)));
    rest = Buffer.from(bytes.subarray(whole));
    frames += whole / 8;
    chunks.push({ end: frames, atMs });
  });
  const latencies = [];
  let asking = true;
  const ask = () => {
    if (!asking) return;
    const atMs = now();
    const pactl = spawn('pactl', [...pulseArgs, 'list', 'sinks'], { stdio: ['ignore', 'pipe', 'ignore'], env });
    let text = '';
    pactl.stdout.on('data', (data) => { text += data; });
    pactl.on('exit', () => {
      const latency = /Latency: (\d+) usec, configured (\d+) usec/.exec(text);
      if (latency)
        latencies.push({ atMs: (atMs + now()) / 2, ms: Number(latency[1]) / 1000,
                         configuredMs: Number(latency[2]) / 1000 });
      setTimeout(ask, 200);
    });
  };
  ask();
  const ended = new Promise((resolve) => recorder.on('exit', resolve));
  return {
    async stop() {
      asking = false;
      recorder.kill();
      await ended;
      const all = Buffer.concat(parts);
      const left = new Float32Array(frames), right = new Float32Array(frames);
      const samples = new Float32Array(frames);
      for (let i = 0; i < frames; ++i) {
        left[i] = all.readFloatLE(8 * i);
        right[i] = all.readFloatLE(8 * i + 4);
        samples[i] = (left[i] + right[i]) / 2;
      }
      return { left, right, samples, frames, rate, chunks, latencies };
    },
  };
}

// When the sink played the recording's first sample, by this process's clock.
// The null sink takes sound ahead of playing it by up to its configured
// latency B, and its monitor hands that sound on as it is taken: a recorded
// sample reaches this process between B early and just in time (plus the
// delivery), so the earliest arrival against the sink's steady pace, moved
// on by B, is when the sink played the first sample. Only what arrived
// between `fromMs` and `toMs` counts: before the browser's stream joins it, a
// null sink takes up to two seconds ahead.
function sinkStartMs({ rate, chunks, latencies }, fromMs, toMs) {
  const within = (atMs) => atMs >= fromMs && atMs <= toMs;
  const configured = latencies.filter((l) => within(l.atMs)).map((l) => l.configuredMs);
  const arrivals = chunks.filter((c) => within(c.atMs)).map((c) => c.atMs - c.end * 1000 / rate);
  if (!configured.length || !arrivals.length) return null;
  return { startMs: Math.min(...arrivals) + median(configured), aheadMs: median(configured) };
}

// The strongest rise of loudness within `halfWidth` samples of `centre`: the
// sample where the next 10 ms are loudest against the 20 ms before, and by how
// many decibels.
function onsetNear(power, rate, centre, halfWidth) {
  const before = Math.round(rate * 0.020), after = Math.round(rate * 0.010);
  let best = null;
  const from = Math.max(before, Math.round(centre - halfWidth));
  const to = Math.min(power.length - 1 - after, Math.round(centre + halfWidth));
  for (let t = from; t <= to; ++t) {
    const was = (power[t] - power[t - before]) / before + 1e-12;
    const is = (power[t + after] - power[t]) / after + 1e-12;
    const gainDb = 10 * Math.log10(is / was);
    if (!best || gainDb > best.gainDb) best = { at: t, gainDb };
  }
  return best;
}

module.exports = { recordSink, median, sinkStartMs, onsetNear };
