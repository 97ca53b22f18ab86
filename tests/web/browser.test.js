// DELVARO's browser build played in Debian's headless Chromium, from the static site served on 127.0.0.1:
// the start-up screens against the reference images, a whole Beginner game on a clock the test sets, lost
// on a mine with the explosion and both review views, a name with an accented letter typed as real key
// events, the score file's bytes after the save and after a reload, q at once, the score-file controls,
// and what the page does with keys and its size.
//
// usage: node --test tests/web/browser.test.js   (DELVARO_WEB_SITE names the site, build-web/site by
// default; DELVARO_FIELD_PLAN and DELVARO_SCREEN_CHECK the e2e tools, from build-test by default)
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, describe, test } = require('node:test');

const { startServer } = require('../../scripts/web-server.js');
const web = require('./support.js');

const site = process.env.DELVARO_WEB_SITE || path.join(web.repo, 'build-web/site');
const output = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-web-test-'));

const helpPrompt = 'Press Enter to clear Help.? ';
const skillPrompt = 'Enter a number? ';
const reviewExitPrompt = 'Press Enter to toggle between your results & actual. [X] to Exit? ';
const reviewContinuePrompt = 'Press Enter to toggle between your results & actual. [X] to Continue';
const runAgainPrompt = '   Enter [R] to run again or [Q] to quit? ';
const tableTitle = '                            DELVARO';
const tableHeader = '   NAME        WIN   LOSS   FOUND  TIME    POINTS         AVG';
const deletionPrompt = 'To delete names from this list, enter the name [or press Enter]? ';

// A whole number as the game prints it: the sign position (blank or -), the digits, a trailing blank.
function numberText(value) {
  return value < 0 ? `${value} ` : ` ${value} `;
}

// A row of the score table's screen: the row number and the name up to the next print zone (columns 1,
// 15, 29, 43, 57, 71), WIN, LOSS and FOUND with their spacers, TIME and POINTS each up to the next zone,
// then AVG; POINTS and AVG as their whole parts.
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

// The page's clock stands still at a time the test sets: new Date() without arguments gives it, while
// Date.now() runs on, as the file system's timestamps need.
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

let browser;
let server;

before(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run scripts/web.sh`);
  server = await startServer(site, 0);
  browser = await web.launchBrowser();
  await browser.context.addInitScript(stoppedClock);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

async function openGame(page) {
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(server.url);
  await web.untilWaiting(page);
  return problems;
}

async function pressAndWait(page, ...keys) {
  for (const key of keys) {
    await web.press(page, key);
    await web.untilWaiting(page);
  }
}

async function typeAndWait(page, text) {
  await web.typeText(page, text);
  await web.untilWaiting(page);
}

async function expectReference(page, name) {
  assert.equal(web.compareWithReference(await web.canvasPixels(page), name, output), '', name);
}

async function expectScreen(page, ...checks) {
  assert.equal(web.screenCheck(await web.canvasPixels(page), checks.flat(), output), '');
}

// The score file's bytes as the page's Download control gives them, or null when it says there is none.
async function downloadedScoreFile(page) {
  const download = page.waitForEvent('download', { timeout: 2000 }).catch(() => null);
  await page.click('#download');
  const file = await download;
  if (!file) return null;
  assert.equal(file.suggestedFilename(), 'DELVARO.Dat');
  return fs.readFileSync(await file.path());
}

describe('DELVARO in a browser', () => {
  let page;

  test('the page shows the start-up screens pixel for pixel, scaled by a whole factor on black', async () => {
    page = await browser.context.newPage();
    const problems = await openGame(page);
    await expectReference(page, 'startup-help');
    const layout = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      return {
        width: canvas.width, height: canvas.height, shownWidth: box.width, shownHeight: box.height,
        rendering: getComputedStyle(canvas).imageRendering,
        background: getComputedStyle(document.getElementById('stage')).backgroundColor,
      };
    });
    // 1400 x 1100 CSS pixels at one device pixel each hold the picture twice over.
    assert.deepEqual(layout, { width: 640, height: 480, shownWidth: 1280, shownHeight: 960,
      rendering: 'pixelated', background: 'rgb(0, 0, 0)' });
    // A fresh browser has no score file yet, and the Download control says so.
    assert.equal(await downloadedScoreFile(page), null);
    assert.match(await page.textContent('#status'), /^No score file yet/);
    await pressAndWait(page, 'Enter');
    await expectReference(page, 'startup-skill-prompt');
    // A smaller page shows it once, a larger one thrice; the page lays itself out again after the resize.
    const shownWidth = (width) => page.waitForFunction(
      (expected) => document.getElementById('screen').getBoundingClientRect().width === expected, width);
    await page.setViewportSize({ width: 1000, height: 700 });
    await shownWidth(640);
    await page.setViewportSize({ width: 2000, height: 1600 });
    await shownWidth(1920);
    await page.setViewportSize({ width: 1400, height: 1100 });
    await shownWidth(1280);
    assert.deepEqual(problems, []);
  });

  test('keys the game takes are kept from the browser; shortcuts and keys it has no use for are not', async () => {
    // At the skill prompt, where an arrow key is taken but types nothing.
    const prevented = await page.evaluate(() => {
      const keys = [['ArrowDown', {}], ['Tab', {}], ['x', {}], ['\u20AC', {}], ['F5', {}],
        ['w', { ctrlKey: true }], ['r', { metaKey: true }], ['f', { altKey: true }], ['F12', {}], ['Shift', {}]];
      return keys.map(([key, modifiers]) => {
        const event = new KeyboardEvent('keydown', Object.assign({ key, cancelable: true }, modifiers));
        window.dispatchEvent(event);
        return [key, event.defaultPrevented];
      });
    });
    assert.deepEqual(prevented, [['ArrowDown', true], ['Tab', true], ['x', true], ['\u20AC', true],
      ['F5', true], ['w', false], ['r', false], ['f', false], ['F12', false], ['Shift', false]]);
    await web.untilWaiting(page);
    // What those keys typed (x, the bell for €, a blank for Tab) is taken back before the game goes on.
    await pressAndWait(page, 'Escape');
    await expectScreen(page, 'text', 21, 5, `${skillPrompt}   `);
    await page.reload();
    await web.untilWaiting(page);
  });

  test('a whole Beginner game at 10:00:00, lost on a mine at 10:00:30, with the explosion and both views',
    async () => {
      const [game] = web.planGames('1@10:00:00');
      assert.ok(game.mines > 0, 'the plan has a mine to lose on');
      await pressAndWait(page, 'Enter');
      await typeAndWait(page, '1');
      await pressAndWait(page, 'Enter');
      await expectScreen(page, 'text', 30, 6, 'Press [H] for Help');
      await pressAndWait(page, ...game.toFirstMine);

      await page.evaluate(() => window.setTestClock(10, 0, 30));
      const before = await web.progressOf(page);
      await pressAndWait(page, 'Enter');
      const explosion = await web.progressOf(page);
      // "You Lose." with the bell, then the explosion's frames over about a second and a half.
      assert.equal(explosion.bells - before.bells, 1, 'one bell');
      assert.ok(explosion.frames - before.frames >= 100, `${explosion.frames - before.frames} frames`);
      assert.ok(explosion.lastFrameAt - before.lastFrameAt >= 1400,
        `the explosion took ${explosion.lastFrameAt - before.lastFrameAt} ms`);
      await expectScreen(page, 'text', 18, 10, 'You Lose.', 'text', 28, 1, reviewExitPrompt);

      // The review: the real layout, then (any key) the board as the player left it.
      await pressAndWait(page, 'Enter');
      await expectReference(page, 'game-lost-layout');
      await typeAndWait(page, 'a');
      await expectReference(page, 'game-lost-board');
      await expectScreen(page, 'text', 28, 1, reviewContinuePrompt);
      await typeAndWait(page, 'X');
      await expectScreen(page, 'text', 25, 1, 'Name? ');
    });

  test('a name with an accented letter, typed as key events, reaches the table and the score file',
    async () => {
      await typeAndWait(page, 'Zoé');
      await expectScreen(page, 'text', 25, 1, 'Name? Zoé');
      await pressAndWait(page, 'Enter');
      // Lost with score 0 in 30 seconds: 0 points, kept as .001, and a rating of 0.
      await expectScreen(page, 'text', 1, 1, tableTitle, 'text', 2, 1, tableHeader,
        'text', 3, 1, tableRow(1, 'Zoé', 0, 1, 0, 30, 0, 0), 'text', 4, 1, deletionPrompt);
      const syncsBefore = (await web.progressOf(page)).syncs;
      await pressAndWait(page, 'Enter');
      await expectScreen(page, 'text', 5, 1, runAgainPrompt);
      await page.waitForFunction((count) => window.delvaroProgress.syncs > count, syncsBefore);

      // é is the code-page-437 byte 0x82 in the file, as on the screen.
      const expected = Buffer.from('"Zo\x82",0,1,0,30,.001,0\r\n', 'latin1');
      assert.deepEqual(await downloadedScoreFile(page), expected);
      await page.reload();
      await web.untilWaiting(page);
      await expectReference(page, 'startup-help');
      assert.deepEqual(await downloadedScoreFile(page), expected, 'the stored file after a reload');
    });

  test('q at once ends the game with nothing written; the last screen stays and Enter plays again',
    async () => {
      const before = await downloadedScoreFile(page);
      await pressAndWait(page, 'Enter');
      await typeAndWait(page, '1');
      await pressAndWait(page, 'Enter');
      await typeAndWait(page, 'q');
      await expectScreen(page, 'text', 30, 24, runAgainPrompt);
      await typeAndWait(page, 'q');
      await web.press(page, 'Enter');
      await page.waitForFunction(() => window.delvaroProgress.ended);
      await expectScreen(page, 'text', 30, 24, `${runAgainPrompt}q`);
      assert.match(await page.textContent('#status'), /ended\. Press Enter to play again/);
      assert.deepEqual(await downloadedScoreFile(page), before);
      // Keys are the browser's once the game has ended, and Enter starts it again.
      await Promise.all([page.waitForEvent('load'), web.press(page, 'Enter')]);
      await web.untilWaiting(page);
      await expectReference(page, 'startup-help');
    });

  test('a score file loaded from disk replaces the stored one, and the game starts again with it',
    async () => {
      const loaded = Buffer.from('"ANN",1,0,12,95,20,2105\r\n', 'latin1');
      const file = path.join(output, 'DELVARO.Dat');
      fs.writeFileSync(file, loaded);
      await Promise.all([page.waitForEvent('load'), page.setInputFiles('#file', file)]);
      await web.untilWaiting(page);
      assert.deepEqual(await downloadedScoreFile(page), loaded);
    });
});
