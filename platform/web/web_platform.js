// The page's side of the browser backends, run inside the module before the
// program starts. The page hands the module its canvas and an AudioContext it
// resumed in a click handler (sound needs a user gesture), or asks for the
// show without sound:
//
//   createDemo({canvas, audioContext, silent, onShowEnded(exitCode)})
//
// and may then call the instance's pressEscape() (ends the show as the key
// does) and playSilently() (the sound never started: the show goes on in
// silence, timed by the page's own clock).
//
// Window: DOM events wait in a queue here until the message loop takes them.
// Display: each flip waits for an animation frame; a picture goes to the canvas
// as RGBA. Sound: the module player renders on this thread, and the rendered
// buffers play from an AudioWorklet (a ScriptProcessorNode where the page is
// not a secure context and worklets are missing); the heard position comes
// from the audio clock.

var webShow = {
  events: [],
  wakeWaiter: null,
  listeners: [],
  canvas: null,
  context2d: null,
  audio: null,
  // Figures the page and its tests read: frames drawn, when, and the show's own
  // time per frame (from the end of one refresh wait to the start of the next).
  stats: {
    firstDrawMs: -1,
    framesDrawn: 0,
    workMs: 0,
    workFrames: 0,
    resumedAt: -1,
    sceneStarts: [],
    cueStarts: [],
  },
};
Module['webShow'] = webShow;

function webShowPost(message, wParam) {
  webShow.events.push([message, wParam]);
  if (webShow.wakeWaiter) {
    var wake = webShow.wakeWaiter;
    webShow.wakeWaiter = null;
    wake();
  }
}

function webShowListen(target, type, handler) {
  target.addEventListener(type, handler);
  webShow.listeners.push([target, type, handler]);
}

function webShowOpenWindow() {
  var WM_ACTIVATEAPP = 0x1c, WM_SETCURSOR = 0x20, WM_KEYDOWN = 0x100;
  webShow.canvas = Module['canvas'];
  webShowListen(document, 'keydown', function(event) {
    // DOM key codes are the Windows virtual-key codes (Escape is 27).
    webShowPost(WM_KEYDOWN, event.keyCode);
    if (event.keyCode === 27) event.preventDefault();
  });
  webShowListen(document, 'visibilitychange', function() {
    webShowPost(WM_ACTIVATEAPP, document.hidden ? 0 : 1);
  });
  webShowListen(webShow.canvas, 'mousemove', function() { webShowPost(WM_SETCURSOR, 0); });
}

Module['pressEscape'] = function() { webShowPost(0x100 /* WM_KEYDOWN */, 27); };

function webShowCloseWindow() {
  webShow.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
  webShow.listeners = [];
  if (webShow.canvas) webShow.canvas.style.cursor = '';
}

// --- Sound ------------------------------------------------------------------

// The worklet plays the buffers it is sent, in order, and tells this thread
// how many frames it has played, at which frame of the audio clock the last
// of them went out, and the loudest sample since its last report.
var webShowWorkletSource = [
  'class DemoOutput extends AudioWorkletProcessor {',
  '  constructor() {',
  '    super();',
  '    this.queue = [];',
  '    this.read = 0;',
  '    this.played = 0;',
  '    this.reported = 0;',
  '    this.starved = 0;',
  '    this.peak = 0;',
  '    this.port.onmessage = (event) => { this.queue.push(event.data); };',
  '  }',
  '  process(inputs, outputs) {',
  '    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];',
  '    let i = 0;',
  '    while (i < left.length && this.queue.length) {',
  '      const buffer = this.queue[0];',
  '      while (i < left.length && this.read < buffer.length) {',
  '        const l = buffer[this.read], r = buffer[this.read + 1];',
  '        left[i] = l;',
  '        right[i] = r;',
  '        this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));',
  '        this.read += 2;',
  '        ++i;',
  '      }',
  '      if (this.read >= buffer.length) { this.queue.shift(); this.read = 0; }',
  '    }',
  '    if (i > 0) {',
  '      this.played += i;',
  '      // Reported every 512 frames or so, and whenever the queue runs dry.',
  '      if (this.played - this.reported >= 512 || !this.queue.length) {',
  '        this.port.postMessage({played: this.played, endFrame: currentFrame + i, peak: this.peak,',
  '                               starved: this.starved});',
  '        this.reported = this.played;',
  '        this.peak = 0;',
  '      }',
  '    }',
  '    if (this.played > 0 && i < left.length) {',
  '      this.starved += left.length - i;',
  '      this.port.postMessage({played: this.played, endFrame: currentFrame + i, peak: this.peak,',
  '                             starved: this.starved});',
  '    }',
  '    for (; i < left.length; ++i) left[i] = right[i] = 0;',
  '    return true;',
  '  }',
  '}',
  'registerProcessor("demo-output", DemoOutput);',
].join('\n');

var kWebSoundChunkFrames = 1024;
// Frames rendered ahead of the audio clock: about 93 ms, enough for a frame
// that runs long, short enough that a volume slide is heard soon.
var kWebSoundAheadFrames = 4096;

// Registers the worklet once per AudioContext as the program starts. The
// program does not wait for it: the black pause before the tune gives it time,
// and an output asked for before it is ready starts when it is.
function webShowRegisterWorklet() {
  var context = Module['audioContext'];
  if (!context || !context.audioWorklet || context.demoOutputReady) return;
  var url = URL.createObjectURL(new Blob([webShowWorkletSource], {type: 'text/javascript'}));
  // A page opened from disk has no origin of its own, and Chromium refuses it
  // a blob: module; a data: one it takes (no server, so no policy says no).
  var added = context.audioWorklet.addModule(url).catch(function(error) {
    if (location.protocol !== 'file:') throw error;
    return context.audioWorklet.addModule('data:text/javascript;base64,' + btoa(webShowWorkletSource));
  });
  context.demoOutputReady = added.then(
      function() { context.demoOutputLoaded = true; },
      function(error) {
        err('no AudioWorklet: ' + error);
        context.demoOutputFailed = true;
      });
}
Module['preRun'] = [].concat(Module['preRun'] || [], [webShowRegisterWorklet]);

function webShowOpenAudio(rate) {
  var context = Module['audioContext'];
  var silent = !!Module['silent'];
  // Without a context (the browser would not make one) the show may still go
  // on without sound, when the page asks.
  if (!silent && context && context.sampleRate !== rate) return 0;
  webShow.audio = {
    context: context,
    node: null,
    started: false,
    silent: silent,
    readsOutputLatency: webShowOutputLatencyIsSafe(),
    clockResets: 0,  // times the audio clock's offset was taken afresh
    rate: rate,
    handed: 0,
    played: 0,
    endFrame: 0,  // audio clock frame at which frame `played` goes out
    peak: 0,
    starved: 0,  // frames of silence the output played for want of sound
  };
  return 1;
}

function webShowFeed() {
  var audio = webShow.audio;
  while (audio && audio.node && audio.handed - audio.played < kWebSoundAheadFrames) {
    var pointer = Module['_webSoundRender'](kWebSoundChunkFrames) >> 2;
    var buffer = HEAPF32.slice(pointer, pointer + 2 * kWebSoundChunkFrames);
    audio.node.port.postMessage(buffer, [buffer.buffer]);
    audio.handed += kWebSoundChunkFrames;
  }
}

// Without sound the page's own clock stands in for the audio output: the tune
// is still rendered, since its rows time the show, and thrown away as the
// clock passes it. Frames handed to an output that never played count as
// heard from the moment the clock starts. Rendered from a timer, never from
// inside the program's own calls, and a second ahead, so that a late timer
// does not hold the clock back.
var kWebSilentFeedMs = 50;
var kWebSilentAheadFrames = 44100;

function webShowSilentClockFrame(audio) {
  return audio.silentBase + (performance.now() - audio.silentSince) * audio.rate / 1000;
}

function webShowFeedSilently() {
  var audio = webShow.audio;
  if (!audio || !audio.node || !audio.silent) return;
  var now = webShowSilentClockFrame(audio);
  while (audio.handed < now + kWebSilentAheadFrames) {
    Module['_webSoundRender'](kWebSoundChunkFrames);
    audio.handed += kWebSoundChunkFrames;
  }
  audio.played = Math.floor(now);
}

function webShowStartSilentOutput(audio) {
  audio.silent = true;
  audio.silentBase = audio.played;
  audio.silentSince = performance.now();
  // A hidden page gets few timer calls; the clock catches up at the next.
  var timer = setInterval(webShowFeedSilently, kWebSilentFeedMs);
  audio.node = { disconnect: function() { clearInterval(timer); } };
  webShowFeedSilently();
}

function webShowStartAudio() {
  var audio = webShow.audio;
  if (!audio) return 0;
  if (audio.started) return 1;
  audio.started = true;
  // The show's frames are timed from its first refresh after this, not across
  // the loading of the tune.
  webShow.stats.resumedAt = -1;
  if (audio.silent) {
    webShowStartSilentOutput(audio);
    return 1;
  }
  var context = audio.context;
  if (!context) return 1;
  if (context.audioWorklet && !context.demoOutputFailed && !context.demoOutputLoaded) {
    context.demoOutputReady.then(function() {
      if (webShow.audio === audio && !audio.closed && !audio.node && !audio.silent)
        webShowConnectOutput(audio);
    });
    return 1;
  }
  webShowConnectOutput(audio);
  return 1;
}

function webShowConnectOutput(audio) {
  var context = audio.context;
  if (context.audioWorklet && !context.demoOutputFailed) {
    audio.node = new AudioWorkletNode(context, 'demo-output', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
    });
    audio.node.port.onmessage = function(event) {
      audio.played = event.data.played;
      audio.endFrame = event.data.endFrame;
      audio.peak = Math.max(audio.peak, event.data.peak);
      audio.starved = event.data.starved;
      webShowFeed();
    };
    audio.node.connect(context.destination);
    webShowFeed();
  } else {
    // Called on this thread: render straight into the output buffer.
    audio.node = context.createScriptProcessor(kWebSoundChunkFrames * 2, 0, 2);
    audio.node.onaudioprocess = function(event) {
      var frames = event.outputBuffer.length;
      var pointer = Module['_webSoundRender'](frames) >> 2;
      var left = event.outputBuffer.getChannelData(0), right = event.outputBuffer.getChannelData(1);
      for (var i = 0; i < frames; ++i) {
        left[i] = HEAPF32[pointer + 2 * i];
        right[i] = HEAPF32[pointer + 2 * i + 1];
        audio.peak = Math.max(audio.peak, Math.abs(left[i]), Math.abs(right[i]));
      }
      audio.handed += frames;
      audio.played = audio.handed;
      audio.endFrame = Math.round(event.playbackTime * audio.rate) + frames;
    };
    audio.node.connect(context.destination);
  }
}

// The sound did not start: the output is let go and the show goes on in
// silence from where the tune was heard last.
Module['playSilently'] = function() {
  Module['silent'] = true;
  var audio = webShow.audio;
  if (!audio || audio.silent) return;
  if (audio.node) webShowDetachOutput(audio);
  if (audio.started) webShowStartSilentOutput(audio);
  else audio.silent = true;  // opened, not started yet: it starts silent
};

// Firefox has no output timestamp of its own: its getOutputTimestamp() is
// currentTime and the page's clock, each less outputLatency. Firefox keeps the
// first non-zero outputLatency it reads and answers every later read from it,
// but until then each read locks the page's audio graph and, holding that
// lock, asks Firefox's audio process for the latency. With PulseAudio that
// request waits for the audio process's PulseAudio thread; if that thread is
// inside a callback asking the page's graph for sound, the graph waits for the
// lock and the page's thread stops for good. While the output plays such a
// callback comes every few milliseconds, and a page cannot tell when the next
// one is due: read every frame as the output started, that deadlocked about
// one start in eight; read once, a second into the sound and a few
// milliseconds after the output had reported, still one run in ten. So in
// Firefox neither is read; its timestamp, extrapolated to now, came to
// currentTime anyway.
function webShowOutputLatencyIsSafe() {
  return !/\bGecko\/\d/.test(navigator.userAgent);
}

// Every output has a latency (what the sound server and the device hold), so
// where the browser does not tell it the page assumes one, as heard at a sound
// server's sink: Firefox, whose latency is not read (above), played its sound
// 19 ms after its currentTime; WebKitGTK, which reports 0 and an output
// timestamp that is its currentTime, 43 ms after (33-50 ms with the machine
// busy). Safari has reported its output's latency since 2025.
var kWebUnreadOutputLatency = 0.020;
var kWebUnreportedOutputLatency = 0.040;

// The audio clock's frame heard now: the output's own timestamp where the
// browser gives one, else its current time less the latencies it reports, or
// less the latency assumed where it reports none.
// Single readings jitter by several milliseconds (the clock moves in the
// output's blocks); its offset from this thread's clock is steady, so that
// offset is smoothed over a few dozen readings, and taken afresh after a jump
// (the output stalled or restarted).
function webShowHeardClockFrame() {
  var audio = webShow.audio, context = audio.context;
  var now = performance.now() / 1000;
  var seconds = context.currentTime - (context.baseLatency || 0);
  if (!audio.readsOutputLatency) {
    seconds -= kWebUnreadOutputLatency;
  } else {
    var reported = context.outputLatency > 0;
    seconds -= reported ? context.outputLatency : 0;
    if (context.getOutputTimestamp) {
      var stamp = context.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        var extrapolated = stamp.contextTime + Math.max(0, now - stamp.performanceTime / 1000);
        seconds = Math.min(extrapolated, context.currentTime);
      }
    }
    if (!reported) seconds -= kWebUnreportedOutputLatency;
  }
  var offset = seconds - now;
  if (audio.clockOffset === undefined || Math.abs(offset - audio.clockOffset) > 0.05) {
    audio.clockOffset = offset;
    ++audio.clockResets;
  } else {
    audio.clockOffset += (offset - audio.clockOffset) / 32;
  }
  return (now + audio.clockOffset) * audio.rate;
}

// The program's output frame heard now: the worklet's last report ties an
// output frame to an audio clock frame.
function webShowHeardFrame() {
  var audio = webShow.audio;
  if (!audio || !audio.node) return 0;
  if (audio.silent) {
    audio.played = Math.floor(Math.min(webShowSilentClockFrame(audio), audio.handed));
    return audio.played;
  }
  // A context the browser stopped (suspended, or Safari's "interrupted")
  // plays nothing: the tune stands where it was heard last, and the clock's
  // offset, which drifts while the clock stands, is taken afresh once it runs.
  if (audio.context.state !== 'running') {
    audio.clockOffset = undefined;
    return audio.heard || 0;
  }
  // The output's reports come late when the page's thread is busy (in WebKit
  // three at once, now and then): past the last report the audio clock tells
  // how much more has been played, up to what the output was handed.
  var clock = webShowHeardClockFrame();
  audio.sinceReport = clock - audio.endFrame;
  var heard = audio.played + audio.sinceReport;
  audio.heard = Math.max(0, Math.min(audio.handed, heard));
  return audio.heard;
}

function webShowDetachOutput(audio) {
  audio.node.disconnect();
  if (audio.node.port) audio.node.port.onmessage = null;
  audio.node.onaudioprocess = null;
  audio.node = null;
}

function webShowCloseAudio() {
  var audio = webShow.audio;
  if (!audio) return;
  audio.closed = true;
  if (audio.node) webShowDetachOutput(audio);
}
