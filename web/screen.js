// The show's picture on the page's canvas: the painter that draws a frame the fastest here,
// the canvas kept at its box's size in device pixels, and each frame handed to the drawing.
// Where the browser can, the drawing is done by a worker (screen_worker.js) on the canvas
// handed over to it, so that a frame goes to the screen without passing through the page's
// own thread and compositor. A drawing that fails gives way to the next: WebGL to the 2D
// canvas, the worker to the page's own thread, each on a fresh canvas.
import {Width, Height, createDrawing, packed, painterFor, trialFrame, unpacked} from './painters.js';

// What a painter of a kind costs here, in milliseconds a frame (Infinity where it cannot
// draw): a frame drawn to its end (a pixel read back) on a canvas of the window's size, the
// middle of three tries after one that sets it up; a try that costs more than `beaten` ends
// the trial. Drawn by a CPU (a browser without a GPU or with the GPU turned off, or one that
// only says it has one), WebGL costs several times what the 2D canvas does. Why a painter
// cannot draw goes to problems.
function drawingCost(kind, problems, beaten = Infinity) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(Width, Math.round(innerWidth * devicePixelRatio));
  canvas.height = Math.max(Height, Math.round(innerHeight * devicePixelRatio));
  let painter = null;
  try {
    painter = painterFor(canvas, kind);
    const frame = trialFrame();
    const times = [];
    for (let i = 0; i < 4 && !(times.at(-1) > beaten); ++i) {
      const start = performance.now();
      painter.draw(frame, canvas.width, canvas.height);
      painter.finish();
      if (i > 0) times.push(performance.now() - start);
    }
    return times.length < 3 ? times.at(-1) : times.sort((a, b) => a - b)[1];
  } catch (error) {
    problems.push(`${kind}: ${error.message}`);
    return Infinity;
  } finally {
    painter?.release();
  }
}

// Whether this browser runs workers as modules: one that does reads the worker's type.
function moduleWorkers() {
  let read = false;
  try {
    new Worker('data:,', {get type() { read = true; return 'module'; }}).terminate();
  } catch { /* a browser that refuses the address has still read the type */ }
  return read;
}

// The drawing in a worker, on the canvas handed over to it. It throws where it cannot be;
// failed(message) tells of the worker's errors, its failing to load among them.
function workerDrawing(canvas, kind, drawn, failed) {
  if (typeof canvas.transferControlToOffscreen !== 'function' || !moduleWorkers()) {
    throw new Error('no drawing in a worker here');
  }
  const worker = new Worker(new URL('./screen_worker.js', import.meta.url), {type: 'module'});
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({kind, canvas: offscreen}, [offscreen]);
  let working = true;
  const fail = (message) => {
    if (!working) return;
    working = false;
    worker.terminate();
    failed(message);
  };
  worker.addEventListener('message', ({data}) => (data.error ? fail(data.error) : drawn(data)));
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    fail(`the drawing worker: ${event.message || 'it could not be loaded'}`);
  });
  worker.addEventListener('messageerror', () => fail('the drawing worker: a message it could not read'));
  return {
    show(bytes, number) {
      if (!working) return;
      const copy = bytes && bytes.slice();
      worker.postMessage({frame: copy, number}, copy ? [copy.buffer] : []);
    },
    resize: (width, height) => working && worker.postMessage({size: [width, height]}),
  };
}

// The drawing on the page's own thread.
function pageDrawing(canvas, kind, drawn, failed) {
  const drawing = createDrawing(canvas, kind, drawn, failed);
  return {
    show: (bytes, number) => drawing.show(unpacked(bytes), number),
    resize: drawing.resize,
  };
}

// The canvas's backing store follows its box on the page in device pixels. drawn() tells
// what was last drawn (the painter, the size, the number of the frame shown, the drawings
// so far), how many frames (or none) were presented, where they are drawn, what each
// painter cost when tried, and the drawings that failed on the way. cannotDraw(reason) is
// told once if no way of drawing is left.
export function createScreen(canvas, cannotDraw) {
  const problems = [];
  const costs = {'2d': drawingCost('2d', problems)};
  costs.webgl = drawingCost('webgl', problems, costs['2d']);
  const fastest = costs.webgl < costs['2d'] ? 'webgl' : '2d';
  const ways = [['worker', fastest], ['worker', '2d'], ['page', fastest], ['page', '2d']]
      .filter(([where, kind], i, all) => costs[kind] < Infinity &&
                                         all.findIndex((w) => w[0] === where && w[1] === kind) === i);
  let presented = 0;
  let last = {painter: '', size: '', shown: 0, drawings: 0};
  let frame = null, number = 0;  // the frame last presented, packed, and its number
  let size = null;
  let drawing = null, where = '';
  const note = (shown) => { last = shown; };

  // The next way of drawing, on a fresh canvas where the last one has been used.
  const nextWay = (problem) => {
    if (problem) problems.push(problem);
    drawing = null;
    while (drawing === null && ways.length > 0) {
      const [place, kind] = ways.shift();
      if (where !== '') {
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        sizes.unobserve(canvas);
        canvas = fresh;
        observe();
      }
      where = place;
      try {
        drawing = (place === 'worker' ? workerDrawing : pageDrawing)(canvas, kind, note, nextWay);
      } catch (error) {
        problems.push(`${kind} on the ${place}: ${error.message}`);
      }
    }
    if (drawing === null) {
      cannotDraw(problems.join('; '));
      return;
    }
    if (size) drawing.resize(...size);
    drawing.show(frame, number);
  };

  const resize = (width, height) => {
    size = [Math.max(1, Math.round(width)), Math.max(1, Math.round(height))];
    drawing?.resize(...size);
  };
  // The device's own count of the box's pixels, unless it disagrees with devicePixelRatio
  // by more than rounding: Chromium's device emulation counts them in CSS pixels.
  const sizes = new ResizeObserver(([entry]) => {
    const css = entry.contentBoxSize[0];
    const width = css.inlineSize * devicePixelRatio, height = css.blockSize * devicePixelRatio;
    const device = entry.devicePixelContentBoxSize?.[0];
    if (device && Math.abs(device.inlineSize - width) <= 1 && Math.abs(device.blockSize - height) <= 1) {
      resize(device.inlineSize, device.blockSize);
    } else {
      resize(width, height);
    }
  });
  // Observing the device's pixels sees a change of devicePixelRatio alone too.
  const observe = () => {
    try {
      sizes.observe(canvas, {box: 'device-pixel-content-box'});
    } catch {
      sizes.observe(canvas);
    }
  };
  observe();
  // Told after the page's own script has run, which may not yet be ready to hear it.
  queueMicrotask(() => nextWay(''));

  const show = (bytes) => {
    frame = bytes;
    number = ++presented;
    drawing?.show(frame, number);
  };
  return {
    present(heapU8, screenAt, dacAt) {
      show(packed({indices: heapU8.subarray(screenAt, screenAt + Width * Height),
                   dac: heapU8.subarray(dacAt, dacAt + 768)}));
    },
    // A picture in red, green and blue bytes (the gentle filter's).
    presentRgb: (heapU8, rgbAt) => show(packed({rgb: heapU8.subarray(rgbAt, rgbAt + 3 * Width * Height)})),
    clear: () => show(null),
    drawn: () => ({...last, presented, where, costs, problems: problems.slice()}),
  };
}
