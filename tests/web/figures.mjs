// Figures of the page in each browser engine (not a test: numbers to read). DEMO_SITE: the
// site folder; DEMO_ROWS: the soundtrack's table of rows (build-web/web/data/soundtrack.rows);
// DEMO_NATIVE: the native demo; DEMO_ENGINES: as for the tests. Prints, per engine, what a
// visit downloads, the rotozoomer's frames a second, the CPU of the browser over the show's
// first 40 s against the browser's floor (floor.html: the same soundtrack and a canvas given a
// picture at the moments the page drew one) and where it goes, where the page's thread spends
// it (Chromium), how late the show's reads see a row after it begins to be heard, and how
// long the address #t=150 takes to the show live there; once, the native show's CPU.
import fs from 'node:fs';
import path from 'node:path';
import {Engines, launch} from './browser.mjs';
import {GroupNames, browserCpu, nativeCpu, since, sum} from './cpu.mjs';
import {serve} from './serve.mjs';

const Span = 40;
const Size = {width: 960, height: 720};
const site = await serve(process.env.DEMO_SITE,
                         {'floor.html': path.join(import.meta.dirname ?? path.dirname(
                             new URL(import.meta.url).pathname), 'floor.html')});
const rows = fs.readFileSync(process.env.DEMO_ROWS, 'latin1').trim().split('\n')
    .map((line) => line.split(' ').map(Number));
const pause = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));
const Waiting = 60000;

// A page of the engine at an address of the site, opened until it is ready to start.
async function open(browser, address, scripts = [], ready = () => window.demoStatus?.().state === 'ready') {
  const visit = site.visit({scripts});
  const page = await browser.newPage(Size);
  await page.goto(visit.url + address);
  await page.until(ready, undefined, Waiting);
  return {page, visit};
}
async function start(browser, address, scripts) {
  const {page} = await open(browser, address, scripts);
  await page.press('Enter');
  return page;
}

// The moments (seconds of the soundtrack) at which the page drew a new picture.
const NoteDrawings = () => {
  window.moments = [];
  let last = -1;
  const note = () => {
    const status = window.demoStatus?.();
    if (status?.state === 'live' && status.screen.drawings !== last) {
      last = status.screen.drawings;
      window.moments.push(status.time);
    }
    requestAnimationFrame(note);
  };
  requestAnimationFrame(note);
};

async function downloads(browser) {  // every file the page fetches (all before the start card)
  const {page, visit} = await open(browser, '');
  const files = [...new Set(visit.requests)].map((name) => name || 'index.html')
      .map((name) => [name, fs.statSync(path.join(process.env.DEMO_SITE, name)).size])
      .sort((a, b) => b[1] - a[1]);
  const total = files.reduce((all, [, bytes]) => all + bytes, 0);
  const soundtrack = await page.evaluate(() => window.demoStatus().sound);
  console.log(`  a visit downloads ${total} bytes, soundtrack ${soundtrack}: ` +
              files.map(([name, bytes]) => `${name} ${bytes}`).join(', '));
  await page.close();
}

async function rotozoomer(browser) {  // it asks for 70 frames a second; one drawn an animation frame
  const page = await start(browser, '#t=45');
  await page.until(() => window.demoStatus().time > 46, undefined, Waiting);
  const count = () => page.evaluate(() => {
    const {presented, drawings} = window.demoStatus().screen;
    return [presented, drawings, performance.now()];
  });
  const [p0, d0, t0] = await count();
  await pause(10);
  const [p1, d1, t1] = await count();
  const rate = (n) => (n / (t1 - t0) * 1000).toFixed(1);
  console.log(`  rotozoomer: ${rate(p1 - p0)} frames a second presented, ${rate(d1 - d0)} drawn`);
  await page.close();
}

// The browser's CPU over Span seconds from a press of Enter on the page.
async function cpuOf(page) {
  await page.press('Enter');
  const before = browserCpu();
  await pause(Span);
  return since(browserCpu(), before);
}
const groupLines = (used) => Object.entries(used).filter(([, time]) => time >= 0.005)
    .sort((a, b) => b[1] - a[1]).map(([group, time]) => `    ${time.toFixed(2)} s ${GroupNames[group] ?? group}`);

async function cpuAgainstFloor(browser, native) {  // the show's first 40 s, and the floor's
  const show = (await open(browser, '', [NoteDrawings])).page;
  const soundtrack = await show.evaluate(() => window.demoStatus().sound);
  const used = await cpuOf(show);
  const moments = await show.evaluate(() => window.moments);
  await show.close();
  const floor = (await open(browser, `floor.html?sound=${soundtrack}`,
                            [`() => { window.moments = ${JSON.stringify(moments)}; }`],
                            () => window.floorStatus().state === 'ready')).page;
  const floorUsed = await cpuOf(floor);
  const floorDrawn = await floor.evaluate(() => window.floorStatus().drawings);
  await floor.close();
  const times = (a, b) => `${(a / b).toFixed(2)} times`;
  console.log(`  CPU over the first ${Span} s: the page ${sum(used).toFixed(2)} s (${moments.length} ` +
              `pictures drawn), the floor ${sum(floorUsed).toFixed(2)} s (${floorDrawn} drawn): ` +
              times(sum(used), sum(floorUsed)) +
              (native ? `; the native show ${native.toFixed(2)} s: ${times(sum(used), native)}` : ''));
  console.log(['  the page:', ...groupLines(used), '  the floor:', ...groupLines(floorUsed)].join('\n'));
}

async function profile(browser) {  // the page's thread over 40 s, by Chromium's sampling profiler
  const page = await start(browser, '');
  const profiler = await page.puppeteer.createCDPSession();
  await profiler.send('Profiler.enable');
  await profiler.send('Profiler.start');
  await pause(Span);
  const {profile} = await profiler.send('Profiler.stop');
  const nodes = new Map(profile.nodes.map((node) => [node.id, node.callFrame]));
  const parts = {};
  profile.samples.forEach((id, i) => {
    const {functionName, url} = nodes.get(id);
    const part = url.endsWith('.wasm') || url.startsWith('wasm:') || functionName.startsWith('wasm-')
        ? 'the show in WebAssembly (with Asyncify)'
        : url.endsWith('demo.js') ? "the show's JavaScript glue"
        : url.endsWith('.js') ? `the page's ${url.split('/').pop()}`
        : functionName === '(program)' ? "the browser's own work (timers, frames, the canvas's copies)"
        : functionName === '(garbage collector)' ? 'garbage collection'
        : functionName === '(idle)' ? 'idle' : `the browser's ${functionName}`;
    parts[part] = (parts[part] ?? 0) + profile.timeDeltas[i] / 1e6;
  });
  delete parts.idle;
  console.log(`  the page's thread over the first ${Span} s, by the profiler:`);
  for (const [part, time] of Object.entries(parts).sort((a, b) => b[1] - a[1])) {
    if (time >= 0.005) console.log(`    ${time.toFixed(2)} s ${part}`);
  }
  await page.close();
}

async function rowLateness(browser) {  // 20 s of the show, its reads of the row noted as they change
  const page = await start(browser, '');
  await page.evaluate(() => {
    window.reads = [];
    setInterval(() => {
      const s = window.demoStatus();
      const last = window.reads.at(-1);
      if (!last || last.position !== s.position || last.row !== s.row) window.reads.push(s);
    }, 1);
  });
  await pause(20);
  const reads = await page.evaluate(() => window.reads);
  const lags = [];
  for (const read of reads.slice(1)) {
    const heardFrame = read.time * 44100;
    const begun = rows.filter((r) => r[1] === read.position && r[2] === read.row && r[0] <= heardFrame);
    if (begun.length > 0) lags.push((read.time - begun.at(-1)[0] / 44100) * 1000);
  }
  lags.sort((a, b) => a - b);
  if (lags.length === 0) throw new Error('the show read no row');
  const at = (q) => lags[Math.floor(q * (lags.length - 1))].toFixed(1);
  console.log(`  rows seen by the show after they begin to be heard (ms, ${lags.length} rows): ` +
              `median ${at(0.5)}, 90% ${at(0.9)}, max ${at(1)}`);
  await page.close();
}

async function liveAt150(browser) {  // from the address #t=150 to the show live there, three times
  for (let i = 0; i < 3; ++i) {
    const begin = Date.now();
    const page = await start(browser, '#t=150');
    const card = Date.now() - begin;
    const live = await page.evaluate((waiting) => new Promise((resolve, reject) => {
      const until = performance.now() + waiting;
      const check = () => {
        const s = window.demoStatus();
        if (s.state === 'live' && s.time >= 150) resolve(performance.timeOrigin + performance.now());
        else if (performance.now() > until) reject(new Error(`not live at 150 s: ${s.state} at ${s.time}`));
        else setTimeout(check, 10);
      };
      check();
    }), Waiting);
    console.log(`  #t=150: the start card after ${card} ms, live at 150 s after ${Math.round(live - begin)} ms`);
    await page.close();
  }
}

const native = process.env.DEMO_NATIVE ? await nativeCpu(process.env.DEMO_NATIVE, Size.width, Size.height, Span)
                                       : null;
if (native) {
  console.log(`the native show over its first ${Span} s: ${(native.show + native.server).toFixed(2)} s ` +
              `(demo ${native.show.toFixed(2)}, Xvfb ${native.server.toFixed(2)})`);
}
for (const engine of Engines) {
  console.log(`${engine}:`);
  const browser = await launch(engine);
  const figures = [downloads, rotozoomer, (b) => cpuAgainstFloor(b, native && native.show + native.server),
                   ...(engine === 'chromium' ? [profile] : []), rowLateness, liveAt150];
  for (const figure of figures) {
    try {
      await figure(browser);
    } catch (error) {
      console.log(`  ${figure.name || 'the CPU'}: not measured: ${String(error.message).split('\n')[0]}`);
    }
  }
  await browser.close();
}
site.close();
