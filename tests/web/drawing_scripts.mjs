// Scripts run in a visited page before its own (see serve.mjs), that steer how it draws.

// The page cannot hand its canvas to a worker: it draws on its own thread.
export const OnThePage = () => {
  delete HTMLCanvasElement.prototype.transferControlToOffscreen;
};

// The 2D canvas costs more than WebGL here: each of its drawings seems to take 10 s on the
// page's clock, where the page tries each painter.
export const Slow2D = () => {
  const now = performance.now.bind(performance);
  let late = 0;
  performance.now = () => now() + late;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...rest) {
    late += 10000;
    return put.apply(this, rest);
  };
};
