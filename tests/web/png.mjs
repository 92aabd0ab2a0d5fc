// PNGs of 8-bit channels: the palette pictures demo-render writes at 320x200, and the RGB
// or RGBA pictures of its scaled stills and of the browser's screenshots.
import zlib from 'node:zlib';

const Kinds = {3: {name: 'palette', bytes: 1}, 2: {name: 'rgb', bytes: 3}, 6: {name: 'rgba', bytes: 4}};

function decode(bytes) {
  let width = 0, height = 0, kind = null, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      kind = Kinds[body[9]];
      if (body[8] !== 8 || !kind || body[12] !== 0) throw new Error('not 8-bit palette, RGB or RGBA');
    } else if (type === 'PLTE') {
      palette = Array.from(body);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  return {width, height, kind: kind.name, palette,
          samples: unfilterRows(zlib.inflateSync(Buffer.concat(data)), width * kind.bytes, height, kind.bytes)};
}

// Each row's filter undone; `step`: the bytes of a pixel, the distance to the one on the left.
function unfilterRows(raw, rowBytes, height, step) {
  const out = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    const row = raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1));
    for (let x = 0; x < rowBytes; ++x) {
      const at = y * rowBytes + x;
      const a = x >= step ? out[at - step] : 0;
      const b = y > 0 ? out[at - rowBytes] : 0;
      const c = x >= step && y > 0 ? out[at - rowBytes - step] : 0;
      out[at] = (row[x] + unfilter(filter, a, b, c)) & 255;
    }
  }
  return out;
}

function unfilter(filter, a, b, c) {
  switch (filter) {
    case 0: return 0;
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) >> 1;
    case 4: {
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default: throw new Error(`bad PNG filter ${filter}`);
  }
}

export function readPalettePng(bytes) {
  const {width, height, kind, palette, samples} = decode(bytes);
  if (kind !== 'palette') throw new Error('not 8-bit palette');
  return {width, height, indices: samples, palette};
}

// The pixels as RGB bytes, any alpha dropped, a palette looked up.
export function readRgbPng(bytes) {
  const {width, height, kind, palette, samples} = decode(bytes);
  if (kind === 'rgb') return {width, height, rgb: samples};
  if (kind === 'palette') {
    return {width, height, rgb: Uint8Array.from({length: 3 * width * height},
                                                (_, i) => palette[3 * samples[Math.floor(i / 3)] + i % 3])};
  }
  if (kind !== 'rgba') throw new Error('not 8-bit RGB or RGBA');
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0; i < width * height; ++i) rgb.set(samples.subarray(4 * i, 4 * i + 3), 3 * i);
  return {width, height, rgb};
}
