// A static file server for the site folder, on a free port of the loopback address. Each
// visit gets an address of its own (/visit-N/), where the server stands in for the world in
// every engine alike: files that answer 404 or never answer, scripts run before the page's
// own, and the names of the files fetched.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.ogg': 'audio/ogg', '.m4a': 'audio/mp4', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.jsonl': 'application/jsonl',
  '.data': 'application/octet-stream', '.vtt': 'text/vtt; charset=utf-8',
};

// Run in every visit before the page's scripts: the page's uncaught errors, kept for the test.
const CatchErrors = () => {
  window.pageErrors = [];
  window.addEventListener('error', (event) => window.pageErrors.push(event.message));
  window.addEventListener('unhandledrejection',
                          (event) => window.pageErrors.push(String(event.reason?.message ?? event.reason)));
};

// The page with scripts put first in its head; each is a function (or its source), run with
// no argument.
function withScripts(html, scripts) {
  const code = [CatchErrors, ...scripts].map((script) => `(${script})();`).join('\n');
  return html.replace('<head>', `<head>\n<script>${code}</script>`);
}

// extras: files served beside the site's, {name: file}.
export function serve(folder, extras = {}) {
  const root = path.resolve(folder);
  const visits = new Map();
  const hanging = new Set();
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).slice(1);
    const visit = visits.get(name.split('/')[0]);
    if (visit) {
      name = name.slice(name.indexOf('/') + 1);
      visit.requests.push(name);
      if (visit.missing.includes(name)) {
        response.writeHead(404).end();
        return;
      }
      if (visit.never.includes(name)) {
        hanging.add(response);
        return;
      }
    }
    const file = extras[name] ?? path.join(root, name || 'index.html');
    if (!extras[name] && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      if (visit && path.extname(file) === '.html') {
        bytes = Buffer.from(withScripts(bytes.toString(), visit.scripts));
      }
      response.writeHead(200, {'Content-Type': Types[path.extname(file)] ?? 'application/octet-stream',
                               'Content-Length': bytes.length});
      response.end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      resolve({
        url,
        // A visit's own address, and the files it fetched (by their names in the site, the
        // page as ''). missing: names that answer 404; never: names that never answer.
        visit({scripts = [], missing = [], never = []} = {}) {
          const key = `visit-${visits.size + 1}`;
          const visit = {scripts, missing, never, requests: []};
          visits.set(key, visit);
          return {url: `${url}${key}/`, requests: visit.requests};
        },
        close: () => {
          for (const response of hanging) response.destroy();
          server.closeAllConnections();
          server.close();
        },
      });
    });
  });
}
