// CPU time, for the page's figures: of this program's browser, thread by thread, put in
// groups by what the threads do; and of the native show with its X server.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {startXvfb} from './xvfb.mjs';

const processes = () => fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number);

// The fields of /proc/PID[/task/TID]/stat after the name, and the name.
function stat(file) {
  const text = fs.readFileSync(file, 'latin1');
  return {name: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')),
          fields: text.slice(text.lastIndexOf(') ') + 2).split(' ')};
}
const seconds = (fields) => (Number(fields[11]) + Number(fields[12])) / 100;

// Every process below this one: only this program's browser, not another on the machine.
function descendants() {
  const parent = new Map();
  for (const pid of processes()) {
    try {
      parent.set(pid, Number(stat(`/proc/${pid}/stat`).fields[1]));
    } catch { /* a process that has gone */ }
  }
  const below = (pid) => {
    for (let p = parent.get(pid); p > 1; p = parent.get(p)) if (p === process.pid) return true;
    return false;
  };
  return [...parent.keys()].filter(below);
}

// Which part of the browser a thread works for: kind is the process's --type.
const Groups = [
  ['page', (kind, main) => kind === 'renderer' && main],
  ['compositing', (kind, main, name) => kind === 'gpu-process' || /^Compositor|^VizComp/.test(name)],
  ['sound', (kind, main, name) => /audio/i.test(kind) || /^Audio/.test(name)],
  ['drawing', (kind, main, name) => kind === 'renderer' && /^DedicatedWorker/.test(name)],
  ['page workers', (kind) => kind === 'renderer'],
  ['browser', (kind) => kind === 'browser'],
  ['other', () => true],
];
export const GroupNames = {
  page: "the page's thread (the show in WebAssembly, the scripts, the canvas, timers, frames)",
  compositing: 'compositing (the renderer\'s compositor and the GPU process)',
  sound: 'sound (the renderer\'s audio thread and the audio service)',
  drawing: "the page's drawing worker (the scaling, the canvas)",
  'page workers': "the page's other threads (decoding, messages)",
  browser: 'the browser process',
  other: 'other processes',
};

// CPU seconds of each of the browser's threads so far, with its group: Chromium's by what its
// threads do, another engine's by process (named as the engine names them: its page's, its X
// server...).
export function browserCpu() {
  const threads = new Map();
  for (const pid of descendants()) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      const chromium = /chrom/i.test(command.split('\0')[0]);
      const kind = `${(command.match(/--type=([a-z-]+)/) ?? [0, 'browser'])[1]}` +
                   `${(command.match(/--utility-sub-type=([\w.]+)/) ?? [0, ''])[1]}`;
      const processName = stat(`/proc/${pid}/stat`).name;
      for (const tid of fs.readdirSync(`/proc/${pid}/task`).map(Number)) {
        const {name, fields} = stat(`/proc/${pid}/task/${tid}/stat`);
        const group = chromium ? Groups.find(([, belongs]) => belongs(kind, tid === pid, name))[0]
                               : processName;
        threads.set(`${pid}/${tid}`, {group, seconds: seconds(fields)});
      }
    } catch { /* a process or thread that has gone */ }
  }
  return threads;
}

export const sum = (groups) => Object.values(groups).reduce((a, b) => a + b, 0);
// The CPU seconds by group from one look to a later one, of the threads alive at the later
// (one that ended between them is gone with its time).
export function since(after, before) {
  const groups = {};
  for (const [thread, {group, seconds}] of after) {
    groups[group] = (groups[group] ?? 0) + seconds - (before.get(thread)?.seconds ?? 0);
  }
  return groups;
}

const processCpu = (pid) => seconds(stat(`/proc/${pid}/stat`).fields);
const waitExit = (child) => new Promise((resolve) => {
  if (child.exitCode !== null || child.signalCode !== null) resolve();
  else child.on('exit', resolve);
});

// CPU seconds of the native show `program` (its window filling a width x height screen,
// SDL's dummy sound) and of its X server over its first `span` seconds.
export async function nativeCpu(program, width, height, span) {
  const {server, display} = await startXvfb(width, height);
  const before = processCpu(server.pid);
  const show = spawn(path.resolve(program), [], {cwd: path.dirname(program), stdio: 'ignore',
                                   env: {...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy'}});
  await new Promise((resolve) => setTimeout(resolve, span * 1000));
  const figures = {show: processCpu(show.pid), server: processCpu(server.pid) - before};
  show.kill();
  await waitExit(show);
  server.kill();
  await waitExit(server);
  return figures;
}
