// The page's one lifecycle: loading (the show's program, its data and the soundtrack) →
// ready (the start card) → catching up (to a moment asked for by #t=) → live → ended, or
// failed at any point. The state is on the page (body's data-state, and in words), and the
// show's machine (platform/web/web_platform.cpp) talks to the page through DemoPage.
import {createCaptions} from './captions.js';
import {download} from './downloads.js';
import {clockText, createChapters} from './chapters.js';
import {createGentleSwitch} from './gentle.js';
import {createKeyQueue, toggleFullscreen} from './keys.js';
import {createScreen} from './screen.js';
import {createSound} from './sound.js';

// What loads, in the words of the progress line: demo.wasm, demo.data, the soundtrack.
const Downloads = ['the show', 'its pictures', 'the soundtrack'];

const element = (id) => document.getElementById(id);
const body = document.body;
const consoleLine = element('console');
const status = element('status');
const notice = element('notice');
const startButton = element('start');
const soundSaid = element('sound-said');
// How long the notice over the picture says that the show plays silent.
const SilenceSaidFor = 8000;

// The latest moment the address may ask for: the show tells it once it runs, and refuses a
// later one itself before then.
let latestMoment = Infinity;
// A moment of the show in seconds from the address's text, or null.
const moment = (text) => {
  const seconds = text === null || text.trim() === '' ? NaN : Number(text);
  return Number.isFinite(seconds) && seconds >= 0 && seconds <= latestMoment ? seconds : null;
};
const hashMoment = () => moment(new URLSearchParams(location.hash.slice(1)).get('t'));

const stillAt = moment(new URLSearchParams(location.search).get('at'));
let startAt = hashMoment() ?? 0;
let state = '';
let runs = 0;  // times the show has gone live
let runtimeReady = false;
let downloaded = false;
let startAsked = stillAt !== null;  // the person's gesture (a still needs none)
let nextStart = -1;  // where the show is to start again, once it has ended or is left
let consoleText = '';
let scenes = [];
let silenceSaidUntil = 0;
let soundWas = 'silent';

const screen = createScreen(element('screen'), (reason) => {
  sound.stop();
  fail(`this browser cannot draw the picture (${reason})`);
});
const keys = createKeyQueue();
// The show's machine asks for it at every wait, and filters from then on.
const gentle = createGentleSwitch([...document.querySelectorAll('button.gentle')]);
const sound = createSound(() => showSound());
const captions = createCaptions(element('captions'), element('captions-switch'));
const chapters = createChapters(element('chapters'), {
  now: () => window.demoStatus().time,
  state: () => state,
  linkAsks: () => (captions.on() ? '&cc' : '') + (gentle.on() ? '&gentle' : ''),
});

const show = (next) => {
  state = next;
  body.dataset.state = next;
  status.textContent = {
    loading: 'Loading…',
    ready: (startAt > 0 ? `Ready to start at ${clockText(startAt)}.` : 'Ready.') + silence(' '),
    'catching-up': `Catching up to ${clockText(startAt)}…`,
    live: '',
    ended: 'The end.' + silence(' '),
    still: '',
  }[next] ?? status.textContent;
  startButton.textContent = next === 'ended' ? 'Play it again' :
                            startAt > 0 ? `Start at ${clockText(startAt)}` : 'Start the show';
  startButton.disabled = next !== 'ready' && next !== 'ended';
  chapters.update();
  showSound();
  if (next === 'catching-up') requestAnimationFrame(showCatchingUp);
};
// How far the show has come on its way to the moment asked for.
function showCatchingUp() {
  if (state !== 'catching-up') return;
  const share = startAt > 0 ? Math.min(1, window.demoStatus().time / startAt) : 1;
  status.textContent = `Catching up to ${clockText(startAt)}… ${Math.floor(100 * share)}%`;
  requestAnimationFrame(showCatchingUp);
}
// Why the show cannot play, and what may help: a reload, or for a moment the show does not
// have, another moment.
const fail = (reason, help = 'Reloading the page may help.') => {
  body.classList.remove('graphics');
  show('failed');
  status.textContent = `The show cannot play: ${reason}. ${help}`;
};

// Why the show plays silent, or '' where it has its soundtrack (or has yet to load it).
const silence = (before = '') => {
  const problem = sound.problem();
  return sound.state() === 'silent' && problem ? `${before}No sound (${problem}): the show plays silent.` : '';
};
// What the page says of the sound. The card says why the show is silent; over the picture,
// a pause, and a silence for a while after the show goes on silent.
function showSound() {
  const heard = sound.state();
  if (heard === 'silent' && soundWas !== 'silent' && isPlaying()) sayTheSilence();
  soundWas = heard;
  soundSaid.textContent = silence() ? 'silent here' : 'with sound';
  const texts = {
    silent: performance.now() < silenceSaidUntil ? silence() : '',
    waiting: 'The sound is paused; resuming…',
    refused: 'Tap to resume sound.',
    playing: '',
  };
  notice.textContent = isPlaying() ? texts[heard] : '';
}
const isPlaying = () => state === 'live' || state === 'catching-up';
function sayTheSilence() {
  silenceSaidUntil = performance.now() + SilenceSaidFor;
  setTimeout(showSound, SilenceSaidFor + 50);
}

// Loading: the three downloads at once, each with its progress.
const progress = Downloads.map(() => ({received: 0, total: 0}));
const showProgress = () => {
  if (state !== 'loading') return;
  status.textContent = 'Loading ' + Downloads.map((what, i) => {
    const {received, total} = progress[i];
    return `${what} ${total > 0 ? `${Math.floor(100 * received / total)}%`
                                : `${(received / 1e6).toFixed(1)} MB`}`;
  }).join(', ') + '…';
};
const progressOf = (i) => (received, total) => {
  progress[i] = {received, total};
  showProgress();
};
const becomeReadyWhenLoaded = () => {
  if (runtimeReady && downloaded && state === 'loading') show('ready');
};

async function load() {
  const soundtrack = stillAt === null ? sound.load(progressOf(2)) : Promise.resolve();
  let program, data;
  try {
    [program, data] = await Promise.all([download('demo.wasm', progressOf(0)),
                                         download('demo.data', progressOf(1))]);
  } catch (error) {
    fail(error.message);
    return;
  }
  window.Module = {
    noExitRuntime: true,
    wasmBinary: program,
    getPreloadedPackage: () => data,
    onRuntimeInitialized: () => {
      latestMoment = Module._web_latest_moment();
      if (startAt > latestMoment) startAt = 0;
      runtimeReady = true;
      becomeReadyWhenLoaded();
    },
    onAbort: (what) => DemoPage.fail(`demo: the show stopped (${what})`),
  };
  const script = document.createElement('script');
  script.src = 'demo.js';
  script.onerror = () => fail('demo.js could not be loaded');
  document.body.append(script);
  await soundtrack;
  downloaded = true;
  showProgress();
  becomeReadyWhenLoaded();
}

// The person's go: the first start, or the show again after its end. On a phone the
// show takes the whole screen where the browser lets it.
function begin() {
  if ((state === 'ready' || state === 'ended') && matchMedia('(pointer: coarse)').matches &&
      !document.fullscreenElement) {
    document.documentElement.requestFullscreen?.().catch(() => {});
  }
  if (state === 'ready') {
    startAsked = true;
    show(startAt > 0 ? 'catching-up' : 'live');
  } else if (state === 'ended') {
    startAt = 0;
    history.replaceState(null, '', location.pathname + location.search);
    nextStart = 0;
    show('live');
  }
}
// #t= changed on the open page (a chapter, the address): the show goes there, from the
// start card too.
function jump(seconds) {
  startAt = seconds;
  if (state === 'failed' || state === 'still') return;
  if (state === 'loading') {
    // The show may already be on its way to the moment first asked for: it starts again.
    if (runtimeReady) nextStart = seconds;
    show('loading');
    showProgress();
    return;
  }
  startAsked = true;
  nextStart = seconds;
  show('catching-up');
}

const onControl = (event) => event.target.closest?.('a, button, input') != null;
startButton.addEventListener('click', begin);
addEventListener('click', (event) => {
  if (!onControl(event)) begin();
});
addEventListener('dblclick', (event) => {
  if (!onControl(event)) toggleFullscreen();
});
// A link to the moment already in the address changes nothing there, and is followed here.
addEventListener('click', (event) => {
  const link = event.target.closest?.('a[href^="#t="]');
  if (!link || link.hash !== location.hash) return;
  event.preventDefault();
  const seconds = hashMoment();
  if (seconds !== null) jump(seconds);
});
addEventListener('hashchange', () => {
  const seconds = hashMoment();
  if (seconds !== null) jump(seconds);
});
// Keys start the show (either Enter, Space), play it again after its end (a fresh press of
// a key that is not Esc, F, C, G or a modifier), and are the show's keys while it is live.
const Modifiers = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock'];
const StartKeys = ['Enter', 'NumpadEnter', 'Space'];
// F, C and G are the page's own (full screen, captions, fewer flashes) in every state.
const PageKeys = ['KeyF', 'KeyC', 'KeyG'];
addEventListener('keydown', (event) => {
  const plain = !event.repeat && !event.ctrlKey && !event.metaKey && !event.altKey;
  if (event.code === 'KeyF' && !event.repeat) toggleFullscreen();
  if (event.code === 'KeyC' && plain) captions.toggle();
  if (event.code === 'KeyG' && plain && state !== 'still') gentle.turn();
  if (state === 'live') {
    keys.press(event.code, true);
    if (event.code === 'Tab' || event.code === 'Space') event.preventDefault();
  } else if (state === 'ready' && StartKeys.includes(event.code) && !onControl(event)) {
    event.preventDefault();
    begin();
  } else if (state === 'ended' && !event.repeat && event.code !== 'Escape' &&
             !PageKeys.includes(event.code) && !Modifiers.includes(event.key)) {
    begin();
  }
});
addEventListener('keyup', (event) => {
  if (state === 'live') keys.press(event.code, false);
});

// A fresh run of the show begins: the page forgets the last one.
function forgetRun() {
  consoleText = '';
  consoleLine.textContent = '';
  scenes = [];
  keys.clear();
  sound.stop();
  captions.show('');
}

// The hooks for tests and for anyone curious.
window.demoStatus = () => {
  const ready = typeof Module !== 'undefined' && Module.calledRun;
  return {
    state,
    runs,
    sound: sound.file(),
    scene: ready ? UTF8ToString(Module._web_scene()) : '',
    position: ready ? Module._web_position() : 0,
    row: ready ? Module._web_row() : 0,
    time: ready ? Module._web_time() : 0,
    ended: state === 'ended',
    console: consoleText,
    caption: captions.caption(),
    captions: captions.on(),
    screen: screen.drawn(),
    gentle: gentle.on(),
  };
};
// Each scene's start, as demo-render --timeline gives it (the last one: the end).
window.demoTimeline = () => scenes.slice();
window.demoFrame = () => {
  const heap = Module.HEAPU8;
  const screenAt = Module._web_screen();
  const dac = Module._web_dac();
  const filtered = Module._web_gentle_picture();
  return {
    indices: Array.from(heap.subarray(screenAt, screenAt + 64000)),
    palette: Array.from(heap.subarray(dac, dac + 768)),
    rgb: filtered ? Array.from(heap.subarray(filtered, filtered + 3 * 64000)) : null,
  };
};

// What the show's machine calls.
window.DemoPage = {
  startSeconds: () => stillAt ?? startAt,
  still: () => stillAt !== null,
  ready: () => startAsked,
  jumpAsked: () => nextStart >= 0,
  // Where the show starts again (-1: not yet); a fresh run from there.
  nextStart: () => {
    const seconds = nextStart;
    if (seconds >= 0) {
      nextStart = -1;
      forgetRun();
    }
    return seconds;
  },
  goLive: (seconds) => {
    sound.goLive(seconds);
    if (silence()) sayTheSilence();
    ++runs;
    show('live');
  },
  clock: () => sound.clock(),
  stopSound: () => sound.stop(),
  write: (bytes) => {
    consoleText += String.fromCharCode(...bytes);
    consoleLine.textContent = consoleText;
  },
  graphics: (on) => {
    body.classList.toggle('graphics', on && state !== 'failed');
    if (!on) {
      screen.clear();
      captions.show('');
    }
  },
  present: (screenAt, dac, caption) => {
    screen.present(Module.HEAPU8, screenAt, dac);
    captions.show(caption);
  },
  presentRgb: (rgbAt, caption) => {
    screen.presentRgb(Module.HEAPU8, rgbAt);
    captions.show(caption);
  },
  gentle: () => gentle.on(),
  scene: (name, start, position, row) => scenes.push({name, start, position, row}),
  nextKey: () => keys.next(),
  ended: (code) => {
    sound.stop();
    body.classList.remove('graphics');
    if (code === 0) {
      show('ended');
    } else {
      fail(`it ended with code ${code}`);
    }
  },
  fail: (line, asked = false) => {
    DemoPage.write(Array.from(line + '\n', (c) => c.charCodeAt(0)));
    sound.stop();
    fail(line, asked ? 'A link to an earlier moment plays it.' : undefined);
  },
};

show(stillAt !== null ? 'still' : 'loading');
load();
