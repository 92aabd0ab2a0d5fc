// A static file server for the site folder, on a free port of the loopback address.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.ogg': 'audio/ogg', '.m4a': 'audio/mp4', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.jsonl': 'application/jsonl',
  '.data': 'application/octet-stream',
};

export function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'Content-Type': Types[path.extname(file)] ?? 'application/octet-stream',
                               'Content-Length': bytes.length});
      response.end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()});
    });
  });
}
