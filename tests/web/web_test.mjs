// The show's web page in each browser engine, against the native demo-render of the same
// show. DEMO_SITE: the site folder; DEMO_RENDER: demo-render; DEMO_DATA: its data folder.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {inEachEngine, launch} from './browser.mjs';
import {readPalettePng} from './png.mjs';
import {bestLag} from './correlation.mjs';
import {OnThePage, Slow2D} from './drawing_scripts.mjs';
import {RecordPictures, flashReport} from './flashes.mjs';

const Site = process.env.DEMO_SITE;
const Render = process.env.DEMO_RENDER;
const Data = process.env.DEMO_DATA;
if (!Site || !Render || !Data) {
  throw new Error('set DEMO_SITE, DEMO_RENDER and DEMO_DATA (make test-web does)');
}
const LoadingLine = 'Lataa... Laskee... Tutkii... Purkaa... Odota.';
const FarewellLine = 'Mixi? Oi, mixi? Mixi kezkeydid?\n';
// How long after the native moment a busy page may see a scene change: the page's polls
// run when the browser lets them. Four rows at the song's slowest.
const SceneLateness = 1.0;
// The show's own step: a frame of its free-running animations, in seconds.
const Frame = 0.05;

let timeline, rows, soundtrack;

// The native show: its scenes on the clock, the place of the song at each frame, and its
// soundtrack.
function renderReference(scratch) {
  const lines = execFileSync(Render, ['--data', Data, '--timeline', '--music-rows',
                                      path.join(scratch, 'rows'), '--wav', path.join(scratch, 'heard.wav')],
                             {stdio: ['ignore', 'pipe', 'ignore']});
  timeline = lines.toString().trim().split('\n').map((line) => JSON.parse(line));
  rows = fs.readFileSync(path.join(scratch, 'rows'), 'latin1').trim().split('\n')
      .map((line) => line.split(' ').map(Number));
  soundtrack = monoOfWav(fs.readFileSync(path.join(scratch, 'heard.wav')));
}
// demo-render's 44.1 kHz 16-bit stereo as one channel, the mean of the two.
function monoOfWav(bytes) {
  const at = bytes.indexOf('data') + 8;
  const mono = new Float32Array((bytes.length - at) >> 2);
  for (let i = 0; i < mono.length; ++i) {
    mono[i] = (bytes.readInt16LE(at + 4 * i) + bytes.readInt16LE(at + 4 * i + 2)) / 65536;
  }
  return mono;
}
// Where in the soundtrack a block of samples lies, searched within a second of a guess (in
// seconds): the place of the best normalized correlation, and that correlation.
function placeInSoundtrack(samples, guess) {
  const from = Math.max(0, Math.round((guess - 1) * 44100));
  const to = Math.min(soundtrack.length - samples.length, Math.round((guess + 1) * 44100));
  const {lag, match} = bestLag(soundtrack, samples, from, to);
  return {at: lag / 44100, match};
}
const frameAt = (seconds) => Math.floor(seconds * 44100);  // the song starts with the clock
const place = (row) => ({position: row[1], row: row[2]});
function placeAt(seconds) {
  return place(rows.findLast((row) => row[0] <= frameAt(seconds)) ?? rows[0]);
}
// Every place heard from one moment to another: the one playing at the first and each that
// began between them.
function placesBetween(from, to) {
  return [placeAt(from), ...rows.filter((row) => row[0] > frameAt(from) && row[0] <= frameAt(to))
                                 .map(place)];
}
function placeStart({position, row}) {
  return rows.find((r) => r[1] === position && r[2] === row)[0] / 44100;
}
const sceneAt = (seconds) => timeline.find((s) => seconds >= s.start && seconds < s.end);
const samePlace = (a, b) => a.position === b.position && a.row === b.row;

// Why an engine is left out of a row: what it lacks (each such lack is a row of its own, what
// the page does there instead), or a row that is the same in every engine: it runs in one,
// chosen so that the engines' suites, which run side by side, take about as long.
const OnlyIn = (engine, same = 'the same in every engine') => Object.fromEntries(
    ['chromium', 'firefox', 'webkit'].filter((other) => other !== engine)
        .map((other) => [other, `${same}: run in ${engine} only`]));
const NoAac = 'WebKitGTK here has no AAC decoder; it plays the Opus soundtrack in the other rows';
const NoPhone = 'only Chromium emulates a phone (a touch screen, a mobile viewport)';
const NoWebGL = 'headless Firefox has no WebGL: the page draws on the 2D canvas, as in the other rows';
const ShowsOwn = OnlyIn('firefox', 'the show\'s own memory, computed alike in every engine ' +
                       '(screen_test.mjs checks a still as each engine draws it)');
const NoKeypad = 'WebKitGTK\'s WebDriver sends the main Enter for either of WebDriver\'s Enters';
const NoDevice = 'its headless form always plays on an output of its own: a row for Firefox, which can have none';

// Scripts run in the page before its own, standing in for other browsers and for events
// of the world (a suspended sound, a refused resume).
const CaptureAudio = () => {
  const Original = window.AudioContext;
  const resume = Original.prototype.resume;
  window.audioContexts = [];
  window.refuseResume = false;
  Original.prototype.resume = function () {
    return window.refuseResume ? Promise.reject(new DOMException('refused', 'NotAllowedError'))
                               : resume.call(this);
  };
  window.AudioContext = class extends Original {
    constructor(...options) {
      super(...options);
      window.audioContexts.push(this);
    }
  };
};
const WithoutOpus = () => {
  const canPlayType = HTMLMediaElement.prototype.canPlayType;
  HTMLMediaElement.prototype.canPlayType = function (type) {
    return /opus/i.test(type) ? '' : canPlayType.call(this, type);
  };
};
const OpusUndecodable = () => {
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function (bytes, ...rest) {
    const ogg = String.fromCharCode(...new Uint8Array(bytes, 0, 4)) === 'OggS';
    return ogg ? Promise.reject(new DOMException('cannot decode', 'EncodingError'))
               : decode.call(this, bytes, ...rest);
  };
};
// A clipboard that keeps what it is given, as no engine lets a driver read the real one alike.
const KeepClipboard = () => {
  Object.defineProperty(navigator, 'clipboard', {value: {
    writeText: async (text) => { window.copied = text; },
  }});
};

// The page's sound tapped beside the speakers, at the soundtrack's 44.1 kHz: while
// window.listening counts down, blocks of it (mixed to one channel) go to window.heard with
// the show's clock when each was taken.
const TapSound = () => {
  const Original = window.AudioContext;
  const connect = AudioNode.prototype.connect;
  const taps = new WeakMap();
  window.heard = [];
  window.listening = 0;
  // Blocks gathered on the sound's own thread and posted whole: a block read on the page's
  // thread (a script processor) is overwritten by the next while a busy page is late.
  const processor = URL.createObjectURL(new Blob([`registerProcessor('tap', class extends AudioWorkletProcessor {
    block = new Float32Array(4096);
    filled = 0;
    process([input]) {
      const samples = input[0] ?? new Float32Array(128);
      this.block.set(samples, this.filled);
      this.filled += samples.length;
      if (this.filled === this.block.length) {
        this.port.postMessage(this.block);
        this.block = new Float32Array(this.block.length);
        this.filled = 0;
      }
      return true;
    }
  });`], {type: 'text/javascript'}));
  window.AudioContext = class extends Original {
    constructor(options) {
      super({...options, sampleRate: 44100});
      const mix = this.createGain();
      taps.set(this, mix);
      this.audioWorklet.addModule(processor).then(() => {
        const tap = new AudioWorkletNode(this, 'tap', {channelCount: 1, channelCountMode: 'explicit'});
        tap.port.onmessage = ({data}) => {
          if (window.listening <= 0) return;
          --window.listening;
          window.heard.push({time: window.demoStatus().time, samples: Array.from(data)});
        };
        connect.call(mix, tap);
        connect.call(tap, this.destination);
      });
    }
  };
  AudioBufferSourceNode.prototype.connect = function (to, ...rest) {
    if (to === this.context.destination) connect.call(this, taps.get(this.context));
    return connect.call(this, to, ...rest);
  };
};
// A browser with no sound device: its sound never runs, and a resume never settles.
const NoSoundDevice = () => {
  Object.defineProperty(BaseAudioContext.prototype, 'state', {get: () => 'suspended'});
  AudioContext.prototype.resume = () => new Promise(() => {});
};
// The soundtrack held back until the test calls releaseSoundtrack().
const HoldSoundtrack = () => {
  const fetchFile = window.fetch;
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  window.releaseSoundtrack = release;
  window.fetch = async (name, ...rest) => {
    if (String(name).startsWith('soundtrack')) await released;
    return fetchFile(name, ...rest);
  };
};
// WebGL whose shader does not compile.
const BrokenShader = () => {
  const parameter = WebGLRenderingContext.prototype.getShaderParameter;
  WebGLRenderingContext.prototype.getShaderParameter = function (shader, name) {
    return name === this.COMPILE_STATUS ? false : parameter.call(this, shader, name);
  };
};
// A 2D canvas whose drawing throws after its first few frames.
const Failing2D = () => {
  const Context = globalThis.OffscreenCanvasRenderingContext2D ?? CanvasRenderingContext2D;
  const put = Context.prototype.putImageData;
  let calls = 0;
  Context.prototype.putImageData = function (...rest) {
    if (++calls > 5) throw new Error('a planted failure');
    return put.apply(this, rest);
  };
};
// No canvas of any kind can be drawn on.
const NoCanvas = () => {
  HTMLCanvasElement.prototype.getContext = () => null;
};
// A script (a function) run in the drawing worker before its own: the worker is started from
// a module that imports a module of the script, then the page's worker.
const InTheWorker = (script) => `() => {
  const Original = window.Worker;
  const module = (code) => URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
  const first = module(${JSON.stringify(`(${script})();`)});
  window.Worker = class extends Original {
    constructor(address, options) {
      const worker = new URL(address, location.href).href;
      super(module(\`import '\${first}'; import '\${worker}';\`), options);
    }
  };
}`;

const Settled = () => ['ready', 'still', 'failed'].includes(window.demoStatus?.().state);

// How far the sound heard may be from the show's clock, and how alike to the soundtrack.
const HeardWithin = 0.5;
const LeastMatch = 0.9;

// What a visit may download at most: the show, its data, one soundtrack and the page.
const VisitBytes = 8e6;

inEachEngine(Site, 'demo-web-test-', (shared) => {
  // A test of the engine at hand, or skipped there for the reason given for it in except.
  const row = (name, body, except = {}) => test(name, {skip: except[shared.engine] ?? false}, body);

  // The page at an address, opened until it settles (the start card, a still, or a failure).
  // init: scripts run in the page before its own; missing, never: files of the site that
  // answer 404 or never answer; device: the page's size and kind (see browser.mjs); settled:
  // what to wait for instead, run in the page (with argument); anyDrawing: WebKit too may
  // draw in a worker.
  async function open(address, {init, missing, never, device, browser = shared.browser,
                                settled = Settled, argument, anyDrawing = false} = {}) {
    // WebKitGTK's page process crashes now and then (a visit in three) while a worker draws
    // on Mesa's software GL, in the engine's own code (its worker thread's GL allocations),
    // and never did in ten visits drawing on the page's thread: WebKit's visits draw there
    // but for the rows about where the picture goes.
    const engineFault = shared.engine === 'webkit' && !anyDrawing ? OnThePage : null;
    const visit = shared.site.visit({scripts: [engineFault, init].flat().filter(Boolean),
                                     missing, never});
    const page = await browser.newPage(device);
    await page.goto(visit.url + address);
    await page.until(settled, argument);
    return {
      page, visit, requests: visit.requests,
      errors: () => page.errors(),
      status: () => page.evaluate(() => window.demoStatus()),
      until: (condition, argument) => page.until(condition, argument),
      close: () => page.close(),
    };
  }
  // The page started with a key (Enter unless asked) and playing past its start moment.
  async function startLive(address, {key = 'Enter', ...options} = {}) {
    const opened = await open(address, options);
    const from = (await opened.status()).state === 'ready' ? Number.parseFloat(address.split('=')[1] ?? 0) : 0;
    await opened.page.press(key);
    await opened.until((t) => window.demoStatus().state === 'live' && window.demoStatus().time > t,
                       from + 0.1);
    return opened;
  }
  // A while of the page's own time: twenty of its animation frames.
  const frames = (page) => page.evaluate(() => new Promise((resolve) => {
    let count = 0;
    const next = () => (++count === 20 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }));
  const noticeText = (page) => page.text('#notice');

  row('the start card: title, still, button, keys, flashing notice, chapters, icons; a click starts', async () => {
    const {page, errors, requests, status, until, close} = await open('');
    assert.equal((await status()).state, 'ready');
    assert.equal((await status()).console, LoadingLine);
    await until(() => document.getElementById('still').complete);
    const card = await page.evaluate(async () => {
      const meta = (selector) => document.querySelector(selector)?.getAttribute('content');
      const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
      const sizes = await Promise.all(
          [...Array.from(document.querySelectorAll('link[rel~=icon]'), (link) => link.href),
           ...manifest.icons.map((icon) => new URL(icon.src, location.href).href)]
              .map((address) => new Promise((resolve) => {
                const image = new Image();
                image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
                image.onerror = () => resolve('missing');
                image.src = address;
              })));
      return {
        title: document.title,
        still: document.getElementById('still').naturalWidth,
        image: meta('meta[property="og:image"]'),
        description: meta('meta[name=description]'),
        heading: document.querySelector('h1').textContent,
        keys: document.querySelector('.keys').textContent,
        warning: document.querySelector('.warning').textContent,
        icons: sizes,
        chapters: Array.from(document.querySelectorAll('#chapters a'),
                             (a) => [a.getAttribute('href'), a.textContent]),
      };
    });
    assert.match(card.title, /demo/);
    assert.equal(card.heading, 'demo');
    assert.equal(card.still, 640);
    assert.equal(card.image, 'still.png');
    assert.ok(card.description.length > 50);
    assert.match(card.keys, /Esc.*full screen/s);
    assert.match(card.warning, /flashing.*Fewer flashes/s);
    assert.deepEqual(card.icons, ['32x32', '16x16', '128x128', '256x256']);
    assert.equal(card.chapters.length, timeline.length);
    card.chapters.forEach(([href], i) => {
      const moment = Number(href.replace('#t=', ''));
      assert.ok(moment >= timeline[i].start && moment < timeline[i].start + 0.02, href);
    });
    assert.match(card.chapters[4][1], /0:39\s+Rotozoomer/);
    assert.equal(await page.visible('button#start'), true);
    assert.equal(await page.enabled('button#start'), true);
    assert.equal((await status()).time, 0, 'the show waits for the person');
    assert.equal((await status()).gentle, false, 'no fewer flashes unasked');

    await page.click(700, 500);
    await until(() => window.demoStatus().time > 0.5);
    assert.equal(await page.evaluate(() => document.body.classList.contains('graphics')), true);
    assert.equal((await status()).scene, 'PlayOpeningTitles');
    const fetched = new Set(requests.map((name) => name || 'index.html'));
    const bytes = [...fetched].reduce((sum, name) => sum + fs.statSync(path.join(Site, name)).size, 0);
    assert.ok(bytes <= VisitBytes, `a visit downloads ${bytes} bytes`);
    assert.deepEqual([...fetched].filter((name) => name.startsWith('soundtrack')), ['soundtrack.ogg']);
    assert.deepEqual(await errors(), []);
    await close();
  });

  // Starts a little before two scene changes and watches them come with the rows the native
  // show changed scene at, with each soundtrack.
  for (const {soundtrack, init, except} of [{soundtrack: 'soundtrack.ogg', except: {}},
                                            {soundtrack: 'soundtrack.m4a', init: WithoutOpus,
                                             except: {webkit: NoAac}}]) {
    row(`#t= starts the right scene at the right row, and the scenes follow ${soundtrack}`, async () => {
      const from = timeline[2].start - 1.5;  // before the truth cards, then the mirror morph
      const {page, errors, status, until, close} = await open(`#t=${from}`, {init});
      assert.equal((await status()).sound, soundtrack);
      await page.press('Enter');
      await until((t) => window.demoStatus().time > t + 0.05, from);
      const first = await status();
      assert.equal(first.scene, sceneAt(from).name);
      assert.ok(placesBetween(from, first.time).some((p) => samePlace(p, first)),
                `read ${first.position}/${first.row} at ${first.time}`);

      await until((name) => window.demoStatus().scene === name, timeline[3].name);
      const seenScenes = await page.evaluate(() => window.demoTimeline());
      for (const scene of [timeline[2], timeline[3]]) {
        const seen = seenScenes.find((s) => s.name === scene.name);
        // Not before the row the native show changed at is heard (the page polls at its own
        // moments, so it may come a little before the native poll), not long after the native
        // moment, and at the place heard then; within a frame, as the browser's estimate of
        // the moment heard wavers on a busy machine.
        assert.ok(seen.start >= placeStart(scene) - Frame && seen.start - scene.start < SceneLateness,
                  `${scene.name} at ${seen.start}`);
        assert.ok(placesBetween(seen.start - Frame, seen.start + Frame).some((p) => samePlace(p, seen)),
                  `${scene.name} at ${seen.position}/${seen.row}`);
      }
      assert.deepEqual(await errors(), []);
      await close();
    }, except);
  }

  // The sound itself, not the page's word for it: blocks of what the page plays, each found
  // in demo-render's soundtrack near the show's clock when it was taken. A block is played a
  // moment after the clock's moment is heard, and taken a moment after it was played.
  row('the sound heard after #t=, its catching-up and a chapter is the soundtrack at the show\'s moment', async () => {
    const {page, errors, status, until, close} = await startLive('#t=100', {init: TapSound});
    const listen = async () => {
      const runs = (await status()).runs;
      await until((t) => window.demoStatus().time > t, (await status()).time + 0.5);
      await page.evaluate(() => {
        window.heard = [];
        window.listening = 3;
      });
      await until(() => window.heard.length === 3);
      for (const {time, samples} of await page.evaluate(() => window.heard)) {
        const {at, match} = placeInSoundtrack(samples, time);
        assert.ok(match > LeastMatch && Math.abs(at - time) < HeardWithin,
                  `run ${runs}: heard at the show's ${time} s the soundtrack at ${at} s (match ${match})`);
      }
    };
    await listen();
    await page.move(300, 200);
    await page.move(310, 210);
    await page.clickOn('#chapters a', 'Rotozoomer');
    await until(() => window.demoStatus().runs === 2 && window.demoStatus().state === 'live');
    await listen();
    assert.deepEqual(await errors(), []);
    await close();
  });

  row('Esc held ends the show with the farewell line', async () => {
    const {page, errors, status, until, close} = await startLive('#t=45');
    const pressed = (await status()).time;
    await page.keyDown('Escape');
    await until(() => window.demoStatus().ended);
    await page.keyUp('Escape');
    const end = await status();
    assert.equal(end.console, LoadingLine + '\n' + FarewellLine);
    assert.ok(end.time >= pressed && end.time < sceneAt(pressed).end, `ended at ${end.time}`);
    assert.equal(await page.evaluate(() => document.body.classList.contains('graphics')), false);
    assert.match(await page.text('#console'), /Mixi\? Oi, mixi\?/);
    assert.equal(await page.visible('button#start'), true, 'the end card offers the show again');
    assert.deepEqual(await errors(), []);
    await close();
  });

  row('?at= stills equal demo-render\'s pictures in every scene', async () => {
    const moments = timeline.filter((s) => s.end > s.start)
        .map((s) => Math.round((s.start + (s.end - s.start) * 0.6) * 1000) / 1000);
    const pictures = path.join(shared.scratch, 'pictures');
    if (!fs.existsSync(pictures)) {
      execFileSync(Render, ['--data', Data, '--png', pictures, '--at', moments.join(',')],
                   {stdio: 'ignore'});
    }
    for (const at of moments) {
      const {page, errors, until, close} = await open(`?at=${at}`);
      await until((t) => window.demoStatus().time >= t, at);
      const shown = await page.evaluate(() => window.demoFrame());
      const name = `t${at.toFixed(6).padStart(11, '0')}.png`;
      const png = readPalettePng(fs.readFileSync(path.join(pictures, name)));
      const scene = sceneAt(at).name;
      const differing = png.indices.findIndex((index, i) => index !== shown.indices[i]);
      assert.equal(differing, -1, `${scene} at ${at}: index ${differing} differs`);
      const colours = shown.palette.map((level) => Math.floor(((level & 63) * 255 + 31) / 63));
      assert.deepEqual(colours.slice(0, png.palette.length), png.palette, `${scene} at ${at}`);
      assert.deepEqual(await errors(), []);
      await close();
    }
  }, ShowsOwn);

  // The switches of the gentle mode (on the card and in the controls) and what they say.
  const switches = (page) => page.evaluate(
      () => Array.from(document.querySelectorAll('button.gentle'), (button) => button.getAttribute('aria-pressed')));

  row('Fewer flashes is on where the system asks for reduced motion; a visitor\'s turn (a key, a click) beats it and is remembered', async () => {
    const browser = await launch(shared.engine, {reducedMotion: true});
    try {
      const {page, visit, errors, status, until, close} = await open('', {browser});
      assert.deepEqual([(await status()).gentle, await switches(page)], [true, ['true', 'true']]);
      await page.press('g');
      assert.deepEqual([(await status()).gentle, await switches(page)], [false, ['false', 'false']]);
      await page.goto(visit.url);
      await until(Settled);
      assert.deepEqual([(await status()).gentle, await switches(page)], [false, ['false', 'false']],
                       'remembered, over the system\'s wish');
      await page.clickOn('#card button.gentle');
      assert.equal((await status()).gentle, true);
      assert.equal((await status()).state, 'ready', 'the switch does not start the show');
      assert.deepEqual(await errors(), []);
      await close();
    } finally {
      await browser.close();
    }
  });

  // The rotozoomer's bands flash 4.5 times a second at worst from 48.6 s on (demo-render
  // --flash-report): the pictures the page is given, at the moments it is given them, are
  // checked by the show's own counter.
  row('with Fewer flashes asked by the link (&gentle), the live picture stays within three flashes a second; the switch turns it at once', async () => {
    const {page, errors, status, until, close} = await startLive('#t=48&gentle', {init: RecordPictures});
    assert.deepEqual([(await status()).gentle, await switches(page)], [true, ['true', 'true']]);
    await page.evaluate(() => { window.recording = true; });
    await until((t) => window.demoStatus().time > t, (await status()).time + 3);
    await page.evaluate(() => { window.recording = false; });
    const {pictures, report, late} = await flashReport(page, {render: Render, scratch: shared.scratch});
    assert.ok(pictures >= 30, `${pictures} pictures in 3 s`);
    assert.match(report, /^flash report: /);
    assert.deepEqual(late, [], report);

    // Off by its key: the show's own picture from the next one on.
    await page.press('g');
    const presented = (await status()).screen.presented;
    await until((n) => window.demoStatus().screen.presented > n + 1, presented);
    assert.equal((await page.evaluate(() => window.demoFrame())).rgb, null);
    assert.deepEqual([(await status()).gentle, await switches(page)], [false, ['false', 'false']]);
    // On again from the controls over the picture.
    await page.move(300, 200);
    await page.move(310, 210);
    await page.clickOn('#options button.gentle');
    await until(() => window.demoStatus().gentle && window.demoFrame().rgb !== null);
    assert.deepEqual([(await status()).state, (await status()).runs], ['live', 1]);
    assert.deepEqual(await errors(), []);
    await close();
  });

  // The suspended sound resumes when the page is back, or at a gesture, and the show goes on
  // from where it waited.
  const Returns = {
    'the page shown again': (page) => page.evaluate(
        () => document.dispatchEvent(new Event('visibilitychange', {bubbles: true}))),
    'the window focused': (page) => page.evaluate(() => window.dispatchEvent(new FocusEvent('focus'))),
    'the page back from the cache': (page) => page.evaluate(
        () => window.dispatchEvent(new PageTransitionEvent('pageshow', {persisted: true}))),
    'a click': (page) => page.click(400, 300),
    'a key': (page) => page.press('a'),
  };
  // The sound runs again and the show goes on from where it waited, with no notice left.
  async function playsOnFrom(page, paused) {
    await page.until((t) => window.audioContexts[0].state === 'running' &&
                            window.demoStatus().time > t + 0.5, paused);
    assert.equal(await noticeText(page), '');
  }
  // The sound suspended by the browser: the show stands still with it.
  async function suspended(page) {
    await page.evaluate(() => window.audioContexts[0].suspend());
    await page.until(() => window.audioContexts[0].state === 'suspended');
    const paused = (await page.evaluate(() => window.demoStatus())).time;
    await frames(page);
    assert.equal((await page.evaluate(() => window.demoStatus())).time, paused,
                 'the show waits while the sound does');
    return paused;
  }

  // The edges a visitor meets, one row each: [name, test, engines left out and why].
  const Edges = [
    ['after the end, held Esc (its repeats), Esc again, F, C and Shift leave it ended; another key plays it again', async () => {
      const {page, errors, status, until, close} = await startLive('#t=45');
      await page.keyDown('Escape');
      await until(() => window.demoStatus().ended);
      for (let i = 0; i < 3; ++i) await page.keyDown('Escape');  // the key repeats
      await page.keyUp('Escape');
      for (const key of ['Escape', 'f', 'c', 'Shift']) await page.press(key);
      assert.deepEqual([(await status()).state, (await status()).runs], ['ended', 1]);
      await page.press('a');
      await until(() => window.demoStatus().runs === 2 && window.demoStatus().time > 0.1);
      const again = await status();
      assert.equal(again.scene, 'PlayOpeningTitles', 'from the start');
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['the keypad\'s Enter starts the show as Enter does', async () => {
      const {errors, close} = await startLive('', {key: 'NumpadEnter'});
      assert.deepEqual(await errors(), []);
      await close();
    }, {webkit: NoKeypad}],
    ['the clock stops where the show ended', async () => {
      const {page, errors, status, until, close} = await startLive('#t=195');
      await until(() => window.demoStatus().ended);
      const end = (await status()).time;
      const last = timeline.at(-1);
      assert.ok(end >= placeStart({position: last.end_position, row: last.end_row}) &&
                end - last.end < SceneLateness, `ended at ${end}`);
      await frames(page);
      assert.equal((await status()).time, end);
      assert.deepEqual(await errors(), []);
      await close();
    }],
    // One visit, its sound suspended and brought back again and again.
    ['a suspended sound waits for the show, and resumes by every way back', async (t) => {
      const {page, errors, until, close} = await startLive('#t=45', {init: CaptureAudio});
      for (const [name, back] of Object.entries(Returns)) {
        await t.test(`resumed on ${name}`, async () => {
          const paused = await suspended(page);
          await back(page);
          await playsOnFrom(page, paused);
        });
      }
      await t.test('a refused resume asks for a tap, and the tap resumes', async () => {
        await page.evaluate(() => { window.refuseResume = true; });
        await suspended(page);
        await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
        await until(() => /tap to resume sound/i.test(document.getElementById('notice').textContent));
        const paused = (await page.evaluate(() => window.demoStatus())).time;
        await page.evaluate(() => { window.refuseResume = false; });
        await page.click(400, 300);
        await playsOnFrom(page, paused);
      });
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['a soundtrack that answers 404 plays silent, and the page says so', async () => {
      const {page, errors, requests, status, until, close} = await open('', {missing: ['soundtrack.ogg']});
      assert.match(await page.text('#status'),
                   /^Ready\. No sound \(soundtrack\.ogg: 404.*\): the show plays silent\.$/);
      assert.match(await page.text('.tagline'), /3:17 silent here/);
      await page.press('Enter');
      await until(() => window.demoStatus().time > 1);
      assert.match(await noticeText(page), /No sound.*404.*silent/, 'said over the picture too');
      assert.deepEqual([(await status()).sound, (await status()).scene], ['', 'PlayOpeningTitles']);
      assert.equal(requests.includes('soundtrack.m4a'), false, 'one soundtrack fetched');
      assert.deepEqual(await errors(), []);
      await close();
    }, OnlyIn('chromium')],
    ['a soundtrack that never comes is given up after a while: silent, and the page says so', async () => {
      const {page, errors, status, close} = await open('', {never: ['soundtrack.ogg']});
      assert.equal((await status()).state, 'ready');
      assert.match(await page.text('#status'), /No sound.*nothing arrived for 30 s.*silent/);
      assert.deepEqual(await errors(), []);
      await close();
    }, OnlyIn('webkit')],
    ['a browser that cannot play Opus fetches only the AAC soundtrack', async () => {
      const {errors, requests, status, close} = await open('', {init: WithoutOpus});
      assert.equal((await status()).sound, 'soundtrack.m4a');
      assert.equal(requests.includes('soundtrack.ogg'), false);
      assert.deepEqual(await errors(), []);
      await close();
    }, {webkit: NoAac}],
    ['a browser that cannot decode the Opus soundtrack gets the AAC one', async () => {
      const {page, errors, status, until, close} = await open('', {init: OpusUndecodable});
      assert.equal((await status()).sound, 'soundtrack.m4a');
      assert.equal(await noticeText(page), '');
      await page.press('Enter');
      await until(() => window.demoStatus().time > 1);
      assert.deepEqual(await errors(), []);
      await close();
    }, {webkit: NoAac}],
    ['#t= changed on the open page, or a chapter clicked, goes there without a reload', async () => {
      const {page, errors, status, until, close} = await startLive('#t=45');
      await page.evaluate(() => {
        window.samePage = true;
        location.hash = '#t=150';
      });
      await until(() => window.demoStatus().state === 'live' && window.demoStatus().time >= 150);
      const there = await status();
      assert.deepEqual([there.scene, there.runs, there.console],
                       [sceneAt(150).name, 2, LoadingLine]);
      await page.move(300, 200);
      await page.move(310, 210);
      await page.clickOn('#chapters a', 'Rotozoomer');
      await until(() => window.demoStatus().runs === 3 && window.demoStatus().state === 'live');
      assert.equal((await status()).scene, 'PlayRotozoomer');
      assert.equal(await page.evaluate(() => window.samePage), true, 'not reloaded');
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['#t= changed on the start card starts the show there, not at the moment first asked', async () => {
      const {page, errors, status, until, close} = await open('#t=120');
      await page.evaluate(() => {
        window.states = [];
        new MutationObserver(() => window.states.push(document.body.dataset.state))
            .observe(document.body, {attributes: true, attributeFilter: ['data-state']});
        location.hash = '#t=190';
      });
      await until(() => window.demoStatus().state === 'live' && window.demoStatus().time > 190);
      assert.deepEqual(await page.evaluate(() => window.states), ['catching-up', 'live']);
      assert.deepEqual([(await status()).runs, (await status()).scene], [1, sceneAt(190).name]);
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['while the show plays the chapters come only on a pointer move, and give a link to the moment', async () => {
      const {page, errors, status, until, close, visit} = await startLive('#t=45', {init: KeepClipboard});
      assert.equal(await page.visible('#chapters'), false);
      await page.move(300, 200);
      await page.move(310, 210);
      assert.equal(await page.visible('#chapters'), true);
      const before = (await status()).time;
      await page.clickOn('#chapters button');
      await until(() => /copied/.test(document.querySelector('#chapters output').textContent));
      const after = (await status()).time;
      const link = new URL(await page.evaluate(() => window.copied));
      const moment = Number(link.hash.replace('#t=', ''));
      assert.ok(moment >= before && moment <= after + 0.02, `${link.hash} between ${before} and ${after}`);
      assert.equal(link.pathname, new URL(visit.url).pathname);
      await until(() => !document.body.classList.contains('chapters-shown'));
      assert.equal(await page.visible('#chapters'), false, 'gone again');
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['a sound that never starts (no device, a resume that never settles) gives way to the page\'s clock, and the page says so', async () => {
      const {page, errors, status, until, close} = await startLive('#t=45', {init: NoSoundDevice});
      assert.match(await noticeText(page), /No sound.*did not start.*silent/);
      assert.equal((await status()).sound, '');
      const from = (await status()).time;
      await until((t) => window.demoStatus().time > t + 1, from);
      assert.equal((await status()).state, 'live');
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['a moment picked while the page loads is the moment played', async () => {
      const {page, errors, status, until, close} = await open('#t=120', {
        init: HoldSoundtrack,
        // The show on its way to the moment first asked, the chapters on the card.
        settled: () => window.demoStatus?.().time >= 120 && document.querySelector('#chapters a') !== null,
      });
      assert.equal((await status()).state, 'loading');
      await page.clickOn('#chapters a', 'Rotozoomer');
      await page.evaluate(() => window.releaseSoundtrack());
      await until(() => window.demoStatus().state === 'ready');
      assert.equal(await page.text('#start'), 'Start at 0:39');
      await page.press('Enter');
      const rotozoomer = timeline.find((scene) => scene.name === 'PlayRotozoomer');
      await until((t) => window.demoStatus().state === 'live' && window.demoStatus().time > t,
                  rotozoomer.start + 0.1);
      const there = await status();
      assert.deepEqual([there.scene, there.runs], ['PlayRotozoomer', 1]);
      assert.ok(there.time < rotozoomer.end, `at ${there.time}`);
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['a chapter that is already the address plays it again', async () => {
      const {page, errors, status, until, close} = await open('');
      const link = await page.evaluate(() => [...document.querySelectorAll('#chapters a')]
          .find((a) => a.textContent.includes('Rotozoomer')).getAttribute('href'));
      await page.evaluate((hash) => { location.hash = hash; }, link);
      const start = Number(link.replace('#t=', ''));
      await until((t) => window.demoStatus().state === 'live' && window.demoStatus().time > t, start + 2);
      await page.move(300, 200);
      await page.move(310, 210);
      await page.clickOn('#chapters a', 'Rotozoomer');
      await until(() => window.demoStatus().runs === 2 && window.demoStatus().state === 'live');
      const again = await status();
      assert.ok(again.time >= start && again.time < start + 2, `again at ${again.time}`);
      assert.equal(await page.evaluate(() => location.hash), link);
      assert.deepEqual(await errors(), []);
      await close();
    }],
    ['a pointer move at the place of the click that started the show brings no chapters', async () => {
      const {page, errors, until, close} = await open('');
      await page.click(700, 500);
      await until(() => window.demoStatus().state === 'live' && window.demoStatus().time > 0.5);
      // As WebKit sends a moment after a click: a move to where the pointer already is.
      await page.evaluate(() => window.dispatchEvent(
          new PointerEvent('pointermove', {clientX: 700, clientY: 500, pointerType: 'mouse'})));
      assert.equal(await page.visible('#chapters'), false);
      await page.move(300, 200);
      assert.equal(await page.visible('#chapters'), true, 'a real move brings them');
      assert.deepEqual(await errors(), []);
      await close();
    }],
    // A drawing that fails gives way to the next, and the show is drawn: where it ends up,
    // with what, and the failure told to the page.
    ...[
      {name: 'WebGL whose shader does not compile on the page', init: [Slow2D, BrokenShader],
       painter: '2d', where: 'worker', problem: /webgl: /, except: {firefox: NoWebGL}},
      {name: 'WebGL whose shader does not compile in the worker', init: [Slow2D, InTheWorker(BrokenShader)],
       painter: '2d', where: 'worker', problem: /in the worker: /, except: {firefox: NoWebGL}},
      {name: 'a drawing worker that cannot be loaded', missing: ['screen_worker.js'],
       painter: '2d', where: 'page', problem: /drawing worker/},
      {name: 'a 2D canvas that throws in the worker', init: InTheWorker(Failing2D),
       painter: '2d', where: 'page', problem: /2d painter failed: a planted failure/},
    ].map(({name, init, missing, painter, where, problem, except}) => [
      `${name}: the picture is drawn another way`, async () => {
        const {page, errors, until, close} = await startLive('#t=45', {init, missing, anyDrawing: true});
        await until((place) => {
          const {screen} = window.demoStatus();
          return screen.where === place && screen.drawings > 5 && screen.shown > screen.presented - 3;
        }, where);
        const {screen} = await page.evaluate(() => window.demoStatus());
        assert.deepEqual([screen.painter, screen.where], [painter, where]);
        assert.ok(screen.problems.some((text) => problem.test(text)), screen.problems.join('; '));
        assert.deepEqual(await errors(), []);
        await close();
      }, except]),
    ['a page that cannot draw at all says so', async () => {
      const {page, status, close} = await open('', {init: NoCanvas});
      assert.equal((await status()).state, 'failed');
      assert.match(await page.text('#status'), /cannot draw the picture \(2d: no 2D canvas; webgl: no WebGL\)/);
      await close();
    }],
    ['the show\'s data answering 404 fails, and the page names it', async () => {
      const {page, status, close} = await open('', {missing: ['demo.data']});
      assert.equal((await status()).state, 'failed');
      assert.match(await page.text('#status'), /demo\.data: 404/);
      await close();
    }],
    ['a moment up to the show\'s latest (86400 s, as demo --at) is taken, and past the end the show ends at the go; a later #t= is ignored, and ?at= fails past the end', async () => {
      // The show's end reached on the way, the card waits for the person all the same.
      const last = timeline.at(-1);
      const {page, errors, status, until, close} = await open('#t=86400', {
        settled: (end) => window.demoStatus?.().state === 'ready' && window.demoStatus().time >= end,
        argument: placeStart({position: last.end_position, row: last.end_row}),
      });
      await frames(page);
      assert.equal(await page.text('#status'), 'Ready to start at 1440:00.');
      await page.press('Enter');
      await until(() => window.demoStatus().ended);
      assert.deepEqual([(await status()).runs, (await status()).console], [0, LoadingLine + '\n']);
      assert.deepEqual(await errors(), []);
      await close();
      for (const [address, state, said] of [
        ['#t=86401', 'ready', /^Ready\.$/],
        ['?at=86401', 'failed', /no moment past 86400 s to show\. A link to an earlier moment plays it\.$/],
        ['?at=300', 'failed', /no picture at 300 s: the show ends before it\. A link to an earlier moment plays it\.$/]]) {
        const {page, errors, close} = await open(address, {settled: (s) => window.demoStatus?.().state === s,
                                                           argument: state});
        assert.match(await page.text('#status'), said, address);
        assert.deepEqual(await errors(), []);
        await close();
      }
    }, OnlyIn('chromium')],
    ...[[390, 844], [844, 390]].map(([width, height]) => [
      `a phone at ${width}x${height} starts on a tap, and the picture fits without scrolling`, async () => {
        const device = {width, height, scale: 3, phone: true};
        const {page, errors, status, until, close} = await open('', {device});
        const across = () => page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(await across() <= width, 'the start card fits across');
        await page.tap(width / 2, height / 3);
        await until(() => window.demoStatus().time > 0.5 && document.body.classList.contains('graphics'));
        const shown = await page.evaluate(() => {
          const box = document.getElementById('screen').getBoundingClientRect();
          const root = document.documentElement;
          return {box: [box.left, box.top, box.width, box.height],
                  page: [root.scrollWidth, root.scrollHeight, scrollX, scrollY],
                  window: [innerWidth, innerHeight]};
        });
        assert.deepEqual(shown.box, [0, 0, ...shown.window]);
        assert.deepEqual(shown.page, [...shown.window, 0, 0]);
        assert.deepEqual(shown.window, [width, height]);
        // A tap on the picture brings the chapters, and does not follow one of them.
        await page.tap(width / 2, height / 2);
        assert.equal(await page.visible('#chapters'), true);
        assert.deepEqual([(await status()).runs, (await status()).state], [1, 'live']);
        assert.deepEqual(await errors(), []);
        await close();
      }, {firefox: NoPhone, webkit: NoPhone}]),
    ['with no sound device, the show plays on its own clock, and the page says so', async () => {
      const browser = await launch('firefox', {sound: false});
      try {
        const {page, errors, until, close} = await open('#t=45', {browser});
        await page.press('Enter');
        await until(() => window.demoStatus().state === 'live' && window.demoStatus().time > 46);
        assert.match(await noticeText(page), /sound/i);
        await page.keyDown('Escape');
        await until(() => window.demoStatus().ended);
        await page.keyUp('Escape');
        assert.deepEqual(await errors(), []);
        await close();
      } finally {
        await browser.close();
      }
    }, {chromium: NoDevice, webkit: NoDevice}],
  ];
  for (const [name, body, except] of Edges) row(name, body, except);
}, renderReference);
