// When a recorded sound server's sink played what it took, and where in the
// recording a row's sound begins: shared by the page's listener check and the
// Windows program's measurement under Wine.

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
};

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

module.exports = { median, sinkStartMs, onsetNear };
