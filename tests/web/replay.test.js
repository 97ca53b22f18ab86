// Replays across the desktop and the browser, in Debian's headless Chromium: a session recorded by the
// native game plays back on the page with every picture as recorded (the playback checks each one against
// the replay, and the canvas ends on the recorded last picture), and a session played on the page, saved
// with "Download replay", plays back in the native game picture for picture.
//
// usage: node --test tests/web/replay.test.js   (DELVARO_WEB_SITE names the site, build-web/site by
// default; DELVARO_REPLAY_FRAMES the native delvaro_replay_frames, from build-test by default)
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, test } = require('node:test');

const { startServer } = require('../../scripts/web-server.js');
const web = require('./support.js');
const { pressAndWait } = web;

const site = process.env.DELVARO_WEB_SITE || path.join(web.repo, 'build-web/site');
const replayFrames = process.env.DELVARO_REPLAY_FRAMES ||
  path.join(web.repo, 'build-test/tests/replay/delvaro_replay_frames');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-web-replay-'));

// The PC's 16 colours as the canvas shows them, 0xRRGGBB by colour number.
const PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// The 64-bit FNV-1a hash of the canvas's colour numbers, row by row, as a replay writes a picture: offset
// basis 14695981039346656037, and for each byte an exclusive or, then a product with 1099511628211.
function canvasFrame(rgba) {
  const colourOf = new Map(PALETTE.map((rgb, index) => [rgb, index]));
  const mask = (1n << 64n) - 1n;
  let hash = 14695981039346656037n;
  for (let at = 0; at < rgba.length; at += 4) {
    const colour = colourOf.get((rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]);
    assert.notEqual(colour, undefined, `pixel ${at / 4} is no colour of the palette`);
    hash = ((hash ^ BigInt(colour)) * 1099511628211n) & mask;
  }
  return hash.toString(16).padStart(16, '0');
}

// The pictures a replay says its session showed, in order, each once however many times in a row.
function recordedFrames(text) {
  const frames = [];
  for (const line of text.split('\n')) {
    const words = line.split(/[ \t]+/);
    const frame = words[0] === 'pause' ? words[3] : (words[0] === 'wait' || words[0] === 'poll') ? words[2] : null;
    if (frame && frames[frames.length - 1] !== frame) frames.push(frame);
  }
  return frames;
}

let browser;
let server;

before(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run scripts/web.sh`);
  if (!fs.existsSync(replayFrames)) throw new Error(`no ${replayFrames}: build the tests`);
  server = await startServer(site, 0);
  browser = await web.launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

async function openGame(page) {
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(server.url);
  await web.untilWaiting(page);
  return problems;
}

// What the page keeps of the game's folder between visits, as its copy in localStorage holds it.
async function storedFolder(page) {
  return page.evaluate(() => localStorage.getItem('delvaro-folder:/delvaro'));
}

test('a replay recorded by the native game plays on the page, every picture as recorded', async () => {
  const file = path.join(work, 'native.replay');
  execFileSync(replayFrames, ['record', file]);
  const text = fs.readFileSync(file, 'latin1');
  const frames = recordedFrames(text);
  assert.ok(frames.length > 50, 'the native session shows many pictures');

  const page = await browser.context.newPage();
  const problems = await openGame(page);
  const folderBefore = await storedFolder(page);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#play-replay')]);
  await Promise.all([page.waitForEvent('load'), chooser.setFiles(file)]);
  await page.waitForFunction(() => window.delvaroReplayProgress &&
    window.delvaroReplayProgress.title.startsWith('DELVARO replay: '), null, { timeout: 60000, polling: 50 });
  const progress = await page.evaluate(() => Object.assign({}, window.delvaroReplayProgress));
  // A picture other than the recorded one would have refused the replay at its line.
  assert.equal(progress.title, 'DELVARO replay: ended, press a key', progress.line);
  assert.equal(progress.line, 'The replay of native.replay has ended. Press a key.');
  assert.equal(await page.title(), 'DELVARO replay: ended, press a key');
  assert.equal(canvasFrame(await web.canvasPixels(page)), frames[frames.length - 1]);
  // The playback saved its table to a copy of its own: the page's stored folder is as it was.
  assert.equal(await storedFolder(page), folderBefore);

  // A key ends it, and the page starts a game of the player's own again.
  await Promise.all([page.waitForEvent('load'), web.press(page, 'Enter')]);
  await web.untilWaiting(page);
  assert.equal(await page.evaluate(() => window.delvaroReplayProgress.mode), 'recording');
  assert.equal(await page.title(), 'DELVARO');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a replay the page refuses says the file, the line and why, and the page plays on', async () => {
  const file = path.join(work, 'future.replay');
  fs.writeFileSync(file, 'DELVARO replay 9\nscores missing\nend\n');
  const page = await browser.context.newPage();
  await openGame(page);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#play-replay')]);
  await Promise.all([page.waitForEvent('load'), chooser.setFiles(file)]);
  await web.untilWaiting(page);
  // The replays' line of the status line under the canvas.
  assert.equal(await page.textContent('#status [data-topic="replay"]'),
    'Not played: future.replay: line 1: a replay of version 9, and this game plays version 1');

  // Refused at a later line: a picture recorded by another build (its hash changed here) is no end of the
  // replay, and the page says so until a key ends the hold.
  const recorded = path.join(work, 'recorded.replay');
  execFileSync(replayFrames, ['record', recorded]);
  const lines = fs.readFileSync(recorded, 'latin1').split('\n');
  const waits = lines.map((line, index) => (line.startsWith('wait ') ? index : -1)).filter((index) => index >= 0);
  const changed = waits[10];
  const words = lines[changed].split(' ');
  words[2] = words[2] === '0'.repeat(16) ? '1'.repeat(16) : '0'.repeat(16);
  lines[changed] = words.join(' ');
  const other = path.join(work, 'other-build.replay');
  fs.writeFileSync(other, lines.join('\n'), 'latin1');
  const [otherChooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#play-replay')]);
  await Promise.all([page.waitForEvent('load'), otherChooser.setFiles(other)]);
  await page.waitForFunction(() => window.delvaroReplayProgress &&
    window.delvaroReplayProgress.title.startsWith('DELVARO replay: '), null, { timeout: 60000, polling: 50 });
  await web.untilWaiting(page);
  const expected = `Refused: other-build.replay: line ${changed + 1}: the game showed another picture than the one ` +
    'recorded. Press a key.';
  assert.equal(await page.title(), 'DELVARO replay: refused, press a key');
  assert.equal(await page.textContent('#status [data-topic="replay"]'), expected);
  await page.close();
});

test('a session played on the page and downloaded plays back in the native game, picture for picture', async () => {
  const page = await browser.context.newPage();
  const problems = await openGame(page);
  // Help, Beginner, a move, a mark, Magnetic Detection and its pause, finished, the review, a name, no
  // deletion, and Q.
  await pressAndWait(page, 'Enter', '1', 'Enter', 'ArrowRight', 'ArrowDown', 'x', 'ArrowLeft', 'm', 'Enter', 'f',
    'Enter', 'Enter', 'x');
  await web.typeText(page, 'WEB');
  await web.untilWaiting(page);
  await pressAndWait(page, 'Enter', 'Enter', 'Q');
  await web.press(page, 'Enter');
  await page.waitForFunction(() => window.delvaroProgress.ended, null, { timeout: 20000, polling: 20 });

  const download = page.waitForEvent('download', { timeout: 5000 });
  await page.click('#download-replay');
  const saved = await download;
  assert.match(saved.suggestedFilename(), /^delvaro-\d{4}-\d\d-\d\d-\d{4}\.replay$/);
  const file = path.join(work, 'browser.replay');
  fs.copyFileSync(await saved.path(), file);
  const text = fs.readFileSync(file, 'latin1');
  assert.match(text, /^DELVARO replay 1\n# recorded by delvaro [0-9.]+ in a browser\nscores missing\n/);
  assert.ok(text.endsWith('\nend\n'), 'the replay of an ended session has its end');
  const frames = recordedFrames(text);
  // The canvas ends on the session's last picture, which the replay holds too.
  assert.equal(canvasFrame(await web.canvasPixels(page)), frames[frames.length - 1]);

  const played = spawnSync(replayFrames, ['play', file], { encoding: 'latin1' });
  const lines = played.stdout.trim().split('\n');
  assert.equal(lines[lines.length - 1], 'held', played.stdout.slice(-200));
  assert.equal(played.status, 0);
  assert.deepEqual(lines.slice(0, -1), frames);
  assert.deepEqual(problems, []);
  await page.close();
});
