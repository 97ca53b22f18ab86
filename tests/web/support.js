// Shared steps of the browser test and the browser benchmark: Debian's Chromium started headless on a fresh
// profile, the site served on 127.0.0.1, keys sent as real key events, the canvas read back pixel for
// pixel, PNG images read and written, and the e2e tools (field plan, screen check) run on canvas pixels.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '../..');
const SCREEN_WIDTH = 640;
const SCREEN_HEIGHT = 480;

// ---- the browser

function chromiumOnPath() {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (error) {
        // not in this folder
      }
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh web-test installs it)');
}

// Chromium with exactly these switches and nothing of the driver's own: headless, no GPU, no network of its
// own (no QUIC, no background fetches, no component updates, no sync), on a fresh profile folder. The
// sandbox is off only for root, where Chromium refuses to start with it.
function chromiumSwitches(profile) {
  const switches = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe'];
  if (process.getuid && process.getuid() === 0) switches.push('--no-sandbox');
  return switches;
}

function freshProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-chromium-'));
}

// One browser with one lasting profile (its IndexedDB survives reloads); close() removes the profile.
async function launchBrowser(viewport = { width: 1400, height: 1100 }) {
  const profile = freshProfile();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(),
    ignoreDefaultArgs: true,
    args: [...chromiumSwitches(profile), 'about:blank'],
    headless: true,
    viewport,
    acceptDownloads: true,
  });
  return {
    profile,
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- the page

// The canvas's 640 x 480 RGBA pixels as the page holds them.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Until the game waits for the next key: every key sent before has been taken and drawn.
async function untilWaiting(page) {
  await page.waitForFunction(() => window.delvaroProgress && window.delvaroProgress.waiting, null,
    { timeout: 20000, polling: 10 });
}

async function progressOf(page) {
  return page.evaluate(() => Object.assign({}, window.delvaroProgress));
}

// A key by its KeyboardEvent.key name ("Enter", "ArrowDown", "x"), pressed and released as the keyboard
// would, through the DevTools protocol's input events.
async function press(page, key) {
  await page.keyboard.press(key);
}

// Text typed character by character as real key-downs that carry the character, as a keyboard whose layout
// has the key sends them: also for é, for which the driver would only insert text without a key-down.
async function typeText(page, text) {
  const session = await page.context().newCDPSession(page);
  try {
    for (const character of text) {
      await session.send('Input.dispatchKeyEvent',
        { type: 'keyDown', key: character, text: character, unmodifiedText: character });
      await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
    }
  } finally {
    await session.detach();
  }
}

// The files of the game's folder as the browser's storage holds them (IndexedDB: one record a path, the
// bytes in its contents, and one record of the folder's sequence number), each by its name.
async function storedFiles(page) {
  const files = await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('/delvaro');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const store = database.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const paths = store.getAllKeys();
      const records = store.getAll();
      records.onsuccess = () => {
        database.close();
        const found = {};
        paths.result.forEach((name, index) => {
          const contents = records.result[index].contents;
          if (contents) found[name] = btoa(String.fromCharCode.apply(null, new Uint8Array(contents)));
        });
        resolve(found);
      };
      records.onerror = () => reject(records.error);
    };
  }));
  return Object.fromEntries(Object.entries(files).map(([name, base64]) => [name, Buffer.from(base64, 'base64')]));
}

// The score file's bytes as the page's Download control gives them, or null when it says there is none.
async function downloadedScoreFile(page) {
  // The control either downloads the file or says there is none: an earlier press's word that there was
  // none goes first, so that only this press's answer counts.
  await page.evaluate(() => {
    const line = document.querySelector('#status [data-topic="control"]');
    if (line && /^No score file yet/.test(line.textContent)) line.remove();
  });
  const download = page.waitForEvent('download', { timeout: 5000 });
  const noFile = page.waitForFunction(() => /^No score file yet/.test(
    (document.querySelector('#status [data-topic="control"]') || {}).textContent || ''), null,
  { timeout: 5000, polling: 10 });
  await page.click('#download');
  const answer = await Promise.race([download, noFile.then(() => null)]);
  // The other one never comes.
  download.catch(() => {});
  noFile.catch(() => {});
  if (answer === null) return null;
  if (answer.suggestedFilename() !== 'DELVARO.Dat') throw new Error(`downloaded ${answer.suggestedFilename()}`);
  return fs.readFileSync(await answer.path());
}

// ---- PNG images: the reference images are 8-bit palette PNGs of the game's screen

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// An 8-bit PNG without interlacing, as RGBA: palette, grey, RGB and RGBA colour types.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0, colourType = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error(`${file}: only 8-bit PNGs without interlacing`);
      colourType = body[9];
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const estimate = left + up - upLeft;
        const toLeft = Math.abs(estimate - left), toUp = Math.abs(estimate - up);
        const toUpLeft = Math.abs(estimate - upLeft);
        predicted = toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? up : upLeft;
      }
      rows[y * stride + x] = (value + predicted) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let pixel = 0; pixel < width * height; pixel++) {
    const source = rows.subarray(pixel * channels, pixel * channels + channels);
    let rgb;
    if (colourType === 3) rgb = [palette[source[0] * 3], palette[source[0] * 3 + 1], palette[source[0] * 3 + 2]];
    else if (colourType === 0 || colourType === 4) rgb = [source[0], source[0], source[0]];
    else rgb = [source[0], source[1], source[2]];
    rgba[pixel * 4] = rgb[0];
    rgba[pixel * 4 + 1] = rgb[1];
    rgba[pixel * 4 + 2] = rgb[2];
    rgba[pixel * 4 + 3] = colourType === 6 ? source[3] : colourType === 4 ? source[1] : 255;
  }
  return { width, height, rgba };
}

function writePng(file, width, height, rgba) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
}

// Compares the canvas with a reference image of tests/reference pixel for pixel. Returns '' when they are
// equal; otherwise writes the canvas beside the test's output as NAME-actual.png and says what differs.
function compareWithReference(pixels, name, outputFolder) {
  const reference = readPng(path.join(repo, 'tests/reference', `${name}.png`));
  if (reference.width !== SCREEN_WIDTH || reference.height !== SCREEN_HEIGHT) {
    return `${name}.png is not ${SCREEN_WIDTH} x ${SCREEN_HEIGHT}`;
  }
  let differing = 0, first = '';
  for (let pixel = 0; pixel < SCREEN_WIDTH * SCREEN_HEIGHT; pixel++) {
    const at = pixel * 4;
    if (pixels[at] !== reference.rgba[at] || pixels[at + 1] !== reference.rgba[at + 1] ||
        pixels[at + 2] !== reference.rgba[at + 2]) {
      if (differing++ === 0) first = `(${pixel % SCREEN_WIDTH}, ${Math.floor(pixel / SCREEN_WIDTH)})`;
    }
  }
  if (differing === 0) return '';
  const actual = path.join(outputFolder, `${name}-actual.png`);
  writePng(actual, SCREEN_WIDTH, SCREEN_HEIGHT, pixels);
  return `${differing} pixels differ from ${name}.png, the first at ${first}; the canvas is in ${actual}`;
}

// ---- the e2e tools, built natively in the test build

function toolPath(variable, name) {
  const tool = process.env[variable] || path.join(repo, 'build-test/tests/e2e', name);
  if (!fs.existsSync(tool)) throw new Error(`${tool} is missing (set ${variable} or build build-test)`);
  return tool;
}

// The canvas as an XWD file, the form delvaro_screen_check reads: 32-bit TrueColor, least significant byte
// first.
function xwdOf(pixels) {
  const name = Buffer.from('DELVARO\0', 'latin1');
  const header = Buffer.alloc(100);
  const fields = [100 + name.length, 7, 2, 24, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 32, 0, 32, 32,
    SCREEN_WIDTH * 4, 4, 0xFF0000, 0xFF00, 0xFF, 8, 256, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0];
  fields.forEach((value, index) => header.writeUInt32BE(value >>> 0, index * 4));
  const body = Buffer.alloc(SCREEN_WIDTH * SCREEN_HEIGHT * 4);
  for (let pixel = 0; pixel < SCREEN_WIDTH * SCREEN_HEIGHT; pixel++) {
    body[pixel * 4] = pixels[pixel * 4 + 2];
    body[pixel * 4 + 1] = pixels[pixel * 4 + 1];
    body[pixel * 4 + 2] = pixels[pixel * 4];
  }
  return Buffer.concat([header, name, body]);
}

// Runs delvaro_screen_check's checks (text ROW COL TEXT, pixel X Y COLOUR, ...) on the canvas; returns ''
// when they hold, otherwise its report.
function screenCheck(pixels, checks, workFolder) {
  const shot = path.join(workFolder, 'canvas.xwd');
  fs.writeFileSync(shot, xwdOf(pixels));
  try {
    execFileSync(toolPath('DELVARO_SCREEN_CHECK', 'delvaro_screen_check'), [shot, ...checks.map(String)],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    return '';
  } catch (error) {
    return `${error.stdout || ''}${error.stderr || ''}`.trim() || error.message;
  }
}

// The field of each game of a run on a set clock, from delvaro_field_plan: { rows, cols, mines, start,
// firstMine, toFirstMine } for game 1, 2, ...
function planGames(...games) {
  const text = execFileSync(toolPath('DELVARO_FIELD_PLAN', 'delvaro_field_plan'), games, { encoding: 'utf8' });
  const value = (name) => {
    const match = text.match(new RegExp(`^${name}=(.*)$`, 'm'));
    if (!match) throw new Error(`the field plan has no ${name}`);
    return match[1];
  };
  const list = (name) => value(name).replace(/^\(|\)$/g, '').split(' ').filter((item) => item !== '');
  return games.map((game, index) => {
    const prefix = `g${index + 1}_`;
    return {
      rows: Number(value(`${prefix}rows`)),
      cols: Number(value(`${prefix}cols`)),
      mines: Number(value(`${prefix}mines`)),
      start: list(`${prefix}start`).map(Number),
      firstMine: list(`${prefix}first_mine`).map(Number),
      toFirstMine: list(`${prefix}to_first_mine`).map((key) => `Arrow${key}`),
    };
  });
}

// The page's clock stands still at a time the test sets (10:00:00 until window.setTestClock says
// otherwise): new Date() without arguments gives it, while Date.now() runs on, as the file system's
// timestamps need. An init script: it runs in the page, so it uses nothing of this module.
function stoppedClock() {
  const RealDate = Date;
  let clock = null;
  window.setTestClock = (hours, minutes, seconds) => {
    const time = new RealDate();
    time.setHours(hours, minutes, seconds, 0);
    clock = time.getTime();
  };
  window.setTestClock(10, 0, 0);
  class TestDate extends RealDate {
    constructor(...values) {
      if (values.length === 0) super(clock);
      else super(...values);
    }
  }
  window.Date = TestDate;
}

// Keys one at a time, each once the game waits again.
async function pressAndWait(page, ...keys) {
  for (const key of keys) {
    await press(page, key);
    await untilWaiting(page);
  }
}

async function typeAndWait(page, text) {
  await typeText(page, text);
  await untilWaiting(page);
}

module.exports = {
  SCREEN_WIDTH, SCREEN_HEIGHT, repo, chromiumOnPath, chromiumSwitches, freshProfile, launchBrowser,
  canvasPixels, untilWaiting, progressOf, press, typeText, storedFiles, downloadedScoreFile, readPng, writePng, compareWithReference,
  screenCheck, planGames, stoppedClock, pressAndWait, typeAndWait,
};
