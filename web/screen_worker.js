// The show's picture drawn off the page's thread, on the canvas the page hands over: the
// page sends the painter's kind and the canvas, then each frame (packed in one buffer, or
// null for none) and each new size; it hears back after each drawing.
import {createDrawing, unpacked} from './painters.js';

let drawing = null;

onmessage = ({data}) => {
  if (data.canvas) {
    drawing = createDrawing(data.canvas, data.kind, (drawn) => postMessage(drawn));
  } else if (data.size) {
    drawing.resize(...data.size);
  } else if (data.frame !== undefined) {
    drawing.show(unpacked(data.frame), data.number);
  }
};
