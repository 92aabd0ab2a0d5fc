// A file of the site fetched whole, with its progress told as it comes; a download that
// brings nothing for a while is given up with a message that says so.

const StallSeconds = 30;

// The reason a download failed, in words for the page.
const reason = (error, stalled) =>
  stalled ? `nothing arrived for ${StallSeconds} s` :
  error instanceof TypeError ? 'the server could not be reached' : error.message;

export async function download(name, onProgress) {
  const controller = new AbortController();
  let stalled = false;
  let timer = 0;
  const wait = () => {
    clearTimeout(timer);
    timer = setTimeout(() => { stalled = true; controller.abort(); }, StallSeconds * 1000);
  };
  wait();
  try {
    const response = await fetch(name, {signal: controller.signal});
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    onProgress(0, total);
    for (let chunk; !(chunk = await reader.read()).done;) {
      chunks.push(chunk.value);
      received += chunk.value.length;
      onProgress(received, total);
      wait();
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes.buffer;
  } catch (error) {
    throw new Error(`${name}: ${reason(error, stalled)}`);
  } finally {
    clearTimeout(timer);
  }
}
