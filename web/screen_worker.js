// The show's picture drawn off the page's thread, on the canvas the page hands over: the
// page sends the painter's kind and the canvas, then each frame (the 320x200 indices and
// the 768 DAC levels in one buffer, or null for none) and each new size; it hears back
// after each drawing.
import {createDrawing} from './screen.js';

const Pixels = 320 * 200;
let drawing = null;

onmessage = ({data}) => {
  if (data.canvas) {
    drawing = createDrawing(data.canvas, data.kind, (drawn) => postMessage(drawn));
  } else if (data.size) {
    drawing.resize(...data.size);
  } else if (data.frame !== undefined) {
    const bytes = data.frame;
    drawing.show(bytes && {indices: bytes.subarray(0, Pixels), dac: bytes.subarray(Pixels)},
                 data.number);
  }
};
