// The page's pictures checked by the show's own flash counter: each filtered picture the
// page is given, with the show's clock when it was given, recorded in the page; then shown
// as a 70 Hz display shows them (a picture stays up until the next) in a lossless video
// that demo-render --flash-report-of reads.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const PictureBytes = 320 * 200 * 3;
const Refresh = 70;

// Run in the page before its own scripts: while window.recording, every picture of the
// gentle mode handed to the screen goes to window.pictures as {time, rgb}.
export const RecordPictures = () => {
  let hooks;
  window.pictures = [];
  window.recording = false;
  Object.defineProperty(window, 'DemoPage', {
    get: () => hooks,
    set: (value) => {
      const present = value.presentRgb;
      value.presentRgb = (at) => {
        if (window.recording) {
          window.pictures.push({time: window.demoStatus().time,
                                rgb: window.Module.HEAPU8.slice(at, at + 320 * 200 * 3)});
        }
        present(at);
      };
      hooks = value;
    },
  });
};

// The pictures recorded in the page, one at a time (a driver carries a few hundred kB well).
async function recorded(page) {
  const count = await page.evaluate(() => window.pictures.length);
  const pictures = [];
  for (let i = 0; i < count; ++i) {
    const [time, base64] = await page.evaluate((n) => {
      const {time, rgb} = window.pictures[n];
      let text = '';
      for (let at = 0; at < rgb.length; at += 8192) text += String.fromCharCode(...rgb.subarray(at, at + 8192));
      return [time, btoa(text)];
    }, i);
    pictures.push({time, rgb: Buffer.from(base64, 'base64')});
  }
  return pictures;
}

// What the flash counter says of the pictures recorded (its total line), and how many
// there were.
export async function flashReport(page, {render, scratch}) {
  const pictures = await recorded(page);
  if (pictures.length === 0) return {pictures: 0, report: ''};
  const raw = path.join(scratch, 'shown.rgb'), video = path.join(scratch, 'shown.nut');
  const out = fs.openSync(raw, 'w');
  let shown = 0;
  for (let frame = Math.ceil(pictures[0].time * Refresh); frame <= pictures.at(-1).time * Refresh; ++frame) {
    while (shown + 1 < pictures.length && pictures[shown + 1].time <= frame / Refresh) ++shown;
    if (pictures[shown].rgb.length !== PictureBytes) throw new Error('a picture of another size');
    fs.writeSync(out, pictures[shown].rgb);
  }
  fs.closeSync(out);
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-s', '320x200',
                          '-r', String(Refresh), '-i', raw, '-c', 'copy', video]);
  const lines = execFileSync(render, ['--flash-report-of', video]).toString().split('\n');
  const report = lines.find((line) => line.startsWith('flash report:'));
  // A recording starts mid-show: the counter's first picture has no past, so a region caught
  // mid-swing makes one transition more than the filter, which saw the swing begin, counted.
  // Only a run within the recording's first second can be that one; late: the others.
  const late = lines.filter((line) => / s to .* s: /.test(line) &&
                                      !/^- 0\.00 s to 0\.\d\d s:/.test(line));
  return {pictures: pictures.length, report, late};
}
