// Where a short block of sound lies in a long one: the normalized cross-correlation at
// every lag of a range, all at once through the FFT (a lag at a time takes seconds).

// The FFT of re + i·im in place; the length a power of two. inverse: without the 1/n.
function fft(re, im, inverse) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; ++i) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const angle = (inverse ? 2 : -2) * Math.PI / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; ++k) {
        const wr = Math.cos(angle * k), wi = Math.sin(angle * k);
        const a = start + k, b = a + size / 2;
        const br = re[b] * wr - im[b] * wi, bi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - br;
        im[b] = im[a] - bi;
        re[a] += br;
        im[a] += bi;
      }
    }
  }
}

// The lag from `from` to `to` (inclusive) of `long` where `block` fits best: {lag, match},
// match being the normalized correlation there (1 for the very same samples).
export function bestLag(long, block, from, to) {
  const lags = to - from + 1;
  let n = 1;
  while (n < lags + block.length) n <<= 1;
  const segment = [new Float64Array(n), new Float64Array(n)];
  const kernel = [new Float64Array(n), new Float64Array(n)];
  segment[0].set(long.subarray(from, to + block.length));
  kernel[0].set(block);
  fft(...segment, false);
  fft(...kernel, false);
  // segment times the conjugate of kernel, back: the products at each lag.
  const [sr, si] = segment, [kr, ki] = kernel;
  for (let i = 0; i < n; ++i) {
    const r = sr[i] * kr[i] + si[i] * ki[i];
    si[i] = si[i] * kr[i] - sr[i] * ki[i];
    sr[i] = r;
  }
  fft(sr, si, true);
  const energy = block.reduce((sum, v) => sum + v * v, 0);
  let other = 0;
  for (let i = 0; i < block.length; ++i) other += long[from + i] ** 2;
  let best = {lag: NaN, match: -1};
  for (let lag = 0; lag < lags; ++lag) {
    if (lag > 0) other += long[from + lag + block.length - 1] ** 2 - long[from + lag - 1] ** 2;
    const match = sr[lag] / n / Math.sqrt(energy * other || 1);
    if (match > best.match) best = {lag: from + lag, match};
  }
  return best;
}
