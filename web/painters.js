// The show's picture on a canvas, drawn as the native window draws it: the 320x200 indices
// looked up in the DAC (or, in the gentle mode, the filter's red, green and blue bytes), in
// the largest 4:3 box centred on black bars, every output pixel
// its one source pixel but those a source edge passes through, which mix the two
// neighbours by how much of each they cover (in 1/256ths, each step rounded down as the
// native scaler rounds). The GPU does the lookup and the scaling; a 2D canvas stands in
// where WebGL is missing. Page and worker both draw with this module, so it touches
// nothing but the canvas it is given.

export const Width = 320, Height = 200;

// The largest 4:3 box centred in a width x height area.
function letterbox(width, height) {
  let w = width, h = Math.floor(width * 3 / 4);
  if (h > height) {
    h = height;
    w = Math.floor(height * 4 / 3);
  }
  return {x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h};
}

// For each of `length` output pixels: the source pixel it starts on and the share of it,
// out of 256, the rest going to the next one. Output pixel i covers source
// [i * n / length, (i + 1) * n / length).
function taps(sourceLength, length) {
  const first = new Uint16Array(length), weight = new Uint16Array(length);
  for (let i = 0; i < length; ++i) {
    const begin = Math.floor(256 * i * sourceLength / length);
    const end = Math.floor(256 * (i + 1) * sourceLength / length);
    const start = Math.min(Math.floor(begin / 256), sourceLength - 1);
    const edge = (start + 1) * 256;
    if (length < sourceLength || end <= edge || start + 1 >= sourceLength) {
      first[i] = Math.min(Math.floor((begin + end) / 512), sourceLength - 1);
      weight[i] = 256;
    } else {
      // A share of none is the next pixel alone.
      const share = Math.floor((edge - begin) * 256 / (end - begin));
      first[i] = share === 0 ? start + 1 : start;
      weight[i] = share === 0 ? 256 : share;
    }
  }
  return {first, weight};
}

// DAC level v shown as v * 255 / 63, rounded.
const levelToByte = (level) => Math.floor(((level & 63) * 255 + 31) / 63);

const VertexShader = `
attribute vec2 corner;
void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;

// Every value read back to the integer it was stored as; every division nudged off the
// integer below, so that a reciprocal's error never rounds down a whole quotient.
const FragmentShader = `
precision highp float;
uniform sampler2D indices, dac, columns, rows, picture;
uniform bool filtered;  // the picture's colours, not the indices
uniform vec4 box;  // left, top (from the canvas's top), width, height
uniform float canvasHeight;
float byte(float stored) { return floor(stored * 255.0 + 0.5); }
vec3 colour(float x, float y) {
  vec2 at = vec2((x + 0.5) / 320.0, (y + 0.5) / 200.0);
  if (filtered) return floor(texture2D(picture, at).rgb * 255.0 + 0.5);
  float index = byte(texture2D(indices, at).r);
  vec3 level = mod(floor(texture2D(dac, vec2((index + 0.5) / 256.0, 0.5)).rgb * 255.0 + 0.5), 64.0);
  return floor((level * 255.0 + 31.5) / 63.0);
}
vec2 tap(sampler2D taps, float at, float lines) {
  float i = floor(at);
  vec4 t = texture2D(taps, vec2((mod(i, 256.0) + 0.5) / 256.0, (floor(i / 256.0) + 0.5) / lines));
  return vec2(byte(t.r) + 256.0 * byte(t.g), 256.0 - byte(t.b));
}
vec3 mix256(vec3 a, vec3 b, float w) { return floor((a * w + b * (256.0 - w) + 0.5) / 256.0); }
vec3 across(vec2 column, float y) {
  return mix256(colour(column.x, y), colour(column.x + 1.0, y), column.y);
}
void main() {
  vec2 column = tap(columns, gl_FragCoord.x - box.x, ceil(box.z / 256.0));
  vec2 row = tap(rows, canvasHeight - gl_FragCoord.y - box.y, ceil(box.w / 256.0));
  vec3 shown = mix256(across(column, row.x), across(column, row.x + 1.0), row.y);
  gl_FragColor = vec4(shown / 255.0, 1.0);
}`;

function compile(gl, type, text) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, text);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
  return shader;
}

// A texture of bytes read back exactly: no filtering, no wrapping.
function byteTexture(gl, unit) {
  const texture = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0 + unit);
  gl.bindTexture(gl.TEXTURE_2D, texture);
  for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                               [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
    gl.texParameteri(gl.TEXTURE_2D, name, value);
  }
  return texture;
}

// The taps as a texture 256 wide, a line after another: the first pixel's low and high
// byte, and 256 less its share.
const TapsAcross = 256;
function tapBytes({first, weight}) {
  const bytes = new Uint8Array(4 * TapsAcross * Math.ceil(first.length / TapsAcross));
  for (let i = 0; i < first.length; ++i) {
    bytes.set([first[i] & 255, first[i] >> 8, 256 - weight[i], 0], 4 * i);
  }
  return bytes;
}

// The WebGL painter; it throws where WebGL is missing or cannot run the shader.
function glPainter(canvas) {
  const gl = canvas.getContext('webgl', {alpha: false, antialias: false, depth: false,
                                         stencil: false, preserveDrawingBuffer: false});
  if (gl === null) throw new Error('no WebGL');
  let program, uniforms, sizedFor = null;
  const setUp = () => {
    program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VertexShader));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FragmentShader));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    ['indices', 'dac', 'columns', 'rows', 'picture'].forEach((name, unit) => {
      byteTexture(gl, unit);
      gl.uniform1i(gl.getUniformLocation(program, name), unit);
    });
    gl.activeTexture(gl.TEXTURE0);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, Width, Height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, null);
    gl.activeTexture(gl.TEXTURE1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, null);
    gl.activeTexture(gl.TEXTURE4);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, Width, Height, 0, gl.RGB, gl.UNSIGNED_BYTE, null);
    uniforms = {box: gl.getUniformLocation(program, 'box'),
                canvasHeight: gl.getUniformLocation(program, 'canvasHeight'),
                filtered: gl.getUniformLocation(program, 'filtered')};
    sizedFor = null;
  };
  setUp();
  const sizeFor = (box) => {
    if (sizedFor?.width === box.width && sizedFor?.height === box.height) return;
    [[2, Width, box.width], [3, Height, box.height]].forEach(([unit, source, length]) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, TapsAcross, Math.ceil(length / TapsAcross), 0,
                    gl.RGBA, gl.UNSIGNED_BYTE, tapBytes(taps(source, length)));
    });
    sizedFor = box;
  };
  canvas.addEventListener('webglcontextlost', (event) => event.preventDefault());
  canvas.addEventListener('webglcontextrestored', setUp);
  return {
    draw(frame, width, height) {
      if (gl.isContextLost()) return;
      gl.viewport(0, 0, width, height);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      const box = letterbox(width, height);
      if (frame === null || box.width <= 0 || box.height <= 0) return;
      sizeFor(box);
      if (frame.rgb) {
        gl.activeTexture(gl.TEXTURE4);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, Width, Height, gl.RGB, gl.UNSIGNED_BYTE, frame.rgb);
      } else {
        gl.activeTexture(gl.TEXTURE0);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, Width, Height, gl.LUMINANCE, gl.UNSIGNED_BYTE, frame.indices);
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB, gl.UNSIGNED_BYTE, frame.dac);
      }
      gl.uniform1i(uniforms.filtered, frame.rgb ? 1 : 0);
      gl.uniform4f(uniforms.box, box.x, box.y, box.width, box.height);
      gl.uniform1f(uniforms.canvasHeight, height);
      gl.viewport(box.x, height - box.y - box.height, box.width, box.height);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    },
    finish: () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)),
    release: () => gl.getExtension('WEBGL_lose_context')?.loseContext(),
  };
}

// Per 8-bit channel of two pixels: a * w / 256 + b * (256 - w) / 256, rounded down.
function mixPixels(a, b, w) {
  const v = 256 - w;
  const rb = ((a & 0x00FF00FF) * w + (b & 0x00FF00FF) * v) >>> 8;
  const ag = ((a >>> 8) & 0x00FF00FF) * w + ((b >>> 8) & 0x00FF00FF) * v;
  return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

// For the 2D canvas: the columns of a box's width, each source pixel's run of columns that
// take it alone, and the columns an edge passes through.
function columnPlan(width) {
  const columns = taps(Width, width);
  const begin = new Int32Array(Width), end = new Int32Array(Width), mixed = [];
  for (let x = 0; x < width; ++x) {
    const first = columns.first[x];
    if (columns.weight[x] !== 256) {
      mixed.push(x);
    } else if (begin[first] === end[first]) {
      [begin[first], end[first]] = [x, x + 1];
    } else {
      end[first] = x + 1;
    }
  }
  return {columns, begin, end, mixed: Int32Array.from(mixed)};
}

// The 2D canvas: the lookup and the scaling in JavaScript, the box's pixels put at once.
// Each source row is scaled across once; a row of the box that repeats the one above it
// is copied.
function canvasPainter(canvas) {
  const context = canvas.getContext('2d', {alpha: false});
  if (context === null) throw new Error('no 2D canvas');
  const colours = new Uint32Array(256), lineColours = new Uint32Array(Width);
  const pixelColours = new Uint32Array(Width * Height);  // a picture in colours
  let image = null, pixels, plan, rows;
  // The two source rows last scaled across: a mixed row of the box needs both.
  let scaledRows = [];
  const scaled = (frame, y) => {
    const found = scaledRows.find((row) => row.source === y);
    if (found) return found.pixels;
    // Rows are asked for going down: the one further up is done with.
    const row = scaledRows[0].source < scaledRows[1].source ? scaledRows[0] : scaledRows[1];
    row.source = y;
    const out = row.pixels, line = frame.indices, at = y * Width, filtered = Boolean(frame.rgb);
    const {columns, begin, end, mixed} = plan;
    for (let s = 0; s < Width; ++s) {
      const colour = filtered ? pixelColours[at + s] : colours[line[at + s]];
      lineColours[s] = colour;
      for (let x = begin[s]; x < end[s]; ++x) out[x] = colour;
    }
    for (let i = 0; i < mixed.length; ++i) {
      const x = mixed[i], first = columns.first[x];
      out[x] = mixPixels(lineColours[first], lineColours[first + 1], columns.weight[x]);
    }
    return out;
  };
  const fit = (box) => {
    if (image?.width === box.width && image?.height === box.height) return;
    image = context.createImageData(box.width, box.height);
    pixels = new Uint32Array(image.data.buffer);
    plan = columnPlan(box.width);
    rows = taps(Height, box.height);
    scaledRows = [0, 1].map(() => ({source: -1, pixels: new Uint32Array(box.width)}));
  };
  return {
    // A canvas of a new size starts black, and only the box is ever drawn on.
    draw(frame, width, height) {
      const box = letterbox(width, height);
      if (box.width <= 0 || box.height <= 0) return;
      if (frame === null) {
        context.fillStyle = '#000';
        context.fillRect(box.x, box.y, box.width, box.height);
        return;
      }
      fit(box);
      if (frame.rgb) {
        const rgb = frame.rgb;
        for (let i = 0; i < Width * Height; ++i) {
          pixelColours[i] = 0xFF000000 | rgb[3 * i + 2] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i];
        }
      } else {
        for (let i = 0; i < 256; ++i) {
          const level = (c) => levelToByte(frame.dac[3 * i + c]);
          colours[i] = 0xFF000000 | level(2) << 16 | level(1) << 8 | level(0);
        }
      }
      for (const row of scaledRows) row.source = -1;  // rows of another frame
      const w = box.width;
      for (let y = 0; y < box.height; ++y) {
        const first = rows.first[y], weight = rows.weight[y];
        if (weight === 256 && y > 0 && rows.weight[y - 1] === 256 && rows.first[y - 1] === first) {
          pixels.copyWithin(y * w, (y - 1) * w, y * w);
        } else if (weight === 256) {
          pixels.set(scaled(frame, first), y * w);
        } else {
          const upper = scaled(frame, first), lower = scaled(frame, first + 1);
          for (let x = 0, at = y * w; x < w; ++x) {
            const a = upper[x], b = lower[x];
            pixels[at + x] = a === b ? a : mixPixels(a, b, weight);
          }
        }
      }
      context.putImageData(image, box.x, box.y);
    },
    finish: () => context.getImageData(0, 0, 1, 1),
    release: () => {},
  };
}

// The painter of a kind ('webgl' or '2d') on a canvas, on the page or in a worker. It
// throws where the canvas cannot be drawn on so.
export function painterFor(canvas, kind) {
  return {kind, ...(kind === 'webgl' ? glPainter(canvas) : canvasPainter(canvas))};
}

// A frame to try a painter on: every index, every level, and an edge at every pixel.
export function trialFrame() {
  const indices = new Uint8Array(Width * Height), dac = new Uint8Array(768);
  indices.forEach((_, i) => { indices[i] = (i ^ (i / Width)) & 255; });
  dac.forEach((_, i) => { dac[i] = i & 63; });
  return {indices, dac};
}

// What draws on a canvas: the painter and the frame it shows. The picture is drawn at the
// next animation frame after a new frame (or none), and at once on a change of size, which
// blanks the canvas, so that no blank frame is shown. Without animation frames (a worker
// in some browsers) it is drawn at once. After each drawing, drawn({painter, size, shown,
// drawings}) tells what is on the canvas: shown is the number the frame was given. It
// throws where the painter cannot be had; failed(message) tells of a drawing that threw.
export function createDrawing(canvas, kind, drawn, failed) {
  const painter = painterFor(canvas, kind);
  const nextFrame = globalThis.requestAnimationFrame?.bind(globalThis) ?? ((paint) => paint());
  let frame = null;  // {indices, dac}
  let number = 0;
  let asked = false;
  let drawings = 0;
  let broken = false;
  const paint = () => {
    if (broken) return;
    try {
      painter.draw(frame, canvas.width, canvas.height);
    } catch (error) {
      broken = true;
      failed(`the ${kind} painter failed: ${error.message}`);
      return;
    }
    drawn({painter: painter.kind, size: `${canvas.width}x${canvas.height}`, shown: number,
           drawings: ++drawings});
  };
  return {
    show(shown, itsNumber) {
      frame = shown;
      number = itsNumber;
      if (asked) return;
      asked = true;
      nextFrame(() => {
        asked = false;
        paint();
      });
    },
    resize(width, height) {
      if (canvas.width === width && canvas.height === height) return;
      canvas.width = width;
      canvas.height = height;
      paint();
    },
  };
}

// A frame (or none) as the one buffer a worker is sent: the indices, then the DAC levels;
// or a picture's colours alone. It is a copy: the show's memory changes under it meanwhile.
const PictureBytes = 3 * Width * Height;
export function packed(frame) {
  if (frame === null) return null;
  if (frame.rgb) return frame.rgb.slice();
  const bytes = new Uint8Array(Width * Height + frame.dac.length);
  bytes.set(frame.indices);
  bytes.set(frame.dac, Width * Height);
  return bytes;
}
export function unpacked(bytes) {
  if (bytes?.length === PictureBytes) return {rgb: bytes};
  return bytes && {indices: bytes.subarray(0, Width * Height), dac: bytes.subarray(Width * Height)};
}
