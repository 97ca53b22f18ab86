// A small static web server for the browser build's site, on 127.0.0.1 unless told another address: what
// `scripts/web.sh --serve`, the browser test and the browser benchmark serve the game from. Pages must come
// over http, since browsers load no WebAssembly from file:// pages.
//
// Every request gets an answer and none can stop the server: a name it cannot take, or a request the HTTP
// parser cannot read, is 400 (431 for headers too large), a file it may not read or one outside the site
// (also through a symbolic link) 403, anything that is not a regular file (a folder, a FIFO, a device) or
// is missing 404, a method other than GET and HEAD 405, CONNECT included. It answers only requests for its
// own address (a Host of 127.0.0.1 or localhost, or exactly the address it was told to listen on), so a
// page elsewhere cannot reach it through a name of its own that resolves here. Files carry validators
// (ETag, Last-Modified) and a repeated request for an unchanged file is answered 304, and every answer,
// errors included, carries the page's policy.
//
// usage: node scripts/web-server.js SITE_FOLDER [PORT [ADDRESS]]   (PORT 0 picks a free one)
'use strict';

const fs = require('fs');
const http = require('http');
const net = require('net');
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

const LOOPBACK = '127.0.0.1';
const LOOPBACK_HOSTS = ['127.0.0.1', 'localhost'];

// The host name of a Host header ("localhost:8080", "127.0.0.1", "[::1]:8080"), lower case; null when
// there is none.
function hostName(header) {
  if (typeof header !== 'string' || header === '') return null;
  const match = header.toLowerCase().match(/^(\[[0-9a-f:.]+\]|[^:[\]]+)(?::(\d+))?$/);
  return match ? match[1] : null;
}

// The names a Host header may give for a server listening on this address: the address as a URL spells it
// (an IPv6 address in brackets), and for the loopback address its name as well.
function hostNamesFor(address) {
  if (address === LOOPBACK) return new Set(LOOPBACK_HOSTS);
  return new Set([net.isIPv6(address) ? `[${address.toLowerCase()}]` : address.toLowerCase()]);
}

// Why the address cannot be served on, or null. An address for every interface has no one name a
// browser would send, so the Host check could take none.
function addressProblem(address) {
  if (typeof address !== 'string' || address === '') return 'no address';
  if (address === '0.0.0.0' || address === '::' || address === '[::]') {
    return `${address} is every address at once: give the one the other device opens, such as 192.168.1.20`;
  }
  if (!net.isIP(address) && !/^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$/i.test(address)) {
    return `${address} is neither an IP address nor a host name`;
  }
  return null;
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
  // Looked at before it is opened: opening a FIFO would wait for a writer, and the server with it.
  try {
    if (!fs.statSync(real).isFile()) {
      answer(response, 404);
      return;
    }
  } catch (error) {
    answer(response, error.code === 'EACCES' ? 403 : 404);
    return;
  }
  try {
    // Opened once, with no link followed in its last step, and then only read through this descriptor;
    // without waiting, should a FIFO have taken the file's place since it was looked at.
    descriptor = fs.openSync(real, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK);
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

// An answer written straight onto a connection the HTTP server has not made a request of (one its parser
// refused, a CONNECT), with the headers of every answer, and the connection closed after it.
function answerOnSocket(socket, status) {
  if (!socket.writable || socket.destroyed) {
    socket.destroy();
    return;
  }
  const text = `${http.STATUS_CODES[status]}\n`;
  const headers = Object.assign({}, COMMON_HEADERS, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    Connection: 'close',
  }, status === 405 ? { Allow: 'GET, HEAD' } : {});
  const head = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`).join('');
  socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\n${head}\r\n${text}`);
}

// Serves the files of one folder on the address (127.0.0.1 when none is given); resolves to the server
// once it listens, its address in server.url.
function startServer(folder, port = 0, address = LOOPBACK) {
  const root = fs.realpathSync(path.resolve(folder));
  const problem = addressProblem(address);
  if (problem) return Promise.reject(new Error(problem));
  const allowedHosts = hostNamesFor(address);
  // A request without a Host is this server's to answer (403, as for any name not its own), with the
  // headers of every answer, rather than Node's bare 400.
  const server = http.createServer({ requireHostHeader: false }, (request, response) => {
    try {
      if (!allowedHosts.has(hostName(request.headers.host))) {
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
  // A request the HTTP parser cannot read is answered 400 (431 for headers beyond its limit) and its
  // connection closed.
  server.on('clientError', (error, socket) => {
    answerOnSocket(socket, error && error.code === 'HPE_HEADER_OVERFLOW' ? 431 : 400);
  });
  // A proxy's tunnel: no method of this server.
  server.on('connect', (request, socket) => answerOnSocket(socket, 405));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, address, () => {
      const name = net.isIPv6(address) ? `[${address}]` : address;
      server.url = `http://${name}:${server.address().port}/`;
      resolve(server);
    });
  });
}

module.exports = { startServer, addressProblem, CONTENT_SECURITY_POLICY };

if (require.main === module) {
  const [folder, portText, address = LOOPBACK] = process.argv.slice(2);
  const port = Number(portText || 0);
  if (!folder || !/^\d+$/.test(portText || '0') || port > 65535 || process.argv.length > 5) {
    console.error('usage: node scripts/web-server.js SITE_FOLDER [PORT [ADDRESS]]   (PORT 0 to 65535)');
    process.exit(2);
  }
  const problem = addressProblem(address);
  if (problem) {
    console.error(`cannot serve on ${address}: ${problem}`);
    process.exit(2);
  }
  startServer(folder, port, address).then(
    (server) => console.log(`DELVARO is served at ${server.url} (Ctrl+C stops it)`),
    (error) => {
      console.error(`cannot serve ${folder}: ${error.message}`);
      process.exit(1);
    });
}
