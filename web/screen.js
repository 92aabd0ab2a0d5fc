// The show's picture on the page's canvas: the painter chosen, the canvas kept at its box's
// size in device pixels, and each frame handed to the drawing. Where the browser can, the
// drawing is done by a worker (screen_worker.js) on the canvas handed over to it, so that a
// frame goes to the screen without passing through the page's own thread and compositor.
import {Width, Height, createDrawing, packed} from './painters.js';

// Whether this browser's WebGL runs on a GPU. Drawn by a CPU, as in a browser without a
// GPU or with the GPU turned off, every frame costs the browser several times what the 2D
// canvas does: its scaling, and then reading the picture back for the page's compositor.
function fastWebGl() {
  const gl = document.createElement('canvas').getContext('webgl');
  if (gl === null) return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : '';
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return !/SwiftShader|llvmpipe|softpipe|software/i.test(renderer);
}

// Whether this browser runs workers as modules: one that does reads the worker's type.
function moduleWorkers() {
  let read = false;
  try {
    new Worker('data:,', {get type() { read = true; return 'module'; }}).terminate();
  } catch { /* a browser that refuses the address has still read the type */ }
  return read;
}

// The drawing in a worker, on the canvas handed over to it, or null where it cannot be.
function workerDrawing(canvas, kind, drawn) {
  if (typeof canvas.transferControlToOffscreen !== 'function' || typeof Worker !== 'function' ||
      !moduleWorkers()) {
    return null;
  }
  let worker;
  try {
    worker = new Worker(new URL('./screen_worker.js', import.meta.url), {type: 'module'});
  } catch {
    return null;
  }
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({kind, canvas: offscreen}, [offscreen]);
  worker.addEventListener('message', ({data}) => drawn(data));
  return {
    show(shown, number) {
      const bytes = packed(shown);
      worker.postMessage({frame: bytes, number}, bytes ? [bytes.buffer] : []);
    },
    resize: (width, height) => worker.postMessage({size: [width, height]}),
  };
}

// The canvas's backing store follows its box on the page in device pixels. drawn() tells
// what was last drawn (the painter, the size, the number of the frame shown, the drawings
// so far), how many frames (or none) were presented, and where they are drawn.
export function createScreen(canvas) {
  const kind = fastWebGl() ? 'webgl' : '2d';
  let presented = 0;
  let last = {painter: '', size: '', shown: 0, drawings: 0};
  const note = (shown) => { last = shown; };
  const inWorker = workerDrawing(canvas, kind, note);
  const drawing = inWorker ?? createDrawing(canvas, kind, note);
  const where = inWorker ? 'worker' : 'page';
  const resize = (width, height) =>
    drawing.resize(Math.max(1, Math.round(width)), Math.max(1, Math.round(height)));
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
  try {
    sizes.observe(canvas, {box: 'device-pixel-content-box'});
  } catch {
    sizes.observe(canvas);
  }
  return {
    present(heapU8, screenAddress, dacAddress) {
      drawing.show({indices: heapU8.subarray(screenAddress, screenAddress + Width * Height),
                    dac: heapU8.subarray(dacAddress, dacAddress + 768)}, ++presented);
    },
    clear: () => drawing.show(null, ++presented),
    drawn: () => ({...last, presented, where}),
  };
}
