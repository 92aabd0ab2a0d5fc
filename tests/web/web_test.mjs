// The show's web page in a headless Chromium, against the native demo-render of the same
// show. DEMO_SITE: the site folder; DEMO_RENDER: demo-render; DEMO_DATA: its data folder.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchChromium} from './browser.mjs';
import {serve} from './serve.mjs';
import {readPalettePng} from './png.mjs';

const Site = process.env.DEMO_SITE;
const Render = process.env.DEMO_RENDER;
const Data = process.env.DEMO_DATA;
if (!Site || !Render || !Data) {
  throw new Error('set DEMO_SITE, DEMO_RENDER and DEMO_DATA (make test-web does)');
}
const LoadingLine = 'Lataa... Laskee... Tutkii... Purkaa... Odota.';
const FarewellLine = 'Mixi? Oi, mixi? Mixi kezkeydid?\n';
const RowSeconds = 0.25;

let browser, site, scratch, timeline, rows;

// The native show: its scenes on the clock, and the place of the song at each frame.
function renderReference() {
  const lines = execFileSync(Render, ['--data', Data, '--timeline', '--music-rows',
                                      path.join(scratch, 'rows')], {stdio: ['ignore', 'pipe', 'ignore']});
  timeline = lines.toString().trim().split('\n').map((line) => JSON.parse(line));
  rows = fs.readFileSync(path.join(scratch, 'rows'), 'latin1').trim().split('\n')
      .map((line) => line.split(' ').map(Number));
}
const SongStart = 0;  // the song starts with the show's clock
function placeAt(seconds) {
  const frame = Math.floor((seconds - SongStart) * 44100);
  let place = rows[0];
  for (const row of rows) {
    if (row[0] > frame) break;
    place = row;
  }
  return {position: place[1], row: place[2]};
}
function placeStart({position, row}) {
  const found = rows.find((r) => r[1] === position && r[2] === row);
  return found[0] / 44100 + SongStart;
}
const sceneAt = (seconds) => timeline.find((s) => seconds >= s.start && seconds < s.end);

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-web-test-'));
  renderReference();
  site = await serve(Site);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  site?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

async function open(address) {
  const page = await browser.newPage({viewport: {width: 800, height: 600}});
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(site.url + address);
  await page.waitForFunction(() => ['ready', 'still'].includes(window.demoStatus?.().state),
                             null, {timeout: 30000});
  return {page, errors, status: () => page.evaluate(() => window.demoStatus())};
}

test('the page opens on the start card after the loading line, and starts on a click', async () => {
  const {page, errors, status} = await open('');
  assert.equal((await status()).console, LoadingLine);
  assert.equal(await page.isVisible('button#start'), true);
  assert.equal(await page.isEnabled('button#start'), true);
  assert.equal((await status()).time, 0, 'the show waits for the person');
  await page.mouse.click(400, 300);
  await page.waitForFunction(() => window.demoStatus().time > 0.5);
  assert.equal(await page.evaluate(() => document.body.classList.contains('graphics')), true);
  assert.equal((await status()).scene, 'PlayOpeningTitles');
  assert.deepEqual(errors, []);
  await page.close();
});

// Starts at a moment a little before two scene changes and watches them come with the rows
// the native show changed scene at.
test('#t= starts the right scene at the right row, and the scenes follow the music', async () => {
  const from = timeline[2].start - 1.5;  // before the truth cards, then the mirror morph
  const {page, errors, status} = await open(`#t=${from}`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((t) => window.demoStatus().time > t + 0.05, from);
  const first = await status();
  assert.equal(first.scene, sceneAt(from).name);
  const expected = [placeAt(from), placeAt(first.time)];
  assert.ok(expected.some((p) => p.position === first.position && p.row === first.row),
            `read ${first.position}/${first.row} at ${first.time}`);

  await page.waitForFunction((name) => window.demoStatus().scene === name, timeline[3].name,
                             {timeout: 10000});
  const seenScenes = await page.evaluate(() => window.demoTimeline());
  for (const scene of [timeline[2], timeline[3]]) {
    const seen = seenScenes.find((s) => s.name === scene.name);
    // Not before the row the native show changed at is heard (the page polls at its own
    // moments, so it may come a little before the native poll), within a row of the native
    // moment even on a busy machine, and at the place heard then.
    const place = {position: scene.position, row: scene.row};
    assert.ok(seen.start >= placeStart(place) && seen.start - scene.start < RowSeconds,
              `${scene.name} at ${seen.start}`);
    assert.deepEqual({position: seen.position, row: seen.row}, placeAt(seen.start), scene.name);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('Esc held for half a second ends the show with the farewell line', async () => {
  const {page, errors, status} = await open('#t=45');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.demoStatus().time > 45.5);
  await page.keyboard.down('Escape');
  await page.waitForTimeout(500);
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => window.demoStatus().ended, null, {timeout: 5000});
  const end = await status();
  assert.equal(end.console, LoadingLine + '\n' + FarewellLine);
  assert.ok(end.time < 47, `ended at ${end.time}`);
  assert.equal(await page.evaluate(() => document.body.classList.contains('graphics')), false);
  assert.match(await page.textContent('#console'), /Mixi\? Oi, mixi\?/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('?at= stills equal demo-render\'s pictures in every scene', async () => {
  const moments = timeline.filter((s) => s.end > s.start)
      .map((s) => Math.round((s.start + (s.end - s.start) * 0.6) * 1000) / 1000);
  const pictures = path.join(scratch, 'pictures');
  execFileSync(Render, ['--data', Data, '--png', pictures, '--at', moments.join(',')],
               {stdio: 'ignore'});
  for (const at of moments) {
    const {page, errors} = await open(`?at=${at}`);
    await page.waitForFunction((t) => window.demoStatus().time >= t, at, {timeout: 10000});
    const shown = await page.evaluate(() => window.demoFrame());
    const name = `t${at.toFixed(6).padStart(11, '0')}.png`;
    const png = readPalettePng(fs.readFileSync(path.join(pictures, name)));
    const scene = sceneAt(at).name;
    const differing = png.indices.findIndex((index, i) => index !== shown.indices[i]);
    assert.equal(differing, -1, `${scene} at ${at}: index ${differing} differs`);
    const colours = shown.palette.map((level) => Math.floor(((level & 63) * 255 + 31) / 63));
    assert.deepEqual(colours.slice(0, png.palette.length), png.palette, `${scene} at ${at}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
});
