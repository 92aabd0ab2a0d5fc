'use strict';
// The page around the show: the canvas and the console, the keys as set-1 scan codes, the
// soundtrack and the clock it gives, the start moment from the address, and the hooks
// the tests use. The web machine (platform/web/web_platform.cpp) calls DemoPage.

// Set-1 make codes from 0x01 up, by the key's place on a PC keyboard ('' for none).
const PlainKeys = [
  'Escape', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8',
  'Digit9', 'Digit0', 'Minus', 'Equal', 'Backspace', 'Tab', 'KeyQ', 'KeyW', 'KeyE', 'KeyR',
  'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft', 'BracketRight', 'Enter',
  'ControlLeft', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL',
  'Semicolon', 'Quote', 'Backquote', 'ShiftLeft', 'Backslash', 'KeyZ', 'KeyX', 'KeyC', 'KeyV',
  'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash', 'ShiftRight', 'NumpadMultiply',
  'AltLeft', 'Space', 'CapsLock', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
  'NumLock', 'ScrollLock', 'Numpad7', 'Numpad8', 'Numpad9', 'NumpadSubtract', 'Numpad4',
  'Numpad5', 'Numpad6', 'NumpadAdd', 'Numpad1', 'Numpad2', 'Numpad3', 'Numpad0',
  'NumpadDecimal', '', '', 'IntlBackslash', 'F11', 'F12',
];
// Keys sent after the 0xE0 prefix.
const ExtendedKeys = {
  NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, PrintScreen: 0x37, AltRight: 0x38,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F,
  ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5B,
  MetaRight: 0x5C, ContextMenu: 0x5D,
};
// The latest moment the address may ask for, far past the show's end.
const LatestStart = 3600;
// How long after the click the sound may take to start before the show plays silent.
const SoundWait = 3000;

const DemoPage = (() => {
  const body = document.body;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const consoleLine = document.getElementById('console');
  const hint = document.getElementById('hint');

  // ?at=SECONDS: the still of that moment, silent. #t=SECONDS: the show from that moment.
  const moment = (text) => {
    const seconds = text === null || text.trim() === '' ? NaN : Number(text);
    return Number.isFinite(seconds) && seconds >= 0 && seconds <= LatestStart ? seconds : null;
  };
  const stillAt = moment(new URLSearchParams(location.search).get('at'));
  const startAt = moment(new URLSearchParams(location.hash.slice(1)).get('t'));

  let consoleText = '';
  let scenes = [];
  let started = stillAt !== null;
  let ended = false;
  let replayAsked = false;
  const keys = [];

  // The soundtrack, decoded while the person reads the first lines.
  let audio = null;
  let track = null;
  let trackFailed = false;
  let source = null;
  let anchor = null;  // the show's clock at the start: {show, context} or {show, wall}
  let lastClock = 0;
  if (stillAt === null) {
    try {
      audio = new AudioContext();
      fetch('soundtrack.ogg')
        .then((response) => {
          if (!response.ok) throw new Error(response.statusText);
          return response.arrayBuffer();
        })
        .then((bytes) => audio.decodeAudioData(bytes))
        .then((decoded) => { track = decoded; }, () => { trackFailed = true; });
    } catch (error) {
      audio = null;
      trackFailed = true;
    }
  }

  // The context's time of the sample leaving the speakers now.
  const heardContextTime = () => {
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      const heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      return Math.min(heard, audio.currentTime);
    }
    return audio.currentTime - (audio.outputLatency || audio.baseLatency || 0);
  };

  const playing = () => audio !== null && audio.state === 'running' && track !== null;

  let frame = null;  // where the screen and the DAC are in the module's memory
  let frameChanged = false;
  const draw = () => {
    if (frameChanged && frame !== null) {
      frameChanged = false;
      const heap = Module.HEAPU8;
      const colours = new Uint32Array(256);
      for (let i = 0; i < 256; ++i) {
        const level = (c) => Math.floor(((heap[frame.dac + 3 * i + c] & 63) * 255 + 31) / 63);
        colours[i] = 0xFF000000 | level(2) << 16 | level(1) << 8 | level(0);
      }
      for (let i = 0; i < 64000; ++i) pixels[i] = colours[heap[frame.screen + i]];
      context.putImageData(image, 0, 0);
    }
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);

  const say = (text) => { hint.textContent = text; };
  const FullscreenNote = 'F or a double-click: full screen (where Esc first leaves full ' +
      'screen; press it again to end the show).';
  say(started ? '' : 'Click or press a key to start. ' + FullscreenNote);

  let startedAt = 0;
  const start = () => {
    started = true;
    startedAt = performance.now();
    say('');
    if (audio !== null) audio.resume().catch(() => {});
  };
  const toggleFullscreen = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  };
  const queueKey = (code, down) => {
    const plain = PlainKeys.indexOf(code);
    let make = plain > 0 || code === 'Escape' ? plain + 1 : 0;
    if (code in ExtendedKeys) {
      keys.push(0xE0);
      make = ExtendedKeys[code];
    }
    if (make !== 0) keys.push(down ? make : make | 0x80);
  };

  addEventListener('keydown', (event) => {
    if (event.code === 'KeyF' && !event.repeat) toggleFullscreen();
    if (!started || ended) {
      if (ended) replayAsked = true;
      start();
      return;
    }
    queueKey(event.code, true);
    if (event.code === 'Tab' || event.code === 'Space') event.preventDefault();
  });
  addEventListener('keyup', (event) => {
    if (started && !ended) queueKey(event.code, false);
  });
  addEventListener('click', () => {
    if (ended) replayAsked = true;
    if (!started || ended) start();
  });
  addEventListener('dblclick', toggleFullscreen);

  // The hooks for tests and for anyone curious.
  window.demoStatus = () => {
    const ready = typeof Module !== 'undefined' && Module.calledRun;
    return {
      scene: ready ? UTF8ToString(Module._web_scene()) : '',
      position: ready ? Module._web_position() : 0,
      row: ready ? Module._web_row() : 0,
      time: ready ? Module._web_time() : 0,
      ended,
      console: consoleText,
    };
  };
  // Each scene's start, as demo-render --timeline gives it (the last one: the end).
  window.demoTimeline = () => scenes.slice();
  window.demoFrame = () => {
    const heap = Module.HEAPU8;
    const screen = Module._web_screen();
    const dac = Module._web_dac();
    return {
      indices: Array.from(heap.subarray(screen, screen + 64000)),
      palette: Array.from(heap.subarray(dac, dac + 768)),
    };
  };

  return {
    startSeconds: () => stillAt ?? startAt ?? 0,
    still: () => stillAt !== null,
    // Started, and the soundtrack playable, or known to be silent: none, broken, or its
    // context still not running a while after the click.
    ready: () => started && (audio === null || trackFailed ||
                             (track !== null && (audio.state === 'running' ||
                                                 performance.now() - startedAt > SoundWait))),
    goLive: (seconds) => {
      anchor = {show: seconds};
      lastClock = seconds;
      if (playing()) {
        source = audio.createBufferSource();
        source.buffer = track;
        source.connect(audio.destination);
        anchor.context = audio.currentTime;
        source.start(anchor.context, seconds);
      } else {
        anchor.wall = performance.now();
      }
    },
    // The show's clock in seconds: the soundtrack's place as heard, never going back.
    clock: () => {
      if (anchor === null) return lastClock;
      const since = 'context' in anchor ? heardContextTime() - anchor.context
                                        : (performance.now() - anchor.wall) / 1000;
      lastClock = Math.max(lastClock, anchor.show + since);
      return lastClock;
    },
    stopSound: () => {
      if (source !== null) source.stop();
      source = null;
    },
    write: (bytes) => {
      consoleText += String.fromCharCode(...bytes);
      consoleLine.textContent = consoleText;
    },
    graphics: (on) => body.classList.toggle('graphics', on),
    present: (screen, dac) => {
      frame = {screen, dac};
      frameChanged = true;
    },
    scene: (name, start, position, row) => scenes.push({name, start, position, row}),
    nextKey: () => (keys.length > 0 ? keys.shift() : -1),
    ended: () => {
      ended = true;
      replayAsked = false;
      body.classList.remove('graphics');
      say('Click to play it again.');
    },
    replay: () => {
      if (!replayAsked) return false;
      consoleText = '';
      consoleLine.textContent = '';
      scenes = [];
      ended = false;
      replayAsked = false;
      return true;
    },
    fail: (line) => {
      consoleText += line + '\n';
      consoleLine.textContent = consoleText;
      ended = true;
      say('');
    },
  };
})();

// The module's own failures (a file of the site missing, a fault) end on a console line.
var Module = {
  noExitRuntime: true,
  onAbort: (what) => DemoPage.fail(`demo: the show stopped (${what})`),
};
