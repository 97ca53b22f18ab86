// scripts/web-server.js as a page elsewhere or a careless request would meet it: the server runs as a
// process of its own (as an unprivileged user when the test runs as root, so that a file it may not read
// is one), is sent a NUL in a name, an unreadable file, links out of the site, foreign Host headers,
// malformed requests and conditional requests, and must answer each as the rule says and keep serving.
//
// usage: node --test tests/web/server.test.js
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const http = require('http');
const os = require('os');
const path = require('path');
const { after, before, describe, test } = require('node:test');

const repo = path.resolve(__dirname, '../..');
const serverScript = path.join(repo, 'scripts/web-server.js');
// The user the server runs as when the test runs as root: a numeric id no file here belongs to.
const UNPRIVILEGED = 12345;
const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

let root;
let site;
// The server's own copy of its script, beside the site: the clone the test runs in may be a folder the
// server's user cannot enter (mktemp's 0700, say).
let serverCopy;
let server;
let port;

// The site: a page, a file the server's user may not read, a file outside the site and links to it, a link
// inside the site, and a folder.
function makeSite() {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-server-'));
  fs.chmodSync(root, 0o755);
  site = path.join(root, 'site');
  fs.mkdirSync(path.join(site, 'folder'), { recursive: true });
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>t</title>\n');
  fs.writeFileSync(path.join(site, 'folder', 'index.html'), 'inner\n');
  fs.writeFileSync(path.join(site, 'data.wasm'), Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(site, 'locked.js'), 'secret\n');
  fs.chmodSync(path.join(site, 'locked.js'), 0o000);
  fs.writeFileSync(path.join(root, 'outside.txt'), 'outside\n');
  fs.symlinkSync(path.join(root, 'outside.txt'), path.join(site, 'out.txt'));
  fs.symlinkSync(root, path.join(site, 'up'));
  fs.symlinkSync('index.html', path.join(site, 'alias.html'));
  // A FIFO, which a server that opened it would wait on for a writer that never comes.
  execFileSync('mkfifo', [path.join(site, 'pipe.js')]);
  fs.chmodSync(path.join(site, 'pipe.js'), 0o644);
  for (const folder of [site, path.join(site, 'folder')]) fs.chmodSync(folder, 0o755);
  serverCopy = path.join(root, 'web-server.js');
  fs.copyFileSync(serverScript, serverCopy);
  fs.chmodSync(serverCopy, 0o644);
}

function startServerProcess(...address) {
  const command = [process.execPath, serverCopy, site, '0', ...address];
  const asRoot = process.getuid && process.getuid() === 0;
  const [program, ...args] = asRoot
    ? ['setpriv', `--reuid=${UNPRIVILEGED}`, `--regid=${UNPRIVILEGED}`, '--clear-groups', ...command] : command;
  server = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  server.exited = new Promise((resolve) => server.once('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/http:\/\/[^/]+:(\d+)\//);
      if (match) resolve(Number(match[1]));
    });
    server.stderr.on('data', (chunk) => { text += chunk; });
    server.exited.then(({ code }) => reject(new Error(`the server ended (${code}): ${text}`)));
  });
}

// One request as given (path not normalised by the client); resolves to { status, headers, body }.
function request(target, { method = 'GET', headers = {}, address = '127.0.0.1', to = port } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = http.request({ host: address, port: to, method, path: target,
      headers: Object.assign({ Host: `${address}:${to}` }, headers), agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
    });
    outgoing.on('error', reject);
    outgoing.end();
  });
}

// Bytes straight onto a connection, for requests no HTTP client would send; resolves to the answer's text.
function rawRequest(bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(bytes));
    let text = '';
    socket.on('data', (chunk) => { text += chunk.toString('latin1'); });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
  });
}

before(async () => {
  makeSite();
  port = await startServerProcess();
});

after(async () => {
  if (server && server.exitCode === null) {
    server.kill('SIGTERM');
    await server.exited;
  }
  if (root) {
    fs.chmodSync(path.join(site, 'locked.js'), 0o644);
    fs.rmSync(root, { recursive: true, force: true });
  }
});

describe('the web server', () => {
  test('answers every request it cannot serve with its status, and keeps serving', async () => {
    const cases = [
      // A NUL byte in the name: no system call takes it.
      ['/%00', 400],
      ['/index.html%00.png', 400],
      // Not a percent-encoding.
      ['/%zz', 400],
      // Not readable by the server's user.
      ['/locked.js', 403],
      // Links that lead out of the site's folder, to a file and to a folder.
      ['/out.txt', 403],
      ['/up/outside.txt', 403],
      // Names that climb out of the folder stay inside it.
      ['/../outside.txt', 404],
      ['/%2e%2e/outside.txt', 404],
      ['/folder/..%2f..%2foutside.txt', 404],
      ['/missing.html', 404],
      // A folder is no file; its index is.
      ['/folder', 404],
      ['/folder/', 200],
      // A link that stays inside the site is served.
      ['/alias.html', 200],
      ['/', 200],
    ];
    for (const [target, status] of cases) {
      const answer = await request(target);
      assert.equal(answer.status, status, target);
      assert.equal(answer.headers['x-content-type-options'], 'nosniff', target);
      assert.equal(answer.headers['content-security-policy'], POLICY, target);
      if (status !== 200) assert.ok(!answer.body.includes('secret') && !answer.body.includes('outside'), target);
    }
    // A FIFO is no file to serve, and asking for it holds nothing up.
    const fifo = await request('/pipe.js');
    assert.equal(fifo.status, 404);
    assert.equal(fifo.headers['content-security-policy'], POLICY);
    assert.equal((await request('/', { method: 'POST' })).status, 405);
    assert.equal((await request('/', { method: 'DELETE' })).status, 405);
    // A request the HTTP parser refuses is answered 400 on its own connection.
    assert.match(await rawRequest('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n'), /^HTTP\/1\.1 400 /);
    assert.equal(server.exitCode, null, 'the server still runs');
    const page = await request('/');
    assert.equal(page.status, 200);
    assert.equal(page.body.toString(), '<!doctype html><title>t</title>\n');
  });

  test('answers what its HTTP parser refuses, and CONNECT, with a status and the headers of every answer',
    async () => {
      const cases = [
        // No Host is no name of the server's own.
        ['no Host in HTTP/1.1', 'GET / HTTP/1.1\r\n\r\n', 403],
        ['a 70,000-character path', `GET /${'a'.repeat(70000)} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 431],
        ['an unknown method', 'FOO / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', 400],
        ['garbage', '\x00\x01\x02garbage\xff\r\n\r\n', 400],
        ['a 100 KB header', `GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ${'b'.repeat(100 * 1024)}\r\n\r\n`, 431],
        ['a bad length', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n', 400],
        ['CONNECT', `CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n`, 405],
      ];
      for (const [what, bytes, status] of cases) {
        const text = await rawRequest(Buffer.from(bytes, 'latin1'));
        const [head] = text.split('\r\n\r\n');
        assert.match(head, new RegExp(`^HTTP/1\\.1 ${status} `), what);
        const headers = Object.fromEntries(head.split('\r\n').slice(1).map((line) => {
          const colon = line.indexOf(':');
          return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
        }));
        assert.equal(headers['content-security-policy'], POLICY, what);
        assert.equal(headers['x-content-type-options'], 'nosniff', what);
        // What the parser refused leaves nothing to read on after it: the connection is closed.
        if (status !== 403) assert.equal(headers.connection, 'close', what);
        if (status === 405) assert.equal(headers.allow, 'GET, HEAD', what);
      }
      assert.equal(server.exitCode, null, 'the server still runs');
      assert.equal((await request('/')).status, 200);
    });

  test('serves on another address when told, and answers only requests for exactly that address', async () => {
    const main = { server, port };
    try {
      port = await startServerProcess('127.0.0.2');
      const cases = [
        [`127.0.0.2:${port}`, 200], ['127.0.0.2', 200],
        [`127.0.0.1:${port}`, 403], [`localhost:${port}`, 403], ['127.0.0.20', 403], [`other.example:${port}`, 403],
      ];
      for (const [host, status] of cases) {
        const answer = await request('/', { address: '127.0.0.2', headers: { Host: host } });
        assert.equal(answer.status, status, `Host: ${host}`);
      }
      // It listens on that address alone.
      await assert.rejects(request('/', { address: '127.0.0.1' }), /ECONNREFUSED/);
      server.kill('SIGTERM');
      await server.exited;
    } finally {
      ({ server, port } = main);
    }
    // Every address at once has no name to check the Host against: refused, as is no address at all.
    for (const address of ['0.0.0.0', '::', 'not an address']) {
      const refused = spawn(process.execPath, [serverScript, site, '0', address], { stdio: ['ignore', 'ignore', 'pipe'] });
      let text = '';
      refused.stderr.on('data', (chunk) => { text += chunk; });
      const code = await new Promise((resolve) => refused.once('exit', resolve));
      assert.equal(code, 2, address);
      assert.match(text, /^cannot serve on /, address);
    }
  });

  test('answers only requests for its own address', async () => {
    const cases = [
      [`127.0.0.1:${port}`, 200], ['127.0.0.1', 200], [`localhost:${port}`, 200], ['LOCALHOST', 200],
      // A name of another site that resolves here (DNS rebinding), or none at all.
      [`attacker.example:${port}`, 403], ['attacker.example', 403], ['127.0.0.1.attacker.example', 403],
      ['localhost.', 403], [`[::1]:${port}`, 403],
    ];
    for (const [host, status] of cases) {
      assert.equal((await request('/', { headers: { Host: host } })).status, status, `Host: ${host}`);
    }
    // No Host at all, as HTTP/1.0 allows.
    assert.match(await rawRequest('GET / HTTP/1.0\r\n\r\n'), /^HTTP\/1\.1 403 /);
  });

  test('sends validators and answers a request for a version the browser has with 304', async () => {
    const first = await request('/data.wasm');
    assert.equal(first.status, 200);
    assert.equal(first.headers['content-type'], 'application/wasm');
    assert.equal(first.headers['cache-control'], 'no-cache');
    assert.deepEqual([...first.body], [0, 97, 115, 109, 1, 0, 0, 0]);
    const tag = first.headers.etag;
    const modified = first.headers['last-modified'];
    assert.match(tag, /^"[0-9a-f]+-[0-9a-f]+"$/);
    assert.equal(new Date(modified).getTime(), Math.floor(fs.statSync(path.join(site, 'data.wasm')).mtimeMs / 1000) * 1000);

    const cases = [
      [{ 'If-None-Match': tag }, 304],
      [{ 'If-None-Match': `"other", ${tag}` }, 304],
      [{ 'If-None-Match': `W/${tag}` }, 304],
      [{ 'If-None-Match': '*' }, 304],
      [{ 'If-None-Match': '"other"' }, 200],
      [{ 'If-Modified-Since': modified }, 304],
      [{ 'If-Modified-Since': new Date(Date.parse(modified) - 1000).toUTCString() }, 200],
      // If-None-Match decides when both are sent.
      [{ 'If-None-Match': '"other"', 'If-Modified-Since': modified }, 200],
      [{ 'If-Modified-Since': 'not a date' }, 200],
    ];
    for (const [headers, status] of cases) {
      const answer = await request('/data.wasm', { headers });
      assert.equal(answer.status, status, JSON.stringify(headers));
      assert.equal(answer.headers.etag, tag, JSON.stringify(headers));
      if (status === 304) assert.equal(answer.body.length, 0, JSON.stringify(headers));
    }
    // HEAD: the headers of the answer, no body.
    const head = await request('/data.wasm', { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(head.headers['content-length'], '8');
    assert.equal(head.body.length, 0);

    // A new version of the file has a new validator, and the old one no longer matches.
    const later = new Date(Date.now() + 5000);
    fs.writeFileSync(path.join(site, 'data.wasm'), Buffer.from([0, 97, 115, 109, 1, 0, 0, 0, 0]));
    fs.utimesSync(path.join(site, 'data.wasm'), later, later);
    const changed = await request('/data.wasm', { headers: { 'If-None-Match': tag } });
    assert.equal(changed.status, 200);
    assert.notEqual(changed.headers.etag, tag);
    assert.equal(changed.body.length, 9);
  });
});
