// The page's picture against the native sharp scaler's: a still of the page, as the browser
// shows it, beside `demo-render --png --scale 4:3 --size` of the same moment at the page's
// size in device pixels; and with fewer flashes, beside `demo-render --gentle`'s.
// DEMO_SITE, DEMO_RENDER, DEMO_DATA as for web_test.mjs.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {inEachEngine, Patience} from './browser.mjs';
import {readRgbPng} from './png.mjs';
import {OnThePage, Slow2D} from './drawing_scripts.mjs';

const Site = process.env.DEMO_SITE;
const Render = process.env.DEMO_RENDER;
const Data = process.env.DEMO_DATA;
if (!Site || !Render || !Data) {
  throw new Error('set DEMO_SITE, DEMO_RENDER and DEMO_DATA (make test-web does)');
}
// The greetings: fine stripes of many colours, where every scaling error shows.
const Busy = 120;
// As close as the picture must come to the native one; a CSS-scaled canvas gave 22 dB.
const LeastPsnr = 38;

// How the page may draw: as it chooses on this machine (its WebGL runs without a GPU, so
// the 2D canvas costs less, in a worker), WebGL where the 2D canvas costs more (its drawing
// made to seem slow on the page's clock, where the page tries each painter), a browser
// without WebGL, and one that cannot hand a canvas to a worker.
const Drawings = {
  'as it chooses': null,
  "on the page's own thread": OnThePage,
  'by WebGL': Slow2D,
  'on a 2D canvas': () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind.startsWith('webgl') ? null : getContext.call(this, kind, ...rest);
    };
  },
};
// The painter each way draws with, and where.
const Painters = {'as it chooses': ['2d', 'worker'], "on the page's own thread": ['2d', 'page'],
                  'by WebGL': ['webgl', 'worker'], 'on a 2D canvas': ['2d', 'worker']};

// Window sizes in CSS pixels and the device's pixels per CSS pixel, each list one visit: its
// first size as the page opens, each next one after a resize.
const Visits = [
  [{window: [1000, 750], scale: 1},  // 3.125 by 3.75 times: no whole multiple
   {window: [1366, 768], scale: 1},  // bars left and right
   {window: [1000, 900], scale: 1}],  // bars above and below
  [{window: [700, 520], scale: 2}],  // 1400x1040 device pixels
];

let scratch;

// The native picture of a moment at a size in device pixels (or 320x200 unscaled), in the
// gentle mode or not.
const references = new Map();
function reference(width, height, {at = Busy, gentle = false} = {}) {
  const size = width ? `${width}x${height}` : 'unscaled';
  const key = `${size}${gentle ? '-gentle' : ''}-${at}`;
  if (!references.has(key)) {
    const folder = path.join(scratch, key);
    execFileSync(Render, ['--data', Data, '--png', folder, '--at', String(at),
                          ...(width ? ['--scale', '4:3', '--size', size] : []),
                          ...(gentle ? ['--gentle'] : [])], {stdio: 'ignore'});
    const name = `t${at.toFixed(6).padStart(11, '0')}.png`;
    references.set(key, readRgbPng(fs.readFileSync(path.join(folder, name))));
  }
  return references.get(key);
}

function psnr(a, b) {
  let squares = 0;
  for (let i = 0; i < a.length; ++i) squares += (a[i] - b[i]) ** 2;
  return squares === 0 ? Infinity : 10 * Math.log10(255 * 255 * a.length / squares);
}

// The still of a `?at=` moment presented. The page is a still from its start, and its clock
// passes the moment as it catches up, before the picture of the moment is presented.
async function stillShown(page, at) {
  await page.until((t) => window.demoStatus?.().state === 'still' && window.demoStatus().time >= t &&
                          window.demoStatus().screen.presented > 0, at);
}

// The last frame presented drawn on the canvas at its size in device pixels (by the page or
// its worker).
async function drawn(page, width, height) {
  await page.until((size) => {
    const screen = window.demoStatus().screen;
    return screen.size === size && screen.shown === screen.presented;
  }, `${width}x${height}`);
}

// How close the page's screenshot comes to the native picture: screenshots are taken until
// one is within the bound, as a frame drawn in a worker reaches the screen a moment after
// the worker has drawn it (and a slow software GPU takes longer).
async function quality(page, native) {
  let best = -Infinity;
  for (const until = Date.now() + Patience; best < LeastPsnr && Date.now() < until;) {
    const shown = readRgbPng(await page.screenshot());
    assert.deepEqual([shown.width, shown.height], [native.width, native.height]);
    best = Math.max(best, psnr(shown.rgb, native.rgb));
  }
  return best;
}

// Why an engine is left out of a row: what it lacks.
const NoScale = 'classic WebDriver cannot set the device pixels a pixel';
const NoWebGL = "headless Firefox has no WebGL: the page draws on the 2D canvas, as in the rows 'on a 2D canvas'";
const NoWorkerWebGL = "WebKit has no WebGL in a worker: the page draws there on the 2D canvas, as in the rows 'on a 2D canvas'";
const except = ({drawing, scale}) => ({
  firefox: drawing === 'by WebGL' && NoWebGL,
  webkit: (scale !== 1 && NoScale) || (drawing === 'by WebGL' && NoWorkerWebGL),
});

// The rotozoomer where the gentle filter holds back a third of the picture's pixels.
const Softened = 42.5;

const sizeName = ({window: [width, height], scale}) =>
  `${width}x${height}` + (scale !== 1 ? ` at ${scale} device pixels a pixel` : '');

inEachEngine(Site, 'demo-screen-test-', (shared) => {
  scratch = shared.scratch;
  // The filter's picture is the same in every engine (the show's own code); the painters'
  // drawing of it is each engine's.
  for (const drawing of ['as it chooses', 'by WebGL']) {
    const name = `a still with fewer flashes (?gentle) ${drawing} is demo-render --gentle's picture`;
    test(name, {skip: except({drawing, scale: 1})[shared.engine] || false}, async (t) => {
      const [width, height] = [1000, 750];
      const visit = shared.site.visit({scripts: Drawings[drawing] ? [Drawings[drawing]] : []});
      const page = await shared.browser.newPage({width, height});
      await page.goto(`${visit.url}?at=${Softened}&gentle`);
      await stillShown(page, Softened);
      const {rgb} = await page.evaluate(() => window.demoFrame());
      const exact = reference(0, 0, {at: Softened, gentle: true}).rgb;
      assert.equal(rgb.findIndex((byte, i) => byte !== exact[i]), -1, 'the filtered picture, byte for byte');
      assert.notEqual(Buffer.compare(Buffer.from(exact), Buffer.from(reference(0, 0, {at: Softened}).rgb)), 0,
                      'softened there');
      await drawn(page, width, height);
      assert.deepEqual(await page.evaluate(() => window.demoStatus().screen.painter), Painters[drawing][0]);
      const shown = await quality(page, reference(width, height, {at: Softened, gentle: true}));
      t.diagnostic(shown === Infinity ? 'identical' : `${shown.toFixed(2)} dB`);
      assert.ok(shown >= LeastPsnr, `${shown.toFixed(2)} dB`);
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });
  }
  for (const drawing of Object.keys(Drawings)) {
    for (const sizes of Visits) {
      const [first] = sizes;
      const name = `a still ${drawing} at ${sizes.map(sizeName).join(', then ')} is the native picture`;
      test(name, {skip: except({drawing, scale: first.scale})[shared.engine] || false}, async (t) => {
        const visit = shared.site.visit({scripts: Drawings[drawing] ? [Drawings[drawing]] : []});
        const page = await shared.browser.newPage({width: first.window[0], height: first.window[1],
                                                   scale: first.scale});
        await page.goto(`${visit.url}?at=${Busy}`);
        await stillShown(page, Busy);
        for (const size of sizes) {
          await t.test(sizeName(size) + (size === first ? '' : ' after a resize'), async (t) => {
            const {window: [width, height], scale} = size;
            if (size !== first) await page.resize(width, height);
            await drawn(page, width * scale, height * scale);
            assert.deepEqual(await page.evaluate(() => [window.demoStatus().screen.painter,
                                                        window.demoStatus().screen.where]),
                             Painters[drawing]);
            const shown = await quality(page, reference(width * scale, height * scale));
            t.diagnostic(shown === Infinity ? 'identical' : `${shown.toFixed(2)} dB`);
            assert.ok(shown >= LeastPsnr, `${shown.toFixed(2)} dB`);
          });
        }
        assert.deepEqual(await page.errors(), []);
        await page.close();
      });
    }
  }
});
