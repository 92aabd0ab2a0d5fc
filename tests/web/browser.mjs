// The three browser engines Debian ships, behind one small page API for every page test and
// figure: Chromium (headless, through puppeteer over its DevTools protocol), Firefox ESR
// (headless, through puppeteer over WebDriver BiDi) and WebKitGTK (its MiniBrowser under Xvfb,
// through classic WebDriver: webdriver.mjs). DEMO_ENGINES picks some (comma-separated);
// CHROMIUM, FIREFOX and MINIBROWSER name other binaries.
import {before, after, describe} from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {launchWebKit} from './webdriver.mjs';
import {serve} from './serve.mjs';
import {Patience, withQueries} from './page.mjs';

export {Patience};

export const Engines = (process.env.DEMO_ENGINES ?? 'chromium,firefox,webkit').split(',');

// Firefox with no sound device: its mock device stands in unless a test asks for none. Its
// system's wish for reduced motion is a preference (BiDi emulates no media features).
const FirefoxPrefs = (sound, reducedMotion) => ({
  'media.autoplay.default': 0,
  'media.autoplay.block-webaudio': false,
  'media.cubeb.force_mock_context': sound,
  ...(reducedMotion ? {'ui.prefersReducedMotion': 1} : {}),
});

// A browser of the engine: {engine, newPage(options), close()}. sound: false leaves Firefox
// without a device (the other engines play on a fake or silent output anyway);
// reducedMotion: the system asks for reduced motion (prefers-reduced-motion: reduce).
export async function launch(engine, {sound = true, reducedMotion = false} = {}) {
  if (engine === 'webkit') return launchWebKit({reducedMotion});
  const browser = engine === 'chromium'
      ? await puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--autoplay-policy=no-user-gesture-required',
               ...(reducedMotion ? ['--force-prefers-reduced-motion'] : [])],
      })
      : await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
        headless: true,
        extraPrefsFirefox: FirefoxPrefs(sound, reducedMotion),
      });
  return {
    engine,
    newPage: async (options) => puppeteerPage(engine, browser, options),
    close: () => browser.close(),
  };
}

// A page in a context of its own. width, height: the viewport in CSS pixels; scale: device
// pixels a pixel; phone: a touch screen that says it is a phone (Chromium only).
async function puppeteerPage(engine, browser, {width = 800, height = 600, scale = 1, phone = false} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const viewport = (w, h) => page.setViewport({width: w, height: h, deviceScaleFactor: scale,
                                               ...(phone ? {isMobile: true, hasTouch: true} : {})});
  await viewport(width, height);
  // WebDriver's two Enters over BiDi: Return is the main one, Enter the keypad's (puppeteer
  // sends the keypad's for either).
  const BidiKeys = {Enter: '\uE006', NumpadEnter: '\uE007'};
  const main = (key) => (engine === 'firefox' ? BidiKeys[key] ?? key : key);
  return withQueries({
    engine,
    goto: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    keyDown: (key) => page.keyboard.down(main(key)),
    keyUp: (key) => page.keyboard.up(main(key)),
    press: (key) => page.keyboard.press(main(key)),
    move: (x, y) => page.mouse.move(x, y),
    click: (x, y) => page.mouse.click(x, y),
    tap: (x, y) => page.touchscreen.tap(x, y),
    screenshot: async () => Buffer.from(await page.screenshot()),
    resize: viewport,
    puppeteer: page,
    close: () => context.close(),
  });
}

// For a test file, per engine: a scratch folder (named from prefix), prepare(scratch) once,
// the site served and the engine's browser, all gone after the engine's tests. body(shared)
// declares the tests; shared holds {browser, site, scratch} once they are up.
export function inEachEngine(siteFolder, prefix, body, prepare = () => {}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  let prepared = false;
  after(() => fs.rmSync(scratch, {recursive: true, force: true}));
  for (const engine of Engines) {
    describe(engine, () => {
      const shared = {engine, scratch};
      before(async () => {
        if (!prepared) prepare(scratch);
        prepared = true;
        shared.site = await serve(siteFolder);
        shared.browser = await launch(engine);
      });
      after(async () => {
        await shared.browser?.close();
        shared.site?.close();
      });
      body(shared);
    });
  }
}
