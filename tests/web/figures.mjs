// Figures of the page in a headless Chromium (not a test: numbers to read). DEMO_SITE: the
// site folder; DEMO_ROWS: the soundtrack's table of rows (build-web/web/data/soundtrack.rows).
// Prints what a visit downloads, the rotozoomer's frames a second, the CPU of the page's
// processes over 40 s of the show, how late the show's reads see a row after it begins to
// be heard, and how long the address #t=150 takes to the show live there.
import fs from 'node:fs';
import {launchChromium} from './browser.mjs';
import {serve} from './serve.mjs';

const site = await serve(process.env.DEMO_SITE);
const browser = await launchChromium();

// CPU seconds of this browser's processes, by kind.
function cpu() {
  const seconds = {};
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (!command.includes(`--remote-debugging-pipe`) && !command.includes('playwright')) continue;
      const kind = (command.match(/--type=([a-z-]+)/) ?? [0, 'browser'])[1];
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      seconds[kind] = (seconds[kind] ?? 0) + (Number(fields[11]) + Number(fields[12])) / 100;
    } catch { /* a process that has gone */ }
  }
  return seconds;
}
const total = (s) => Object.values(s).reduce((a, b) => a + b, 0);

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

{  // the rotozoomer asks for 70 frames a second
  const page = await start('#t=45');
  await page.evaluate(() => {
    window.presents = 0;
    const present = DemoPage.present;
    DemoPage.present = (screen, dac) => { ++window.presents; present(screen, dac); };
  });
  await page.waitForFunction(() => window.demoStatus().time > 46);
  const count = () => page.evaluate(() => [window.presents, performance.now()]);
  const [p0, t0] = await count();
  await page.waitForTimeout(10000);
  const [p1, t1] = await count();
  console.log(`rotozoomer: ${((p1 - p0) / (t1 - t0) * 1000).toFixed(1)} frames a second`);
  await page.close();
}
{  // 40 s of the show from its start
  const page = await start('');
  const before = cpu();
  await page.waitForTimeout(40000);
  const after = cpu();
  const kinds = Object.keys(after).map((k) => `${k} ${(after[k] - (before[k] ?? 0)).toFixed(2)}`);
  console.log(`CPU over 40 s: ${(total(after) - total(before)).toFixed(2)} s (${kinds.join(', ')})`);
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
