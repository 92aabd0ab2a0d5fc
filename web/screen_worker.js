// The show's picture drawn off the page's thread, on the canvas the page hands over: the
// page sends the painter's kind and the canvas, then each frame (packed in one buffer, or
// null for none) and each new size; it hears back after each drawing, and of any error, so
// that it can draw another way.
import {createDrawing, unpacked} from './painters.js';

let drawing = null;

const failed = (message) => {
  drawing = null;
  postMessage({error: message});
};

onmessage = ({data}) => {
  try {
    if (data.canvas) {
      drawing = createDrawing(data.canvas, data.kind, (drawn) => postMessage(drawn), failed);
    } else if (data.size) {
      drawing?.resize(...data.size);
    } else if (data.frame !== undefined) {
      drawing?.show(unpacked(data.frame), data.number);
    }
  } catch (error) {
    failed(`in the worker: ${error.message}`);
  }
};
