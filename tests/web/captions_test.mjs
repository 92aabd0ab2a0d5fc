// The page's English captions in each browser engine, against demo-render's cues of the
// same show. DEMO_SITE, DEMO_RENDER, DEMO_DATA as for web_test.mjs.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {inEachEngine, Patience} from './browser.mjs';
import {readRgbPng} from './png.mjs';
import {OnThePage} from './drawing_scripts.mjs';

const Site = process.env.DEMO_SITE;
const Render = process.env.DEMO_RENDER;
const Data = process.env.DEMO_DATA;
if (!Site || !Render || !Data) {
  throw new Error('set DEMO_SITE, DEMO_RENDER and DEMO_DATA (make test-web does)');
}
// How long after a cue's moment a busy page may still show the caption before it: the
// page presents a frame at the show's waits, when the browser lets it run. As for scenes.
const Lateness = 1.0;
// The show's own step: a frame of its free-running animations, in seconds.
const Frame = 0.05;
// How long a cue is watched from the moment the page is sent to.
const Watched = 2.5;

let vtt = '';
let cues = [];

// demo-render's WebVTT, read back here: each cue's start, end and lines.
function readVtt(text) {
  const seconds = (stamp) => stamp.split(':').reduce((sum, part) => sum * 60 + Number(part), 0);
  return text.replace(/\r/g, '').split('\n\n').flatMap((block) => {
    const lines = block.trim().split('\n');
    const at = lines.findIndex((line) => line.includes('-->'));
    if (at < 0) return [];
    const [start, end] = lines[at].split('-->').map((stamp) => seconds(stamp.trim().split(' ')[0]));
    return [{start, end, text: lines.slice(at + 1).join('\n')}];
  });
}
function renderCues(scratch) {
  const file = path.join(scratch, 'captions.vtt');
  execFileSync(Render, ['--data', Data, '--subtitles', file], {stdio: 'ignore'});
  vtt = fs.readFileSync(file, 'utf8');
  cues = readVtt(vtt);
}
const cueStarting = (prefix) => cues.find((cue) => cue.text.startsWith(prefix));
// The captions a page may show at a moment read: those of the cues from Lateness before it
// to a frame after it, '' where no cue covers a part of that while.
function allowedAt(time) {
  const from = time - Lateness, to = time + Frame;
  const covering = cues.filter((cue) => cue.start < to && cue.end > from);
  const covered = covering.some((cue) => cue.start <= from && cue.end >= to);
  return new Set([...covering.map((cue) => cue.text), ...(covered && covering.length === 1 ? [] : [''])]);
}
// The longest pause between two cues of the show's first half, and its middle.
function pause() {
  const firstHalf = cues.filter((cue) => cue.end < cues.at(-1).end / 2);
  const gaps = firstHalf.slice(1).map((cue, i) => ({start: firstHalf[i].end, end: cue.start}));
  return gaps.reduce((long, gap) => (gap.end - gap.start > long.end - long.start ? gap : long));
}

// What the page says and shows of its captions, with the show's clock.
const Reading = () => {
  const status = window.demoStatus();
  const box = document.getElementById('captions');
  return {time: status.time, runs: status.runs, caption: status.caption, on: status.captions,
          pressed: document.getElementById('captions-switch').getAttribute('aria-pressed'),
          lines: Array.from(box.children, (line) => line.textContent),
          visible: getComputedStyle(box).visibility === 'visible'};
};

inEachEngine(Site, 'demo-captions-test-', (shared) => {
  // Every row in every engine: where captions go and what keys do is each engine's own.
  const row = test;

  // A page opened at an address until it settles. WebKit draws on the page's thread (its
  // worker drawing crashes now and then: see web_test.mjs).
  async function open(address, device) {
    const scripts = shared.engine === 'webkit' ? [OnThePage] : [];
    const visit = shared.site.visit({scripts});
    const page = await shared.browser.newPage(device);
    await page.goto(visit.url + address);
    await page.until(() => ['ready', 'still', 'failed'].includes(window.demoStatus?.().state));
    return {page, visit, read: () => page.evaluate(Reading)};
  }

  // The page sent to a moment (a new #t= on the open page) and watched for a while: every
  // caption read is one the cues allow then, and where the cue is sure the one it says,
  // shown line for line while captions are on. Returns the captions read inside the cue.
  async function watchFrom(page, at, cue, watched = Watched) {
    const runs = (await page.evaluate(Reading)).runs;
    await page.evaluate((hash) => { location.hash = hash; }, `#t=${at}&cc`);
    await page.until((n) => window.demoStatus().runs > n && window.demoStatus().state === 'live', runs);
    const sure = [];
    const deadline = Date.now() + Patience;
    for (let read; (read = await page.evaluate(Reading)).time < at + watched;) {
      assert.ok(Date.now() < deadline, `the show stood still at ${read.time}`);
      assert.ok(allowedAt(read.time).has(read.caption), `at ${read.time}: "${read.caption}"`);
      assert.deepEqual(read.lines, read.caption.split('\n').filter(Boolean), `at ${read.time}`);
      if (read.time >= cue.start + Lateness && read.time <= cue.end - Frame) sure.push(read.caption);
    }
    assert.ok(sure.length > 0, `no reading between ${cue.start + Lateness} and ${cue.end - Frame}`);
    return sure;
  }

  row('captions: off at first, the C key and the button, a link\'s &cc, the right line at a title, a montage word, a credit and none between, remembered', async () => {
    const {page, visit, read} = await open('');
    try {
      const first = await read();
      assert.deepEqual([first.on, first.pressed, first.lines], [false, 'false', []], 'off at first');
      const name = await page.evaluate(() => {
        const button = document.getElementById('captions-switch');
        button.focus();
        return [button.textContent.trim(), document.activeElement === button];
      });
      assert.deepEqual(name, ['CC English captions', true], 'named, and takes the keyboard\'s focus');
      await page.press('c');
      assert.deepEqual([(await read()).on, (await read()).pressed], [true, 'true'], 'on by C');
      await page.press('c');
      assert.deepEqual([(await read()).on, (await read()).pressed], [false, 'false'], 'off by C');
      assert.equal((await page.evaluate(() => window.demoStatus())).state, 'ready', 'C starts nothing');

      const title = cueStarting('everything is a lie');
      const montage = cueStarting('reality');
      const credit = cueStarting('code:');
      const between = pause();
      for (const cue of [title, montage, credit]) {
        assert.ok(cue && cue.end - cue.start > Lateness + 2 * Frame, JSON.stringify(cue));
      }
      assert.ok(between.end - between.start > 2 * Lateness + Frame, JSON.stringify(between));
      assert.deepEqual(new Set(await watchFrom(page, title.start + 0.2, title)), new Set([title.text]));
      assert.equal((await read()).on, true, '&cc in the address turns them on');
      assert.equal((await read()).visible, true);
      assert.deepEqual(new Set(await watchFrom(page, montage.start + 0.2, montage)), new Set([montage.text]));
      // From the cue before the pause into it: the caption goes when its text does.
      const intoPause = await watchFrom(page, between.start - 1, between, 2 + Lateness + 0.5);
      assert.deepEqual(new Set(intoPause), new Set(['']));
      assert.deepEqual(new Set(await watchFrom(page, credit.start + 0.2, credit)), new Set([credit.text]));
      assert.ok(credit.text.split('\n').length > 1, 'a caption of several lines, kept as lines');

      // The switch is among the chapters, which a move of the pointer brings over the picture.
      await page.move(300, 200);
      await page.move(310, 210);
      await page.clickOn('#captions-switch');
      assert.equal((await read()).on, false, 'off by the button');
      await page.clickOn('#captions-switch');
      assert.equal((await read()).on, true, 'on by the button');
      await page.goto(visit.url);
      await page.until(() => window.demoStatus?.().state === 'ready');
      assert.deepEqual([(await read()).on, (await read()).pressed], [true, 'true'], 'remembered');
      assert.deepEqual(await page.errors(), []);
    } finally {
      await page.evaluate(() => localStorage.clear()).catch(() => {});
      await page.close();
    }
  });

  // A still with a caption: in the bar below the picture (800x700: a bar of 50 pixels),
  // the picture untouched.
  row('captions: ?cc, in the bar, outside the picture\'s pixels; the .vtt offered is demo-render\'s', async () => {
    const title = cueStarting('everything is a lie');
    const at = title.start + 0.5;
    const {page, read} = await open(`?at=${at}&cc`, {width: 800, height: 700});
    try {
      await page.until((t) => window.demoStatus().time >= t && window.demoStatus().caption !== '', at);
      const still = await read();
      assert.deepEqual([still.on, still.caption, still.lines], [true, title.text, [title.text]]);
      const box = await page.evaluate(() => {
        const {left, top, right, bottom} = document.getElementById('captions').getBoundingClientRect();
        return {left, top, right, bottom};
      });
      assert.ok(box.top >= 650 && box.bottom <= 700, `in the bar: ${JSON.stringify(box)}`);

      const withCaption = await steadyScreenshot(page);
      await page.evaluate(() => { document.getElementById('captions').style.display = 'none'; });
      const captionHidden = await steadyScreenshot(page);
      await page.evaluate(() => { document.getElementById('captions').style.display = ''; });
      await page.press('c');
      assert.equal((await read()).on, false);
      const without = await steadyScreenshot(page);
      assert.ok(captionHidden.rgb.every((v, i) => v === without.rgb[i]),
                'the picture is the same with captions on (their text hidden) and off');
      const changed = differingPixels(withCaption, without);
      assert.ok(changed.length > 0, 'the caption is seen');
      const outside = changed.filter(([x, y]) => x < box.left - 1 || x > box.right + 1 ||
                                                 y < box.top - 1 || y > box.bottom + 1);
      assert.deepEqual(outside.slice(0, 5), [], 'nothing changes outside the caption\'s box');

      const offered = await page.evaluate(async () => {
        const link = document.querySelector('.downloads a[download]');
        return {name: link.getAttribute('download'), text: await (await fetch(link.href)).text()};
      });
      assert.match(offered.name, /\.vtt$/);
      assert.equal(offered.text, vtt);
      assert.deepEqual(await page.errors(), []);
    } finally {
      await page.close();
    }
  });
}, renderCues);

// A screenshot once the screen stays the same: a frame drawn in a worker reaches the
// screen a moment after it is drawn.
async function steadyScreenshot(page) {
  let last = readRgbPng(await page.screenshot());
  for (const until = Date.now() + Patience; Date.now() < until;) {
    const next = readRgbPng(await page.screenshot());
    if (next.rgb.every((v, i) => v === last.rgb[i])) return next;
    last = next;
  }
  throw new Error('the screen never settled');
}
function differingPixels(a, b) {
  const pixels = [];
  for (let i = 0; i < a.width * a.height; ++i) {
    if (a.rgb[3 * i] !== b.rgb[3 * i] || a.rgb[3 * i + 1] !== b.rgb[3 * i + 1] ||
        a.rgb[3 * i + 2] !== b.rgb[3 * i + 2]) {
      pixels.push([i % a.width, Math.floor(i / a.width)]);
    }
  }
  return pixels;
}
