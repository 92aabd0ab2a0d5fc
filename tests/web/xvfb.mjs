// A free X display from Xvfb itself, at width x height: for the native show in the figures
// and for WebKitGTK, which has no headless mode.
import {spawn} from 'node:child_process';

export function startXvfb(width, height) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-noreset',
                                '-nolisten', 'tcp'],
                       {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (bytes) => {
      text += bytes;
      if (text.includes('\n')) resolve({server, display: `:${text.trim()}`});
    });
    server.on('error', reject);
    server.on('exit', () => reject(new Error('Xvfb did not start')));
  });
}
