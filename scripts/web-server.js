// A small static web server on 127.0.0.1 for the browser build's site: what `scripts/web.sh --serve`, the
// browser test and the browser benchmark serve the game from. Pages must come over http, since browsers
// load no WebAssembly from file:// pages.
//
// Every request gets an answer and none can stop the server: a name it cannot take is 400, a file it may
// not read or one outside the site (also through a symbolic link) 403, anything else missing 404. It
// answers only requests for its own address (a Host of 127.0.0.1 or localhost), so a page elsewhere cannot
// reach it through a name of its own that resolves here. Files carry validators (ETag, Last-Modified) and a
// repeated request for an unchanged file is answered 304, and every answer carries the page's policy.
//
// usage: node scripts/web-server.js SITE_FOLDER [PORT]   (PORT 0 picks a free one)
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.dat': 'application/octet-stream',
};

// The policy the page runs under: nothing from another origin, no inline script or style, and the
// WebAssembly compiled from the site's own file.
const CONTENT_SECURITY_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

// Headers of every answer, errors included.
const COMMON_HEADERS = {
  'Content-Security-Policy': CONTENT_SECURITY_POLICY,
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
};

const ALLOWED_HOSTS = new Set(['127.0.0.1', 'localhost']);

// The host name of a Host header ("localhost:8080", "127.0.0.1"), lower case; null when there is none.
function hostName(header) {
  if (typeof header !== 'string' || header === '') return null;
  const match = header.toLowerCase().match(/^([^:]+)(?::(\d+))?$/);
  return match ? match[1] : null;
}

function answer(response, status, extraHeaders = {}, body = '') {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  const text = body || `${http.STATUS_CODES[status] || 'error'}\n`;
  response.writeHead(status, Object.assign({}, COMMON_HEADERS, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
  }, extraHeaders));
  response.end(response.req.method === 'HEAD' ? undefined : text);
}

// The validator of one version of a file: it changes when the file's size or time changes.
function entityTag(stat) {
  return `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
}

// True when the request's validators say the browser already holds this version (RFC 9110, 13.1.2 and
// 13.1.3): If-None-Match decides when present, If-Modified-Since otherwise.
function notModified(request, tag, modified) {
  const noneMatch = request.headers['if-none-match'];
  if (noneMatch !== undefined) {
    return noneMatch.split(',').map((item) => item.trim().replace(/^W\//, '')).some(
      (item) => item === '*' || item === tag);
  }
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(modified.getTime() / 1000) * 1000 <= since;
}

// The path of the site's file a request names, or an HTTP status when it names none it may have.
function requestedFile(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
  } catch (error) {
    return 400;
  }
  // A NUL byte is no file name any system call takes.
  if (name.includes('\0')) return 400;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (file !== root && !file.startsWith(root + path.sep)) return 403;
  return file;
}

function serveFile(request, response, root, file) {
  // The file system's answers are taken at once: for the small files of a site on a local disk they come
  // sooner than a trip through the thread pool for each of them.
  let real;
  let descriptor;
  let stat;
  try {
    // The file as it really is, links resolved: it must still lie inside the site's folder.
    real = fs.realpathSync.native(file);
  } catch (error) {
    answer(response, error.code === 'EACCES' ? 403 : 404);
    return;
  }
  if (real !== root && !real.startsWith(root + path.sep)) {
    answer(response, 403);
    return;
  }
  try {
    // Opened once, with no link followed in its last step, and then only read through this descriptor.
    descriptor = fs.openSync(real, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch (error) {
    answer(response, error.code === 'EACCES' || error.code === 'ELOOP' ? 403 : 404);
    return;
  }
  const close = () => fs.close(descriptor, () => {});
  try {
    stat = fs.fstatSync(descriptor);
  } catch (error) {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    close();
    answer(response, 404);
    return;
  }
  const tag = entityTag(stat);
  const headers = Object.assign({}, COMMON_HEADERS, {
    'Content-Type': TYPES[path.extname(real).toLowerCase()] || 'application/octet-stream',
    // Kept, and asked after again at every use: a new build is taken at once.
    'Cache-Control': 'no-cache',
    ETag: tag,
    'Last-Modified': stat.mtime.toUTCString(),
  });
  if (notModified(request, tag, stat.mtime)) {
    close();
    response.writeHead(304, headers);
    response.end();
    return;
  }
  headers['Content-Length'] = stat.size;
  if (request.method === 'HEAD') {
    close();
    response.writeHead(200, headers);
    response.end();
    return;
  }
  const stream = fs.createReadStream(null, { fd: descriptor, autoClose: true });
  stream.on('error', () => {
    // A read that fails half-way cannot change an answer already begun: the connection is cut.
    if (response.headersSent) response.destroy();
    else answer(response, 500);
  });
  response.writeHead(200, headers);
  stream.pipe(response);
}

// Serves the files of one folder; resolves to the server once it listens, its address in server.url.
function startServer(folder, port = 0) {
  const root = fs.realpathSync(path.resolve(folder));
  const server = http.createServer((request, response) => {
    try {
      if (!ALLOWED_HOSTS.has(hostName(request.headers.host))) {
        answer(response, 403);
        return;
      }
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        answer(response, 405, { Allow: 'GET, HEAD' });
        return;
      }
      const file = requestedFile(root, request.url);
      if (typeof file === 'number') {
        answer(response, file);
        return;
      }
      serveFile(request, response, root, file);
    } catch (error) {
      answer(response, 500);
    }
  });
  // A request the HTTP parser cannot read is answered 400 and its connection closed.
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.destroyed) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.url = `http://127.0.0.1:${server.address().port}/`;
      resolve(server);
    });
  });
}

module.exports = { startServer, CONTENT_SECURITY_POLICY };

if (require.main === module) {
  const [folder, portText] = process.argv.slice(2);
  const port = Number(portText || 0);
  if (!folder || !/^\d+$/.test(portText || '0') || port > 65535) {
    console.error('usage: node scripts/web-server.js SITE_FOLDER [PORT]   (PORT 0 to 65535)');
    process.exit(2);
  }
  startServer(folder, port).then(
    (server) => console.log(`DELVARO is served at ${server.url} (Ctrl+C stops it)`),
    (error) => {
      console.error(`cannot serve ${folder}: ${error.message}`);
      process.exit(1);
    });
}
