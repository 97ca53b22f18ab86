// DELVARO on a phone, in Debian's headless Chromium with touch emulation: a 390 x 844 screen at three device
// pixels per CSS pixel with a mobile user agent, upright and on its side. The pad's keys by their
// accessible names and sizes, and the keys it offers at each prompt; a whole Beginner game played by taps
// and typed text alone (the device's keyboard as Input.insertText and its editing commands), checked
// against the desktop's reference images and the e2e tools' screen checks; the table stored with the typed
// name; taps on the board's cells at every skill level; Q's second tap; the layout kept at the end of a
// game; the footer's controls behind the Menu key; the picture's size and sharpness in both orientations;
// a keyboard attached to the tablet; and a desktop page with no pad at all.
//
// usage: node --test tests/web/touch.test.js   (the same variables as browser.test.js)
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, describe, test } = require('node:test');
const { chromium } = require('playwright-core');

const { startServer } = require('../../scripts/web-server.js');
const web = require('./support.js');
const { stoppedClock } = web;

const site = process.env.DELVARO_WEB_SITE || path.join(web.repo, 'build-web/site');
const output = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-touch-test-'));

const UPRIGHT = { width: 390, height: 844 };
const ON_ITS_SIDE = { width: 844, height: 390 };
const LARGER_PHONE = { width: 430, height: 932 };
const SMALL_ON_ITS_SIDE = { width: 667, height: 375 };
const DEVICE_PIXELS = 3;
const MOBILE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/120.0.0.0 Mobile Safari/537.36';
// The common size of a touch target, in CSS pixels.
const SMALLEST_KEY = 44;
// Boxes are read back through the emulated phone's page scale, which a turn of the phone can leave a few
// millionths off 1: a key is as large as its style makes it when it is within one layout unit (1/64 CSS
// pixel) of the size.
const atLeast = (size, smallest) => size >= smallest - 1 / 64;
// The pad's keys in play by their accessible names.
const PAD_KEYS = ['Up', 'Down', 'Left', 'Right', 'Enter', 'X', '?', 'M', 'F', 'H', 'Q'];
// What the pad offers at each prompt, in the page's order (the cursor keys' place, then the commands'),
// the switches always last.
const SWITCHES = ['Keyboard', 'Full screen'];
const KEYS_AT = {
  'press-enter': ['Enter', ...SWITCHES],
  'skill-level': ['1 Beginner', '2 Novice', '3 Expert', ...SWITCHES],
  'play': ['Up', 'Left', 'Enter', 'Right', 'Down', 'X', '?', 'M', 'F', 'H', 'Q', ...SWITCHES],
  'review-views': ['Enter', 'X', ...SWITCHES],
  'player-name': ['Enter', ...SWITCHES],
  'deletion': ['Enter', ...SWITCHES],
  'run-again': ['R Run again', 'Q Quit', ...SWITCHES],
  'ended': ['Enter', ...SWITCHES],
};
// The skill levels' boards: rows and columns.
const BOARDS = { 1: [6, 12], 2: [9, 24], 3: [13, 36] };
// The centre of board cell (r, c) on the 640 x 480 screen: (36 + 16(c - 1), 39 + 16(r - 1)).
const cellCentre = (row, column) => [36 + 16 * (column - 1), 39 + 16 * (row - 1)];
// A covered cell's state code, as the game reports its board.
const COVERED = 13;

const helpPrompt = 'Press Enter to clear Help.? ';
const skillPrompt = 'Enter a number? ';
const pausePrompt = 'Press Enter to continue. Your score has been reduced? ';
const reviewExitPrompt = 'Press Enter to toggle between your results & actual. [X] to Exit? ';
const runAgainPrompt = '   Enter [R] to run again or [Q] to quit? ';
const deletionPrompt = 'To delete names from this list, enter the name [or press Enter]? ';

// A whole number as the game prints it: the sign position (blank or -), the digits, a trailing blank.
function numberText(value) {
  return value < 0 ? `${value} ` : ` ${value} `;
}

// The review's summary line: mines, mines marked, the score when it differs, the skill level.
function summaryLine(mines, found, score, skill) {
  let line = `${numberText(mines)} Mines. You found${numberText(found)}`;
  if (found !== score) line += `  Score reduced to${numberText(score)}`;
  return `${line}  Skill level ${numberText(skill)}`;
}

// A row of the score table's screen: the row number and the name up to the next print zone (columns 1,
// 15, 29, 43, 57, 71), WIN, LOSS and FOUND with their spacers, TIME and POINTS each up to the next zone,
// then AVG.
function tableRow(row, name, win, loss, found, time, points, average) {
  let line = numberText(row) + name;
  const padToZone = () => {
    const column = [...line].length + 1;
    const zone = [15, 29, 43, 57, 71].find((start) => start > column) || 71;
    line += ' '.repeat(Math.max(0, zone - column));
  };
  padToZone();
  line += `${numberText(win)}   ${numberText(loss)}    ${numberText(found)}   ${numberText(time)}`;
  padToZone();
  line += numberText(points);
  padToZone();
  return line + numberText(average);
}

// Text position of a board cell: row r at text row r + 2, column c at text column 2c + 3.
const cellTextRow = (row) => row + 2;
const cellTextColumn = (column) => 2 * column + 3;

// A phone: Chromium's device emulation with a mobile viewport, touch and the user agent, on a fresh
// profile (its IndexedDB lasts for the browser's life).
async function launchPhone() {
  const profile = web.freshProfile();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: web.chromiumOnPath(),
    ignoreDefaultArgs: true,
    args: [...web.chromiumSwitches(profile), 'about:blank'],
    headless: true,
    viewport: UPRIGHT,
    deviceScaleFactor: DEVICE_PIXELS,
    isMobile: true,
    hasTouch: true,
    userAgent: MOBILE_AGENT,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A tap where a finger would make it: a touch and its end, through the DevTools protocol.
async function tapAt(page, x, y) {
  const session = await page.context().newCDPSession(page);
  // A key that starts the page again (Enter once the game has ended) reloads it at the touch: the lift then
  // goes to a page that is being replaced, and Chromium may never answer for it. The tap is over once the
  // new page is there.
  let navigated = null;
  const replaced = new Promise((resolve) => {
    navigated = (frame) => {
      if (frame === page.mainFrame()) resolve();
    };
    page.on('framenavigated', navigated);
  });
  try {
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await Promise.race([session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }), replaced]);
  } finally {
    page.off('framenavigated', navigated);
    await session.detach().catch(() => {});
  }
}

async function tapMiddleOf(page, locator) {
  const box = await locator.boundingBox();
  assert.ok(box, 'the element is on the page');
  await tapAt(page, box.x + box.width / 2, box.y + box.height / 2);
}

// A pad key, found by its accessible name alone, tapped; then until the game waits again.
function padKey(page, name) {
  return page.getByRole('button', { name, exact: true });
}

async function tapKeys(page, ...names) {
  for (const name of names) {
    await tapMiddleOf(page, padKey(page, name));
    await web.untilWaiting(page);
  }
}

// The pad's keys shown now, by their accessible names, with their boxes.
async function shownPadKeys(page) {
  return page.evaluate(() => [...document.querySelectorAll('.delvaro-pad button')]
    .filter((button) => button.getClientRects().length > 0)
    .map((button) => {
      const box = button.getBoundingClientRect();
      return { name: button.getAttribute('aria-label') || button.textContent, x: box.x, y: box.y,
        width: box.width, height: box.height };
    }));
}

async function expectPadKeys(page, prompt) {
  assert.deepEqual((await shownPadKeys(page)).map((key) => key.name), KEYS_AT[prompt], `the pad at ${prompt}`);
}

async function untilPrompt(page, prompt) {
  await page.waitForFunction((name) => window.delvaroPlay.state.prompt === name, prompt);
}

// The keys the page's key listener saw since the last call: [key, Shift].
async function startKeyLog(page) {
  await page.evaluate(() => {
    window.keysSeen = [];
    window.keyTimes = [];
    if (window.keyLogged) return;
    window.keyLogged = true;
    window.addEventListener('keydown', (event) => {
      window.keysSeen.push([event.key, event.code, event.shiftKey, event.defaultPrevented, event.repeat]);
      window.keyTimes.push(performance.now());
    });
  });
}

async function takeKeyLog(page) {
  return page.evaluate(() => {
    const seen = window.keysSeen;
    window.keysSeen = [];
    return seen;
  });
}

// A moment for anything a tap set off: two frames and a task after them.
async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 50)));
  }));
}

// A tap on a point of the game's 640 x 480 screen, wherever the page shows the picture.
async function tapScreenPoint(page, x, y) {
  const picture = await shownPicture(page);
  await tapAt(page, picture.x + (x + 0.5) * picture.width / 640, picture.y + (y + 0.5) * picture.height / 480);
}

// The element that shows the picture: the game's canvas, or the fitted picture drawn from it.
async function shownPicture(page) {
  return page.evaluate(() => {
    const candidates = [document.getElementById('screen'), document.querySelector('.delvaro-fitted-picture')];
    const shown = candidates.filter((element) => element && element.getClientRects().length > 0);
    if (shown.length !== 1) return { count: shown.length };
    const box = shown[0].getBoundingClientRect();
    return { count: 1, id: shown[0].id, x: box.x, y: box.y, width: box.width, height: box.height,
      right: box.right, bottom: box.bottom, backingWidth: shown[0].width, backingHeight: shown[0].height,
      viewportWidth: innerWidth, viewportHeight: innerHeight };
  });
}

// A tap on the picture, which brings up the device's keyboard: the focus in an editable field.
async function tapPicture(page) {
  await tapMiddleOf(page, page.locator('#stage'));
  return page.evaluate(() => {
    const field = document.activeElement;
    return field && field.tagName === 'TEXTAREA' ? {
      autocomplete: field.getAttribute('autocomplete'), autocorrect: field.getAttribute('autocorrect'),
      autocapitalize: field.getAttribute('autocapitalize'), spellcheck: field.spellcheck,
    } : null;
  });
}

// The device's keyboard: text committed as an input method commits it, or a word still being composed.
async function commitText(page, text) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send('Input.insertText', { text });
  } finally {
    await session.detach();
  }
}

async function insertText(page, text) {
  await commitText(page, text);
  await web.untilWaiting(page);
}

async function compose(page, text) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  } finally {
    await session.detach();
  }
  await web.untilWaiting(page);
}

// A phone keyboard's Backspace: a key-down with key code 229, which names no key, and the editing
// command it carries out in the field.
async function phoneBackspace(page) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified',
      windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229, commands: ['deleteBackward'] });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified',
      windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 });
  } finally {
    await session.detach();
  }
  await web.untilWaiting(page);
}

async function expectReference(page, name) {
  assert.equal(web.compareWithReference(await web.canvasPixels(page), name, output), '', name);
}

async function expectScreen(page, ...checks) {
  assert.equal(web.screenCheck(await web.canvasPixels(page), checks.flat(), output), '');
}

// The delvaro_screen_check arguments that a review view shows for the game, from delvaro_field_plan.
function reviewView(kind, cells, game) {
  const { execFileSync } = require('child_process');
  const plan = process.env.DELVARO_FIELD_PLAN || path.join(web.repo, 'build-test/tests/e2e/delvaro_field_plan');
  return execFileSync(plan, ['view', kind, '1', ...cells, '--', game], { encoding: 'utf8' })
    .split('\n').filter((line) => line !== '');
}

// The files of the game's folder as IndexedDB holds them (the module's IDBFS: one record a path).
async function storedFiles(page) {
  const files = await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('/delvaro');
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
    request.onupgradeneeded = () => reject(new Error('upgrade ' + request.result.version));
    request.onsuccess = () => {
      const database = request.result;
      let store;
      try { store = database.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA'); } catch (e) { reject(e); return; }
      const paths = store.getAllKeys();
      const records = store.getAll();
      records.onsuccess = () => {
        database.close();
        try {
          const found = {};
          paths.result.forEach((name, index) => {
            const contents = records.result[index].contents;
            if (contents) found[name] = Array.from(contents, (byte) => byte & 0xFF);
          });
          resolve(found);
        } catch (error) {
          reject(error);
        }
      };
      records.onerror = () => reject(records.error);
    };
  }));
  return Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The picture's place, checked against the rules: shown once, whole inside the viewport, on whole device
// pixels in the picture's 4 : 3, and clear of every key of the pad shown.
async function checkPicture(page) {
  const picture = await shownPicture(page);
  assert.equal(picture.count, 1, 'one element shows the picture');
  assert.ok(picture.x >= 0 && picture.y >= 0 && picture.right <= picture.viewportWidth + 0.01 &&
            picture.bottom <= picture.viewportHeight + 0.01, `inside the viewport: ${JSON.stringify(picture)}`);
  const deviceWidth = picture.width * DEVICE_PIXELS;
  const deviceHeight = picture.height * DEVICE_PIXELS;
  assert.ok(Math.abs(deviceWidth - Math.round(deviceWidth)) < 0.05, `${deviceWidth} device pixels wide`);
  assert.equal(Math.round(deviceWidth) * 3, Math.round(deviceHeight) * 4, 'the picture is 4 : 3');
  for (const key of await shownPadKeys(page)) {
    assert.ok(!overlaps(key, picture), `${key.name} lies beside the picture, not over it`);
  }
  return picture;
}

// Every pixel of the fitted picture is the game's pixel it covers: drawn at a whole scale, square pixels.
async function fittedPictureIsSquarePixels(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const fitted = document.querySelector('.delvaro-fitted-picture');
    const scale = fitted.width / screen.width;
    if (!Number.isInteger(scale) || fitted.height !== screen.height * scale) return `scale ${scale}`;
    const source = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const drawn = fitted.getContext('2d').getImageData(0, 0, fitted.width, fitted.height).data;
    for (let y = 0; y < fitted.height; y++) {
      for (let x = 0; x < fitted.width; x++) {
        const at = (y * fitted.width + x) * 4;
        const from = (Math.floor(y / scale) * screen.width + Math.floor(x / scale)) * 4;
        for (let channel = 0; channel < 3; channel++) {
          if (drawn[at + channel] !== source[from + channel]) return `pixel (${x}, ${y}) differs`;
        }
      }
    }
    return '';
  });
}

let phone;
let server;

before(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run scripts/web.sh`);
  server = await startServer(site, 0);
  phone = await launchPhone();
  await phone.context.addInitScript(stoppedClock);
  // The phone's browser lets the page keep the screen awake, as a phone's browser does for a page in view
  // (headless Chromium asks for leave first).
  const session = await phone.context.newCDPSession(phone.context.pages()[0] || await phone.context.newPage());
  try {
    await session.send('Browser.setPermission', { permission: { name: 'screen-wake-lock' }, setting: 'granted' });
  } finally {
    await session.detach();
  }
});

after(async () => {
  if (phone) await phone.close();
  if (server) server.close();
});

describe('DELVARO on a phone, by touch', () => {
  let page;
  const problems = [];

  test('the pad shows every key by its name, each at least 44 x 44 CSS pixels, below the picture', async () => {
    page = await phone.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(server.url);
    await web.untilWaiting(page);
    await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
    await expectReference(page, 'startup-help');
    // The help asks for Enter, the skill prompt for a level: the pad offers those, and then the play keys.
    await expectPadKeys(page, 'press-enter');
    await tapKeys(page, 'Enter');
    await untilPrompt(page, 'skill-level');
    await expectPadKeys(page, 'skill-level');
    await tapKeys(page, '1 Beginner');
    await untilPrompt(page, 'play');
    await expectScreen(page, 'text', 30, 6, 'Press [H] for Help');
    await expectPadKeys(page, 'play');
    for (const name of PAD_KEYS) {
      const key = padKey(page, name);
      assert.equal(await key.count(), 1, `one key named ${name}`);
      const look = await key.evaluate((button) => {
        const style = getComputedStyle(button);
        const box = button.getBoundingClientRect();
        return { tag: button.tagName, type: button.type, width: box.width, height: box.height,
          touchAction: style.touchAction, userSelect: style.userSelect || style.webkitUserSelect };
      });
      assert.equal(look.tag, 'BUTTON', name);
      assert.equal(look.type, 'button', name);
      assert.ok(atLeast(look.width, SMALLEST_KEY) && atLeast(look.height, SMALLEST_KEY), `${name}: ${look.width} x ${look.height}`);
      assert.equal(look.touchAction, 'manipulation', name);
      assert.equal(look.userSelect, 'none', name);
    }
    // Upright, the picture takes the whole width and the pad lies under it.
    const picture = await checkPicture(page);
    assert.ok(picture.width >= 0.9 * UPRIGHT.width, `${picture.width} CSS pixels wide`);
    const up = await padKey(page, 'Up').boundingBox();
    assert.ok(up.y >= picture.bottom, 'the pad lies below the picture');
    assert.equal(await fittedPictureIsSquarePixels(page), '');
    // The game's part of the page takes no pinch, double tap or pan, and the page neither bounces nor
    // refreshes when pulled.
    assert.deepEqual(await page.evaluate(() => [
      getComputedStyle(document.getElementById('stage')).touchAction,
      getComputedStyle(document.querySelector('.delvaro-pad-arrows')).touchAction,
      getComputedStyle(document.documentElement).overscrollBehaviorY,
      getComputedStyle(document.body).overscrollBehaviorY,
      document.querySelector('meta[name=viewport]').content.split(/,\s*/).includes('viewport-fit=cover')]),
    ['none', 'none', 'none', 'none', true]);
  });

  test('each key of the pad sends the game its key, through the page\'s key listener', async () => {
    // Seen where the page's listener sees keys: the key, its place, Shift, whether the game took it, and
    // whether it repeats a held key. In play on the Beginner board of 1@10:00:00, the cursor on its start
    // cell (2, 6): round and back, then (2, 7), which has no mine around it, uncovered, marked and queried;
    // Magnetic Detection and its pause; the help and its Enter.
    await startKeyLog(page);
    await tapKeys(page, 'Up', 'Left', 'Down', 'Right', 'Right', 'Enter', 'X', '?', 'M');
    await untilPrompt(page, 'press-enter');
    await expectPadKeys(page, 'press-enter');
    await tapKeys(page, 'Enter');
    await untilPrompt(page, 'play');
    await tapKeys(page, 'H');
    await untilPrompt(page, 'press-enter');
    await tapKeys(page, 'Enter');
    await untilPrompt(page, 'play');
    assert.deepEqual(await takeKeyLog(page), [
      ['ArrowUp', 'ArrowUp', false, true, false], ['ArrowLeft', 'ArrowLeft', false, true, false],
      ['ArrowDown', 'ArrowDown', false, true, false], ['ArrowRight', 'ArrowRight', false, true, false],
      ['ArrowRight', 'ArrowRight', false, true, false], ['Enter', 'Enter', false, true, false],
      ['x', 'KeyX', false, true, false], ['?', 'Slash', true, true, false], ['m', 'KeyM', false, true, false],
      ['Enter', 'Enter', false, true, false], ['h', 'KeyH', false, true, false], ['Enter', 'Enter', false, true, false]]);
    // F ends the search: Enter goes on to the review, which asks for Enter and X, and the pad offers just
    // those.
    await tapKeys(page, 'F');
    await untilPrompt(page, 'press-enter');
    await tapKeys(page, 'Enter');
    await untilPrompt(page, 'review-views');
    await expectPadKeys(page, 'review-views');
    assert.deepEqual(await takeKeyLog(page), [['f', 'KeyF', false, true, false], ['Enter', 'Enter', false, true, false]]);
    // The review takes keys, not a typed line: a tap on the picture brings up no keyboard and sends nothing.
    await tapScreenPoint(page, 320, 240);
    await settle(page);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    assert.deepEqual(await takeKeyLog(page), []);
    // An arrow held down repeats, as a keyboard's key does, until the finger lifts (a new game, in play).
    await page.reload();
    await web.untilWaiting(page);
    await tapKeys(page, 'Enter', '1 Beginner');
    await untilPrompt(page, 'play');
    await startKeyLog(page);
    const right = await padKey(page, 'Right').boundingBox();
    const session = await page.context().newCDPSession(page);
    try {
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart',
        touchPoints: [{ x: right.x + right.width / 2, y: right.y + right.height / 2 }] });
      await page.waitForFunction(() => window.keysSeen.length >= 3);
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    } finally {
      await session.detach();
    }
    const [touched, first, second] = await page.evaluate(() => window.keyTimes.slice(0, 3));
    const held = (await takeKeyLog(page)).slice(0, 3);
    assert.deepEqual(held, [['ArrowRight', 'ArrowRight', false, true, false],
      ['ArrowRight', 'ArrowRight', false, true, true], ['ArrowRight', 'ArrowRight', false, true, true]]);
    // As the PC's keys repeat by default: the first repeat half a second after the touch, then about
    // eleven a second (a timer never fires early, so these are the least the gaps can be).
    assert.ok(first - touched >= 495, `the first repeat ${first - touched} ms after the touch`);
    assert.ok(second - first >= 85, `the next ${second - first} ms after it`);
    // The keys went to the help prompt as typed there; a new start of the page begins the game afresh.
    await page.reload();
    await web.untilWaiting(page);
    await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
  });

  test('a whole Beginner game by taps and the device\'s keyboard, from the help to the stored table', async () => {
    // The field of 1@10:00:00 (delvaro_field_plan): 9 mines, the start cell (2, 6), no mine around (2, 7),
    // a mine on (2, 9), none around (2, 11).
    const game = '1@10:00:00';
    const [plan] = web.planGames(game);
    assert.deepEqual([plan.mines, plan.start], [9, [2, 6]]);

    await expectReference(page, 'startup-help');
    await expectScreen(page, 'text', 26, 5, helpPrompt);
    await tapKeys(page, 'Enter');
    await expectReference(page, 'startup-skill-prompt');
    // A key of the pad: the screen is kept awake while the game goes on.
    await page.waitForFunction(() => window.delvaroTouch.keepsScreenAwake());

    // A tap on the picture: the device's keyboard, in a field that corrects and capitalises nothing.
    assert.deepEqual(await tapPicture(page),
      { autocomplete: 'off', autocorrect: 'off', autocapitalize: 'off', spellcheck: false });
    // € is not in the PC's font: refused with the bell; 1 and the line break answer the prompt.
    const bellsBefore = (await web.progressOf(page)).bells;
    await insertText(page, '\u20AC');
    assert.equal((await web.progressOf(page)).bells - bellsBefore, 1, 'one bell for €');
    await insertText(page, '1');
    await expectScreen(page, 'text', 21, 5, `${skillPrompt}1`);
    await insertText(page, '\n');
    await expectScreen(page, 'text', 30, 6, 'Press [H] for Help');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY',
      'the device\'s keyboard went away with the line');

    // A move and Enter: (2, 7) shows 0. Two more and X marks the mine on (2, 9); ? queries (2, 10).
    await tapKeys(page, 'Right', 'Enter');
    await tapKeys(page, 'Right', 'Right', 'X', 'Right', '?', 'Right');
    await expectScreen(page, 'text', 1, 65, 'Score 1 ');
    // Magnetic Detection on (2, 11): no mine around it, the pause, a point off the score.
    await tapKeys(page, 'M');
    await expectScreen(page, 'text', 25, 1, pausePrompt,
      'glyph', cellTextRow(2), cellTextColumn(11), '0', 6, 0, 15);
    await tapKeys(page, 'Enter');
    await expectScreen(page, 'text', 1, 65, 'Score 0 ');
    // The help, and Enter to clear it.
    await tapKeys(page, 'H');
    await expectScreen(page, 'text', 26, 5, helpPrompt);
    await tapKeys(page, 'Enter');

    // F at 10:00:20: the review, its real layout, then the player's board.
    await page.evaluate(() => window.setTestClock(10, 0, 20));
    await tapKeys(page, 'F');
    await expectScreen(page, 'text', 28, 1, reviewExitPrompt);
    await tapKeys(page, 'Enter');
    const cells = ['2,7=0', '2,9=X', '2,10=?'];
    await expectScreen(page, 'text', 1, 1, summaryLine(9, 1, 0, 1), reviewView('actual', cells, game));
    await tapKeys(page, 'Enter');
    await expectScreen(page, reviewView('player', cells, game));
    await tapKeys(page, 'X');
    await expectScreen(page, 'text', 25, 1, 'Name? ');
    // A name can only be typed: the device's keyboard is up at once, and the pad offers Enter.
    await expectPadKeys(page, 'player-name');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'TEXTAREA');

    // The name, as a phone keyboard types it: a word composed, corrected (the e taken back for é) and
    // committed, a character too many taken back with the keyboard's Backspace, and the keyboard's Enter.
    assert.ok(await tapPicture(page), 'a tap on the picture keeps the device\'s keyboard up');
    await compose(page, 'Z');
    await compose(page, 'Zo');
    await compose(page, 'Zoe');
    await expectScreen(page, 'text', 25, 1, 'Name? Zoe');
    await insertText(page, 'Zo\u00E9');
    await expectScreen(page, 'text', 25, 1, 'Name? Zo\u00E9 ');
    await insertText(page, 'y');
    await phoneBackspace(page);
    await expectScreen(page, 'text', 25, 1, 'Name? Zo\u00E9 ');
    await insertText(page, '\n');

    // Finished with one mine of nine marked and one detection: the score 0 as FOUND, neither won nor lost,
    // the points the score - 1, in 20 seconds: a rating of -1 * 10000 / 20.
    await expectScreen(page, 'text', 3, 1, tableRow(1, 'Zo\u00E9', 0, 0, 0, 20, -1, -500),
      'text', 4, 1, deletionPrompt);
    await expectPadKeys(page, 'deletion');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'TEXTAREA');
    const syncsBefore = (await web.progressOf(page)).syncs;
    await tapKeys(page, 'Enter');
    await expectScreen(page, 'text', 5, 1, runAgainPrompt);
    // R and Q answer it; the device's keyboard went away with the line, and comes at a tap on the picture.
    await expectPadKeys(page, 'run-again');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    await page.waitForFunction((count) => window.delvaroProgress.syncs > count, syncsBefore);
    // q and the keyboard's Enter end the program.
    assert.ok(await tapPicture(page));
    await insertText(page, 'q');
    await commitText(page, '\n');
    await page.waitForFunction(() => window.delvaroProgress.ended);
    await expectScreen(page, 'text', 5, 1, `${runAgainPrompt}q`);
    // The game has ended: the screen may sleep again.
    await page.waitForFunction(() => !window.delvaroTouch.keepsScreenAwake());
    assert.deepEqual(problems, []);
  });

  test('the picture as large as the screen allows, upright and on its side, laid out again on turning',
    async () => {
      await page.reload();
      await web.untilWaiting(page);
      await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
      const upright = await checkPicture(page);
      assert.ok(upright.width >= 0.9 * UPRIGHT.width, `upright: ${upright.width} of ${UPRIGHT.width}`);

      await page.setViewportSize(ON_ITS_SIDE);
      await page.waitForFunction(() => innerWidth > innerHeight);
      await page.waitForFunction((oldWidth) => {
        const shown = [...document.querySelectorAll('canvas')].find((element) => element.getClientRects().length);
        return shown && shown.getBoundingClientRect().width !== oldWidth;
      }, upright.width);
      const sideways = await checkPicture(page);
      assert.ok(sideways.height >= 0.75 * ON_ITS_SIDE.height,
        `on its side: ${sideways.height} of ${ON_ITS_SIDE.height}`);
      // The cursor keys' pad to the left of the picture, the commands' to its right.
      const arrows = await page.locator('.delvaro-pad-arrows').boundingBox();
      const commands = await page.locator('.delvaro-pad-commands').boundingBox();
      assert.ok(arrows.x + arrows.width <= sideways.x && commands.x >= sideways.right);
      if (sideways.id !== 'screen') assert.equal(await fittedPictureIsSquarePixels(page), '');
      // A smaller phone on its side, 667 x 375: the keys keep their 44 pixels, the picture three quarters
      // of the height.
      await page.setViewportSize(SMALL_ON_ITS_SIDE);
      await page.waitForFunction(() => innerWidth === 667);
      await page.waitForFunction((oldHeight) => {
        const shown = [...document.querySelectorAll('canvas')].find((element) => element.getClientRects().length);
        return shown && shown.getBoundingClientRect().height !== oldHeight;
      }, sideways.height);
      const small = await checkPicture(page);
      assert.ok(small.height >= 0.75 * SMALL_ON_ITS_SIDE.height,
        `on its side: ${small.height} of ${SMALL_ON_ITS_SIDE.height}`);
      for (const key of await shownPadKeys(page)) {
        assert.ok(atLeast(key.width, SMALLEST_KEY) && atLeast(key.height, SMALLEST_KEY), `${key.name}: ${key.width} x ${key.height}`);
      }

      // A larger phone, 430 CSS pixels wide: twice the picture, 1280 of its 1290 device pixels, fills most
      // of the width, and the picture keeps that whole-number scale on the game's own canvas.
      await page.setViewportSize(LARGER_PHONE);
      await page.waitForFunction(() => document.getElementById('screen').getClientRects().length === 1);
      const larger = await checkPicture(page);
      assert.deepEqual([larger.id, Math.round(larger.width * DEVICE_PIXELS)], ['screen', 1280]);

      await page.setViewportSize(UPRIGHT);
      await page.waitForFunction(() => innerWidth < innerHeight);
      await page.waitForFunction((oldHeight) => {
        const shown = [...document.querySelectorAll('canvas')].find((element) => element.getClientRects().length);
        return shown && shown.getBoundingClientRect().height !== oldHeight;
      }, larger.height);
      assert.deepEqual(await checkPicture(page), upright);
    });

  test('a keyboard attached to the tablet plays as on the desktop, and a touch brings the pad back',
    async () => {
      await web.press(page, 'Enter');
      await web.untilWaiting(page);
      await expectReference(page, 'startup-skill-prompt');
      await page.waitForFunction(() => !document.documentElement.classList.contains('delvaro-touch'));
      assert.equal(await padKey(page, '1 Beginner').isVisible(), false);
      // The whole-number scale of the desktop: one game pixel to a device pixel on 390 CSS pixels.
      const picture = await shownPicture(page);
      assert.deepEqual([picture.id, Math.round(picture.width * DEVICE_PIXELS)], ['screen', 640]);
      await tapMiddleOf(page, page.locator('#stage'));
      await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
      assert.equal(await padKey(page, '1 Beginner').isVisible(), true);
      // That tap brought the pad back and nothing more: the device's keyboard stays away.
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
      await checkPicture(page);
      assert.deepEqual(problems, []);
    });

  test('the Keyboard key brings up the device\'s keyboard and puts it away; Full screen gives the page the screen',
    async () => {
      const focused = () => page.evaluate(() => document.activeElement.tagName);
      await tapMiddleOf(page, padKey(page, 'Keyboard'));
      assert.equal(await focused(), 'TEXTAREA');
      await tapMiddleOf(page, padKey(page, 'Keyboard'));
      assert.equal(await focused(), 'BODY');
      // This browser has the Fullscreen API, so the key is there; the whole page takes the screen, pad and all.
      assert.equal(await page.evaluate(() => document.fullscreenEnabled), true);
      await tapMiddleOf(page, padKey(page, 'Full screen'));
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
      await tapMiddleOf(page, padKey(page, 'Full screen'));
      await page.waitForFunction(() => document.fullscreenElement === null);
      assert.deepEqual(problems, []);
    });

  test('a tap on a cell moves the cursor exactly there at every skill level, and uncovers nothing',
    async () => {
      await page.reload();
      await web.untilWaiting(page);
      await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
      await startKeyLog(page);
      for (const level of [1, 2, 3]) {
        const [rows, columns] = BOARDS[level];
        await tapKeys(page, 'Enter');
        await untilPrompt(page, 'skill-level');
        await tapKeys(page, KEYS_AT['skill-level'][level - 1]);
        await untilPrompt(page, 'play');
        await takeKeyLog(page);
        const board = () => page.evaluate(() => {
          const shown = window.delvaroPlay.state.board;
          return { rows: shown.rows, columns: shown.columns, row: shown.cursorRow, column: shown.cursorColumn,
            states: Array.from(shown.states.slice(0, shown.rows * shown.columns)) };
        });
        const start = await board();
        assert.deepEqual([start.rows, start.columns], [rows, columns], `level ${level}'s board`);
        assert.ok(start.states.every((state) => state === COVERED), 'every cell covered at the start');
        const middle = [Math.ceil(rows / 2), Math.ceil(columns / 2)];
        let at = [start.row, start.column];
        for (const [row, column] of [[1, 1], [1, columns], [rows, columns], [rows, 1], middle]) {
          await tapScreenPoint(page, ...cellCentre(row, column));
          await page.waitForFunction(([r, c]) => {
            const shown = window.delvaroPlay.state.board;
            return shown.cursorRow === r && shown.cursorColumn === c && window.delvaroPlay.state.prompt === 'play' &&
              window.delvaroProgress.waiting;
          }, [row, column]);
          // Only arrow keys, the fewest that take the cursor there, as a player would press them.
          const keys = (await takeKeyLog(page)).map(([key]) => key);
          const rowKey = row < at[0] ? 'ArrowUp' : 'ArrowDown';
          const columnKey = column < at[1] ? 'ArrowLeft' : 'ArrowRight';
          assert.deepEqual(keys, [...Array(Math.abs(row - at[0])).fill(rowKey),
            ...Array(Math.abs(column - at[1])).fill(columnKey)], `level ${level}, to (${row}, ${column})`);
          at = [row, column];
        }
        // A tap on the cell under the cursor does nothing more: uncovering stays on Enter.
        await tapScreenPoint(page, ...cellCentre(...middle));
        // A tap on the picture off the board (the title row's corner) neither moves the cursor nor brings
        // up the device's keyboard, since the game asks for no typed line.
        await tapScreenPoint(page, 2, 2);
        await settle(page);
        assert.deepEqual(await takeKeyLog(page), []);
        assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
        const end = await board();
        assert.deepEqual([end.row, end.column], middle);
        assert.deepEqual(end.states, start.states, 'no cell uncovered or marked');
        await expectScreen(page, 'text', 30, 6, 'Press [H] for Help');

        // Q abandons the game only at its second tap. One tap alone, left for longer than the pad waits
        // for the second (three seconds), or followed by another key, sends nothing.
        const quit = page.locator('.delvaro-key-quit');
        await tapMiddleOf(page, quit);
        await settle(page);
        assert.deepEqual(await takeKeyLog(page), []);
        assert.equal(await quit.evaluate((button) => button.classList.contains('delvaro-confirming')), true);
        if (level === 1) {
          await page.waitForTimeout(3500);
          assert.equal(await quit.evaluate((button) => button.classList.contains('delvaro-confirming')), false);
          await tapMiddleOf(page, quit);
          await tapKeys(page, 'Left');
          await tapMiddleOf(page, quit);
          await settle(page);
          assert.deepEqual((await takeKeyLog(page)).map(([key]) => key), ['ArrowLeft']);
          assert.equal(await page.evaluate(() => window.delvaroPlay.state.prompt), 'play');
        }
        await tapMiddleOf(page, quit);
        await untilPrompt(page, 'run-again');
        assert.deepEqual((await takeKeyLog(page)).map(([key]) => key), ['q']);
        await expectPadKeys(page, 'run-again');
        await tapKeys(page, 'R Run again');
        await untilPrompt(page, 'press-enter');
        assert.deepEqual((await takeKeyLog(page)).map(([key]) => key), ['Escape', 'r', 'Enter']);
      }
      assert.deepEqual(problems, []);
    });

  // From a fresh start to the end of the program: the help, Beginner, Q twice, then Q Quit.
  async function toProgramEnd() {
    await page.reload();
    await web.untilWaiting(page);
    await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
    await tapKeys(page, 'Enter', '1 Beginner');
    await untilPrompt(page, 'play');
    await tapMiddleOf(page, page.locator('.delvaro-key-quit'));
    await tapMiddleOf(page, page.locator('.delvaro-key-quit'));
    await untilPrompt(page, 'run-again');
  }

  // Where the picture, the pads and the footer's Menu key are.
  async function layout() {
    return page.evaluate(() => Object.fromEntries(['#screen', '.delvaro-fitted-picture', '.delvaro-pad-arrows',
      '.delvaro-pad-commands', '.delvaro-menu-button', 'footer'].map((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return [selector, [box.x, box.y, box.width, box.height]];
    })));
  }

  for (const [orientation, size] of [['upright', UPRIGHT], ['on its side', ON_ITS_SIDE]]) {
    test(`the page keeps its layout when the game ends, ${orientation}`, async () => {
      await page.setViewportSize(size);
      await toProgramEnd();
      const before = await layout();
      await tapMiddleOf(page, padKey(page, 'Q Quit'));
      await page.waitForFunction(() => window.delvaroProgress.ended);
      assert.match(await page.locator('#status').innerText(), /DELVARO has ended\. Press Enter to play again\./);
      await settle(page);
      assert.deepEqual(await layout(), before);
      // What the page waits for now is Enter, which starts the game again.
      await expectPadKeys(page, 'ended');
      await tapMiddleOf(page, padKey(page, 'Enter'));
      await page.waitForFunction(() => !window.delvaroProgress || !window.delvaroProgress.ended);
      await web.untilWaiting(page);
      await expectReference(page, 'startup-help');
    });
  }

  for (const [orientation, size] of [['upright', UPRIGHT], ['on its side', ON_ITS_SIDE]]) {
    test(`the footer's controls are behind a Menu key of touch size, clear of the pad, ${orientation}`,
      async () => {
        await page.setViewportSize(size);
        await page.reload();
        await web.untilWaiting(page);
        await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
        await tapKeys(page, 'Enter', '1 Beginner');
        await untilPrompt(page, 'play');
        const controls = ['Download scores', 'Load scores…', 'Download replay', 'Play replay…'];
        for (const name of controls) assert.equal(await page.getByRole('button', { name }).isVisible(), false, name);
        const menu = page.getByRole('button', { name: 'Menu', exact: true });
        const menuBox = await menu.boundingBox();
        assert.ok(atLeast(menuBox.width, SMALLEST_KEY) && atLeast(menuBox.height, SMALLEST_KEY), JSON.stringify(menuBox));
        // Clear of the pad: no key of it within 8 CSS pixels of the Menu key.
        const near = { x: menuBox.x - 8, y: menuBox.y - 8, width: menuBox.width + 16, height: menuBox.height + 16 };
        for (const key of await shownPadKeys(page)) assert.ok(!overlaps(key, near), `${key.name} is clear of Menu`);
        await tapMiddleOf(page, menu);
        for (const name of controls) {
          const box = await page.getByRole('button', { name }).boundingBox();
          assert.ok(box && atLeast(box.height, SMALLEST_KEY) && atLeast(box.width, SMALLEST_KEY), `${name}: ${JSON.stringify(box)}`);
        }
        // A touch elsewhere closes the menu, and no key went to the game.
        await startKeyLog(page);
        await tapScreenPoint(page, 2, 2);
        await settle(page);
        for (const name of controls) assert.equal(await page.getByRole('button', { name }).isVisible(), false, name);
        assert.deepEqual(await takeKeyLog(page), []);
        await page.setViewportSize(UPRIGHT);
        assert.deepEqual(problems, []);
      });
  }
});

describe('DELVARO on a phone left alone', () => {
  test('the screen is kept awake while the player plays, and let sleep five minutes after the last touch',
    async () => {
      const idle = await launchPhone();
      try {
        const session = await idle.context.newCDPSession(idle.context.pages()[0] || await idle.context.newPage());
        try {
          await session.send('Browser.setPermission', { permission: { name: 'screen-wake-lock' }, setting: 'granted' });
        } finally {
          await session.detach();
        }
        // The page's clock runs as the test moves it on.
        await idle.context.clock.install();
        const page = await idle.context.newPage();
        await page.goto(server.url);
        await web.untilWaiting(page);
        await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch'));
        await tapMiddleOf(page, padKey(page, 'Enter'));
        await page.waitForFunction(() => window.delvaroTouch.keepsScreenAwake());
        await idle.context.clock.fastForward('04:50');
        assert.ok(await page.evaluate(() => window.delvaroTouch.keepsScreenAwake()), 'awake 4:50 after the touch');
        await idle.context.clock.fastForward('00:15');
        await page.waitForFunction(() => !window.delvaroTouch.keepsScreenAwake());
      } finally {
        await idle.close();
      }
    });
});

describe('DELVARO on a desktop page', () => {
  test('no pad (no button beyond the footer\'s), no text field and no touch style: the whole-number scale',
    async () => {
      const desktop = await web.launchBrowser();
      try {
        const page = await desktop.context.newPage();
        await page.goto(server.url);
        await web.untilWaiting(page);
        await page.click('#screen');
        const look = await page.evaluate(() => ({
          classes: document.documentElement.className,
          buttons: [...document.querySelectorAll('button')].filter((button) => !button.closest('footer'))
            .map((button) => button.textContent),
          fields: document.querySelectorAll('textarea').length,
          styleSheets: [...document.styleSheets].map((sheet) => sheet.href).filter((href) => href),
          focus: document.activeElement.tagName,
          width: document.getElementById('screen').getBoundingClientRect().width,
        }));
        // The page's own style sheet only, not the touch pad's; the keyboard's focus on the game's stage.
        assert.deepEqual(look, { classes: '', buttons: [], fields: 0,
          styleSheets: [`${server.url}page.css`], focus: 'DIV', width: 1280 });
        for (const name of PAD_KEYS) assert.equal(await padKey(page, name).count(), 0, name);
      } finally {
        await desktop.close();
      }
    });
});
