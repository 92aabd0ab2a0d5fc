// Figures of the page in a headless Chromium (not a test: numbers to read). DEMO_SITE: the
// site folder; DEMO_ROWS: the soundtrack's table of rows (build-web/web/data/soundtrack.rows);
// DEMO_NATIVE: the native demo. Prints what a visit downloads, the rotozoomer's frames a
// second, the CPU of the browser over the show's first 40 s against the native show's with
// its X server and where the browser's goes, how late the show's reads see a row after it
// begins to be heard, and how long the address #t=150 takes to the show live there.
import fs from 'node:fs';
import {launchChromium} from './browser.mjs';
import {GroupNames, browserCpu, nativeCpu, since, sum} from './cpu.mjs';
import {serve} from './serve.mjs';

const site = await serve(process.env.DEMO_SITE);
const browser = await launchChromium();

async function start(address) {
  const page = await browser.newPage({viewport: {width: 960, height: 720}});
  await page.goto(site.url + address);
  await page.waitForFunction(() => window.demoStatus?.().state === 'ready', null, {timeout: 60000});
  await page.keyboard.press('Enter');
  return page;
}

{  // what a visit downloads: every file the page fetches (all before the start card)
  const page = await browser.newPage({viewport: {width: 960, height: 720}});
  const sizes = new Map();
  page.on('response', async (response) => {
    sizes.set(new URL(response.url()).pathname.slice(1) || 'index.html', (await response.body()).length);
  });
  await page.goto(site.url);
  await page.waitForFunction(() => window.demoStatus?.().state === 'ready', null, {timeout: 60000});
  await page.waitForLoadState('networkidle');
  const files = [...sizes].sort((a, b) => b[1] - a[1]).map(([name, bytes]) => `${name} ${bytes}`);
  const total = [...sizes.values()].reduce((a, b) => a + b, 0);
  const soundtrack = await page.evaluate(() => window.demoStatus().sound);
  console.log(`a visit downloads ${total} bytes, soundtrack ${soundtrack}: ${files.join(', ')}`);
  await page.close();
}

{  // the rotozoomer asks for 70 frames a second; the page draws one an animation frame
  const page = await start('#t=45');
  await page.waitForFunction(() => window.demoStatus().time > 46);
  const count = () => page.evaluate(() => {
    const {presented, drawings} = window.demoStatus().screen;
    return [presented, drawings, performance.now()];
  });
  const [p0, d0, t0] = await count();
  await page.waitForTimeout(10000);
  const [p1, d1, t1] = await count();
  const rate = (n) => (n / (t1 - t0) * 1000).toFixed(1);
  console.log(`rotozoomer: ${rate(p1 - p0)} frames a second presented, ${rate(d1 - d0)} drawn`);
  await page.close();
}
{  // 40 s of the show from its start, against the native show with its X server
  const span = 40;
  const native = await nativeCpu(process.env.DEMO_NATIVE, 960, 720, span);
  const nativeTotal = native.show + native.server;
  const page = await start('');
  const before = browserCpu();
  await page.waitForTimeout(span * 1000);
  const used = since(browserCpu(), before);
  console.log(`CPU over the first ${span} s: the page ${sum(used).toFixed(2)} s, the native show ` +
              `${nativeTotal.toFixed(2)} s (demo ${native.show.toFixed(2)}, Xvfb ` +
              `${native.server.toFixed(2)}): ${(sum(used) / nativeTotal).toFixed(2)} times`);
  for (const [group, time] of Object.entries(used)) console.log(`  ${time.toFixed(2)} s ${GroupNames[group]}`);
  await page.close();
}
{  // where the page's thread spends the same 40 s, by the sampling profiler (which costs a little)
  const page = await start('');
  const profiler = await page.context().newCDPSession(page);
  await profiler.send('Profiler.enable');
  await profiler.send('Profiler.start');
  await page.waitForTimeout(40000);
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
  console.log("the page's thread over the first 40 s, by the profiler:");
  for (const [part, time] of Object.entries(parts).sort((a, b) => b[1] - a[1])) {
    if (time >= 0.005) console.log(`  ${time.toFixed(2)} s ${part}`);
  }
  await page.close();
}
{  // 20 s of the show, its reads of the row noted as they change
  const page = await start('');
  await page.evaluate(() => {
    window.reads = [];
    setInterval(() => {
      const s = window.demoStatus();
      const last = window.reads.at(-1);
      if (!last || last.position !== s.position || last.row !== s.row) window.reads.push(s);
    }, 1);
  });
  await page.waitForTimeout(20000);
  const reads = await page.evaluate(() => window.reads);
  const rows = fs.readFileSync(process.env.DEMO_ROWS, 'latin1').trim().split('\n')
      .map((line) => line.split(' ').map(Number));
  const lags = [];
  for (const read of reads.slice(1)) {
    const heardFrame = read.time * 44100;
    const begun = rows.filter((r) => r[1] === read.position && r[2] === read.row && r[0] <= heardFrame);
    if (begun.length > 0) lags.push((read.time - begun.at(-1)[0] / 44100) * 1000);
  }
  lags.sort((a, b) => a - b);
  const at = (q) => lags[Math.floor(q * (lags.length - 1))].toFixed(1);
  console.log(`rows seen by the show after they begin to be heard (ms, ${lags.length} rows): ` +
              `median ${at(0.5)}, 90% ${at(0.9)}, max ${at(1)}`);
  await page.close();
}
for (let i = 0; i < 3; ++i) {  // from the address #t=150 to the show live there
  const begin = Date.now();
  const page = await start('#t=150');
  const card = Date.now() - begin;
  await page.waitForFunction(() => window.demoStatus().state === 'live' &&
                                   window.demoStatus().time >= 150, null, {polling: 10});
  console.log(`#t=150: the start card after ${card} ms, live at 150 s after ` +
              `${Date.now() - begin} ms`);
  await page.close();
}
await browser.close();
site.close();
