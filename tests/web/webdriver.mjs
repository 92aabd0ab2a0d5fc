// WebKitGTK through classic WebDriver: WebKitWebDriver starts a MiniBrowser for each session,
// on an Xvfb display of its own (the engine has no headless mode). Each page is a session, so
// each starts from a fresh browser as a context does in the other engines; the driver holds
// one at a time, and a new one replaces a page a failed test left open.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {Patience, withQueries} from './page.mjs';
import {startXvfb} from './xvfb.mjs';

// The newest WebKitGTK's MiniBrowser (its folder is named by the API version).
const Libraries = '/usr/lib/x86_64-linux-gnu';
const MiniBrowser = () => process.env.MINIBROWSER ?? path.join(
    Libraries, fs.readdirSync(Libraries).filter((name) => /^webkit2gtk-4\./.test(name)).sort().at(-1),
    'MiniBrowser');

// WebDriver's codes for the keys that are no character.
const Keys = {Enter: '\uE007', Escape: '\uE00C', Shift: '\uE008'};

const freePort = () => new Promise((resolve) => {
  const server = net.createServer().listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  });
});

async function waitForDriver(url) {
  for (const end = Date.now() + 30000; Date.now() < end;) {
    try {
      if ((await fetch(`${url}/status`)).ok) return;
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// The last lines the driver, its MiniBrowser and their page processes wrote, kept to tell
// why a page died.
function lastWords(stream) {
  let text = '';
  stream.setEncoding('utf8');
  stream.on('data', (more) => { text = (text + more).slice(-4000); });
  return () => text.trim();
}

// GTK's settings of a desktop without animations, which WebKitGTK takes for a system that
// asks for reduced motion.
function stillDesktop() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-webkit-settings-'));
  for (const gtk of ['gtk-3.0', 'gtk-4.0']) {
    fs.mkdirSync(path.join(folder, gtk));
    fs.writeFileSync(path.join(folder, gtk, 'settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
  }
  return folder;
}

// reducedMotion: the system asks for reduced motion.
export async function launchWebKit({reducedMotion = false} = {}) {
  const {server: xvfb, display} = await startXvfb(1920, 1200);
  const port = await freePort();
  const settings = reducedMotion ? stillDesktop() : null;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--replace-on-new-session'],
                       {stdio: ['ignore', 'ignore', 'pipe'],
                        env: {...process.env, DISPLAY: display, ...(settings ? {XDG_CONFIG_HOME: settings} : {})}});
  const log = lastWords(driver.stderr);
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url);
  return {
    engine: 'webkit',
    newPage: (options) => webkitPage(url, options, log),
    close: async () => {
      driver.kill();
      xvfb.kill();
      if (settings) fs.rmSync(settings, {recursive: true, force: true});
    },
  };
}

// WebKitWebDriver's words when the page's process ends under a command (a crash, or a kill):
// the script's reply comes back empty ("Could not parse script result"), and every later
// command finds the session gone.
const PageDied = /Could not parse script result|session deleted because of page crash/;

async function call(url, method, body, log = () => '') {
  const response = await fetch(url, {method, headers: {'Content-Type': 'application/json'},
                                     body: body === undefined ? undefined : JSON.stringify(body)});
  const {value} = await response.json();
  if (response.ok) return value;
  const said = `WebDriver ${method} ${url}: ${value.error}: ${value.message}`;
  if (!PageDied.test(value.message)) throw new Error(said);
  throw new Error(`${said}\nWebKit's page process ended under the command; the last it wrote:\n${log()}`);
}

async function webkitPage(driver, {width = 800, height = 600, scale = 1, phone = false} = {}, log) {
  if (scale !== 1 || phone) throw new Error('classic WebDriver cannot set a device scale or a phone');
  const {sessionId} = await call(`${driver}/session`, 'POST', {capabilities: {alwaysMatch: {
    'webkitgtk:browserOptions': {binary: MiniBrowser(), args: ['--automation', '--autoplay-policy=allow']},
  }}});
  const session = `${driver}/session/${sessionId}`;
  const send = (command, method, body) =>
      call(`${session}/${command}`, method, method === 'GET' ? undefined : body ?? {}, log);
  await send('timeouts', 'POST', {script: 600000, pageLoad: 120000});
  const evaluate = (fn, arg) => send('execute/async', 'POST', {
    script: `const done = arguments[1]; Promise.resolve((${fn})(arguments[0])).then(
               (value) => done({value: value === undefined ? null : value}),
               (error) => done({error: String(error)}));`,
    args: [arg === undefined ? null : arg],
  }).then(({value, error}) => {
    if (error) throw new Error(error);
    return value;
  });
  const actions = (list) => send('actions', 'POST', {actions: list});
  const keys = (...steps) => actions([{type: 'key', id: 'keyboard', actions: steps.map(
      ([type, key]) => ({type, value: Keys[key] ?? key}))}]);
  const pointer = (...steps) => actions([{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
                                          actions: steps}]);
  const moveTo = (x, y) => ({type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'});
  // The window's outer size is what WebDriver sets: it is corrected until the inside fits.
  // WebDriver answers before the window has taken the new size (at once on an idle machine,
  // seconds later on a busy one): each correction waits for the page to see a change.
  const innerSize = () => evaluate(() => [innerWidth, innerHeight]);
  async function resize(w, h) {
    const seen = [];
    for (let tries = 0; tries < 5; ++tries) {
      const [innerW, innerH] = await innerSize();
      if (innerW === w && innerH === h) return;
      seen.push(`${innerW}x${innerH}`);
      const rect = await send('window/rect', 'GET');
      await send('window/rect', 'POST', {x: 0, y: 0, width: rect.width + w - innerW,
                                         height: rect.height + h - innerH});
      for (const end = Date.now() + Patience;;) {
        const [nowW, nowH] = await innerSize();
        if (nowW !== innerW || nowH !== innerH) break;
        if (Date.now() > end) throw new Error(`the window stays ${innerW}x${innerH}, not ${w}x${h}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }
    throw new Error(`the window does not take ${w}x${h} (inside it was ${seen.join(', then ')})`);
  }
  await resize(width, height);
  return withQueries({
    engine: 'webkit',
    goto: async (url) => {
      await send('url', 'POST', {url});
      await resize(width, height);
    },
    evaluate,
    keyDown: (key) => keys(['keyDown', key]),
    keyUp: (key) => keys(['keyUp', key]),
    press: (key) => keys(['keyDown', key], ['keyUp', key]),
    move: (x, y) => pointer(moveTo(x, y)),
    click: (x, y) => pointer(moveTo(x, y), {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}),
    tap: () => { throw new Error('no touch screen in classic WebDriver'); },
    screenshot: async () => Buffer.from(await send('screenshot', 'GET'), 'base64'),
    resize: async (w, h) => {
      width = w;
      height = h;
      await resize(w, h);
    },
    close: () => call(session, 'DELETE'),
  });
}
