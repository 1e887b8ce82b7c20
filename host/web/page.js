// The page's own script: loads the show, starts one per click, places the
// picture, full screen and the touch strip. A file of its own, like the
// style sheet, so that a Content-Security-Policy without 'unsafe-inline' lets
// the page run; the module comes inside a script (demo-wasm.js), so that the
// page runs from its folder opened from disk (file://), where a page may not
// fetch.
'use strict';
// One show per click: each run gets a fresh instance of the program (its state
// is set once per run), and sound may only start in a click handler.
const canvas = document.getElementById('screen');
const button = document.getElementById('play');
const message = document.getElementById('message');
const silentButton = document.getElementById('silent');
const retryButton = document.getElementById('retry');
const help = document.getElementById('help');
const fillSwitch = document.getElementById('fill');
const scaleLine = document.getElementById('scale');
const strip = document.getElementById('strip');
const stripFullScreen = document.getElementById('strip-fullscreen');
// The page's state, read by its tests: times in ms since navigation.
const demo = { state: 'loading', exitCode: null, instance: null, audioContext: null,
               readyMs: -1, playMs: -1, silent: false, failure: null };
window.demo = demo;

// Opened from disk the page cannot ask again: a file is missing or unreadable.
const fromDisk = location.protocol === 'file:';

// Sound that has not started this long after Play is reported, with the
// offer to play without it.
const kSoundStartMs = 1000;
// How long the touch strip stays after the last touch.
const kStripMs = 4000;

function showMessage(text) {
  message.textContent = text;
  message.hidden = !text;
}

// The page cannot go on: says what failed, and offers to load it again when
// the fault may pass (a server's or the connection's, not the browser's).
function fail(text, canRetry) {
  demo.state = 'failed';
  demo.failure = text;
  showMessage(text);
  button.hidden = true;
  help.hidden = true;
  scaleLine.hidden = true;
  retryButton.hidden = !canRetry || fromDisk;
}
retryButton.addEventListener('click', () => location.reload());

// Says why `file` did not load, asking the server again for its status.
function describeLoadFailure(file) {
  if (fromDisk) return Promise.resolve(`${file} could not be read: it belongs in the folder of this page.`);
  return fetch(file, { cache: 'no-store' }).then(
    (response) => (response.ok ? response.arrayBuffer().then(() => `${file} loaded but could not be run.`,
                                                              () => incompleteFile(file))
                               : `${file} could not be loaded: the server answered HTTP ` +
                                 `${response.status}${response.statusText ? ' ' + response.statusText : ''}.`),
    () => `${file} could not be loaded: the connection to the server failed.`);
}

function incompleteFile(file) {
  return `${file} came incomplete or damaged, so the show cannot start.`;
}

function loadScript(file) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = file;
    script.onload = resolve;
    script.onerror = () => describeLoadFailure(file).then(reject);
    document.head.append(script);
  });
}

// The module, carried as base64 by demo-wasm.js, decoded and compiled while
// the viewer looks at the button. A script that arrived short does not run
// (its text breaks off inside the string), and damaged bytes do not compile:
// either is said as such.
async function compileModule(file) {
  await loadScript(file);
  const text = window.demoWasmBase64;
  delete window.demoWasmBase64;
  if (typeof text !== 'string') throw incompleteFile(file);
  try {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return await WebAssembly.compile(bytes);
  } catch (error) {
    console.warn(error);
    throw incompleteFile(file);
  }
}

const AudioContextClass = window.AudioContext || window.webkitAudioContext;

// Safari on iPhones and iPads plays a page's Web Audio in the "ambient" audio
// session, which the ring/silent switch mutes; the show is heard as a video is
// when the page asks for "playback", which it must do before its AudioContext
// starts. Browsers without the Audio Session API are left alone.
function askForPlaybackSession() {
  const session = navigator.audioSession;
  if (!session || session.type === 'playback') return;
  try {
    session.type = 'playback';
  } catch (error) {
    console.warn(error);
  }
}
const missing = typeof WebAssembly !== 'object' ? 'WebAssembly'
              : !AudioContextClass ? 'Web Audio' : null;
let compiled = null;
if (missing) {
  fail(`This browser cannot run the show: it has no ${missing}.`, false);
} else {
  // The module's 2 MB after the page's first paint, so that the page's text
  // does not wait for it; a hidden page, which paints nothing, after a moment.
  let loading = null;
  const load = () => {
    if (loading) return;
    loading = compileModule('demo-wasm.js');
    compiled = loading;
    Promise.all([loading, loadScript('demo.js')]).then(() => {
      demo.state = 'ready';
      demo.readyMs = performance.now();
      button.disabled = false;
      button.textContent = 'Play';
    }, (text) => fail(String(text), true));
  };
  requestAnimationFrame(() => setTimeout(load, 0));
  setTimeout(load, 500);
  // Made early, since starting the audio output takes a while; it stays
  // suspended until Play resumes it.
  askForPlaybackSession();
  try {
    demo.audioContext = new AudioContextClass({ sampleRate: 44100 });
  } catch (error) {
    console.warn(error);
  }
}

function soundRunning() {
  const context = demo.audioContext;
  return !!context && context.state === 'running';
}

// The sound is watched for the whole show, at each change of the context's
// state and once a second. Sound that does not start (no output device,
// playing refused, a context stuck in `suspended`) is said in plain words,
// with the offer to go on without it. Sound that the browser stops mid-show
// (a phone gives its audio to a call or another app; Safari's context is then
// "interrupted") is said too, and the next tap or key, which the browser lets
// start sound, resumes it; until then the tune stands still, and the pictures
// with it.
const kSoundCheckMs = 1000;
let soundNotice = null;  // null, 'not started' or 'stopped'

function showSoundNotice(kind) {
  if (soundNotice === kind) return;
  soundNotice = kind;
  if (kind === 'stopped') {
    showMessage('The browser has stopped the sound. Tap or press a key to go on.');
  } else {
    showMessage('The sound has not started: this browser has no sound output for the page, ' +
                'or does not let it play sound.');
  }
  silentButton.hidden = kind === 'stopped';
}

function hideSoundNotice() {
  if (!soundNotice) return;
  soundNotice = null;
  silentButton.hidden = true;
  showMessage('');
}

function watchSound(instance) {
  const check = () => {
    if (demo.instance !== instance || demo.state !== 'playing' || instance.silent) {
      clearInterval(timer);
      return;
    }
    if (soundRunning()) {
      instance.soundRan = true;
      hideSoundNotice();
    } else if (instance.soundRan) {
      showSoundNotice('stopped');
    } else if (performance.now() - demo.playMs >= kSoundStartMs) {
      showSoundNotice('not started');
    }
  };
  const timer = setInterval(check, kSoundCheckMs);
  if (demo.audioContext) demo.audioContext.onstatechange = check;
}

function resumeStoppedSound() {
  const instance = demo.instance;
  if (demo.state !== 'playing' || !instance || !instance.soundRan || instance.silent ||
      soundRunning())
    return;
  demo.audioContext.resume().catch(() => {});
}
for (const type of ['keydown', 'pointerdown', 'pointerup'])
  document.addEventListener(type, resumeStoppedSound);

silentButton.addEventListener('click', () => {
  demo.silent = true;
  hideSoundNotice();
  if (demo.instance && demo.state === 'playing') demo.instance.playSilently();
});

function play() {
  if (demo.state !== 'ready' && demo.state !== 'ended') return;
  demo.playMs = performance.now();
  fillSwitch.blur();  // the show's keys go to the show, not to the switch
  askForPlaybackSession();
  if (!demo.audioContext) {
    try {
      demo.audioContext = new AudioContextClass({ sampleRate: 44100 });
    } catch (error) {
      console.warn(error);
    }
  }
  const context = demo.audioContext;
  if (context) context.resume().catch(() => {});
  button.hidden = true;
  help.hidden = true;
  scaleLine.hidden = true;
  showMessage('');
  demo.state = 'playing';
  demo.exitCode = null;
  const context2d = canvas.getContext('2d');
  context2d.fillStyle = '#000';
  context2d.fillRect(0, 0, canvas.width, canvas.height);
  const instance = {
    canvas,
    audioContext: context,
    // Once without sound, the next show too, unless the sound runs by now.
    silent: demo.silent && !soundRunning(),
    instantiateWasm(imports, done) {
      compiled.then((module) => WebAssembly.instantiate(module, imports)
        .then((made) => done(made, module)));
      return {};
    },
    onShowEnded(exitCode) {
      demo.exitCode = exitCode;
      demo.state = 'ended';
      // The show is over: its window would be gone.
      canvas.getContext('2d').fillRect(0, 0, canvas.width, canvas.height);
      if (document.fullscreenElement) document.exitFullscreen();
      hideSoundNotice();
      strip.hidden = true;
      button.textContent = 'Play again';
      button.hidden = false;
      help.hidden = false;
      scaleLine.hidden = false;
      button.focus();
    },
  };
  demo.instance = instance;
  createDemo(instance);
  if (!instance.silent) watchSound(instance);
}
button.addEventListener('click', play);

// Full screen on F, a double click or the touch strip; while it lasts, Escape
// is kept for the show (ending it) where the browser lets a page hold that key,
// and a phone turns the picture sideways where it may.
const keyboardLock = !!(navigator.keyboard && navigator.keyboard.lock);
const touchFirst = matchMedia('(pointer: coarse)').matches;
function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return;
  }
  document.documentElement.requestFullscreen().then(() => {
    if (keyboardLock) navigator.keyboard.lock(['Escape']);
    if (touchFirst && screen.orientation && screen.orientation.lock)
      screen.orientation.lock('landscape').catch(() => {});
  }, () => {});
}
document.addEventListener('dblclick', (event) => {
  if (!event.target.closest('#panel, #strip')) toggleFullScreen();
});
document.addEventListener('keydown', (event) => {
  if (event.code === 'KeyF' && !event.repeat) toggleFullScreen();
});
document.addEventListener('fullscreenchange', () => {
  stripFullScreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
});

// The page says the keys of the browser it is in; the line for most is in the HTML already.
if (touchFirst || keyboardLock) {
  document.getElementById('help-keys').hidden = true;
  document.getElementById(touchFirst ? 'help-touch' : 'help-locked').hidden = false;
}

// Touch: a tap shows the strip (full screen, end) for a few seconds.
let stripTimer = 0;
document.addEventListener('pointerup', (event) => {
  if (event.pointerType === 'mouse' || demo.state !== 'playing' || event.target.closest('#panel'))
    return;
  strip.hidden = false;
  clearTimeout(stripTimer);
  stripTimer = setTimeout(() => { strip.hidden = true; }, kStripMs);
});
stripFullScreen.addEventListener('click', toggleFullScreen);
document.getElementById('strip-end').addEventListener('click', () => {
  if (demo.state === 'playing') demo.instance.pressEscape();
});

// The picture's place, in the screen's own pixels: the largest whole multiple
// of 320x240 that fits, so that every picture pixel is a square of the same
// number of screen pixels, centred between black bars; or, with the switch
// on, the largest 4:3 rectangle, pixels of uneven size. The same rule as the
// desktop programs' (platform/screen/picture_place.cpp).
function placePicture(outputWidth, outputHeight, width, height, fill) {
  if (outputWidth <= 0 || outputHeight <= 0) return { x: 0, y: 0, width: 0, height: 0 };
  const whole = Math.min(Math.floor(outputWidth / width), Math.floor(outputHeight / height));
  let w, h;
  if (!fill && whole >= 1) {
    w = width * whole;
    h = height * whole;
  } else if (outputWidth * height <= outputHeight * width) {
    w = outputWidth;
    h = Math.floor(outputWidth * height / width);
  } else {
    h = outputHeight;
    w = Math.floor(outputHeight * width / height);
  }
  return { x: Math.floor((outputWidth - w) / 2), y: Math.floor((outputHeight - h) / 2), width: w, height: h };
}

const kScaleKey = 'spiralux.scale';
function storedFill() {
  try {
    return localStorage.getItem(kScaleKey) === 'fill';
  } catch (error) {
    return false;  // storage refused (some browsers, for pages from disk)
  }
}

function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const view = document.documentElement;
  const rect = placePicture(Math.round(view.clientWidth * ratio), Math.round(view.clientHeight * ratio),
                            320, 240, fillSwitch.checked);
  demo.pictureRect = rect;
  canvas.classList.add('placed');
  canvas.style.left = `${rect.x / ratio}px`;
  canvas.style.top = `${rect.y / ratio}px`;
  canvas.style.width = `${rect.width / ratio}px`;
  canvas.style.height = `${rect.height / ratio}px`;
  strip.style.top = `calc(${(rect.y + rect.height) / ratio}px - 4em)`;
}

fillSwitch.checked = storedFill();
fillSwitch.addEventListener('change', () => {
  try {
    localStorage.setItem(kScaleKey, fillSwitch.checked ? 'fill' : 'integer');
  } catch (error) {
    console.warn(error);
  }
  layOut();
});
window.addEventListener('resize', layOut);
document.addEventListener('fullscreenchange', layOut);
layOut();
