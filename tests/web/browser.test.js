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
const { stoppedClock, pressAndWait, typeAndWait } = web;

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

let browser;
let server;

before(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run scripts/web.sh`);
  server = await startServer(site, 0);
  browser = await web.launchBrowser();
  await browser.context.addInitScript(stoppedClock);
  // Each start of a page in this tab, counted where a start of the page again keeps it.
  await browser.context.addInitScript(() => {
    const starts = Number(sessionStorage.getItem('delvaro-test-starts') || 0);
    sessionStorage.setItem('delvaro-test-starts', String(starts + 1));
  });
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

async function expectReference(page, name) {
  assert.equal(web.compareWithReference(await web.canvasPixels(page), name, output), '', name);
}

async function expectScreen(page, ...checks) {
  assert.equal(web.screenCheck(await web.canvasPixels(page), checks.flat(), output), '');
}

const downloadedScoreFile = web.downloadedScoreFile;

// The backup's bytes from its control, which is there only while the folder holds a backup.
async function downloadedBackup(page) {
  if (await page.isHidden('#download-backup')) return null;
  const download = page.waitForEvent('download', { timeout: 2000 });
  await page.click('#download-backup');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'DELVARO.Dat.bak');
  return fs.readFileSync(await file.path());
}

// The page's copy of the game's folder in localStorage, read the same way: each file's bytes by its path.
const copyKey = 'delvaro-folder:/delvaro';
async function copiedFiles(page) {
  const copy = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), copyKey));
  return Object.fromEntries(Object.entries(copy.files).map(([name, entry]) => [name, Buffer.from(entry.bytes, 'latin1')]));
}

// Reloads the page and waits until the game waits for a key on the folder it has checked against the
// browser's storage; returns how often the page started to get there.
async function reloadAndCountStarts(page) {
  await page.evaluate(() => sessionStorage.setItem('delvaro-test-starts', '0'));
  await page.reload();
  // 'loaded' once the folder is found to be the stored one; 'saved' once a copy newer than IndexedDB
  // has been stored there.
  await page.waitForFunction(() => window.delvaroProgress && window.delvaroProgress.waiting &&
                                   ['loaded', 'saved'].includes(window.delvaroProgress.storage), null,
                             { timeout: 20000 });
  return Number(await page.evaluate(() => sessionStorage.getItem('delvaro-test-starts')));
}

const storedFiles = web.storedFiles;

describe('DELVARO in a browser', () => {
  let page;
  // What the game wrote to standard error, as the page passes it to the console.
  const warnings = [];

  test('the page shows the start-up screens pixel for pixel, scaled by a whole factor on black', async () => {
    page = await browser.context.newPage();
    page.on('console', (message) => {
      if (message.type() === 'warning') warnings.push(message.text());
    });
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
    // A fresh browser has no score file yet, and the Download control says so; there is no backup.
    assert.equal(await downloadedScoreFile(page), null);
    assert.equal(await downloadedBackup(page), null);
    assert.match(await page.textContent('#status [data-topic="control"]'), /^No score file yet/);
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

  test('keys the game takes are kept from the browser; the browser\'s shortcuts and keys the PC lacked are not',
    async () => {
      // At the skill prompt, where an arrow key is taken but types nothing, and so are the Alt and Ctrl
      // keys, which give the PC's codes; the last key, from an on-screen keyboard, has no place of its own.
      const prevented = await page.evaluate(() => {
        const keys = [['ArrowDown', 'ArrowDown', {}], ['Tab', 'Tab', {}], ['x', 'KeyX', {}], ['\u20AC', 'KeyE', {}],
          ['F5', 'F5', {}], ['f', 'KeyF', { altKey: true }], ['ArrowLeft', 'ArrowLeft', { ctrlKey: true }],
          ['Enter', 'Enter', { ctrlKey: true }], ['r', 'KeyR', { ctrlKey: true }], ['w', 'KeyW', { ctrlKey: true }],
          ['t', 'KeyT', { ctrlKey: true }], ['Tab', 'Tab', { ctrlKey: true }], ['l', 'KeyL', { ctrlKey: true }],
          ['-', 'Minus', { ctrlKey: true }], ['r', 'KeyR', { metaKey: true }], ['F12', 'F12', {}],
          ['Shift', 'ShiftLeft', { shiftKey: true }], ['ContextMenu', 'ContextMenu', {}], ['\u00E9', '', {}]];
        return keys.map(([key, code, modifiers]) => {
          const event = new KeyboardEvent('keydown', Object.assign({ key, code, cancelable: true }, modifiers));
          window.dispatchEvent(event);
          return [key, code, Object.keys(modifiers).join(), event.defaultPrevented];
        });
      });
      assert.deepEqual(prevented.map(([key, code, modifiers, taken]) => `${modifiers} ${code} ${key}: ${taken}`), [
        ' ArrowDown ArrowDown: true', ' Tab Tab: true', ' KeyX x: true', ' KeyE \u20AC: true', ' F5 F5: true',
        'altKey KeyF f: true', 'ctrlKey ArrowLeft ArrowLeft: true', 'ctrlKey Enter Enter: true',
        'ctrlKey KeyR r: true', 'ctrlKey KeyW w: false', 'ctrlKey KeyT t: false', 'ctrlKey Tab Tab: false',
        'ctrlKey KeyL l: false', 'ctrlKey Minus -: false', 'metaKey KeyR r: false', ' F12 F12: false',
        'shiftKey ShiftLeft Shift: false', ' ContextMenu ContextMenu: false', '  \u00E9: true']);
      await web.untilWaiting(page);
      // What those keys typed (x, the bell for €, a blank for Tab, é) is taken back before the game goes on.
      await pressAndWait(page, 'Escape');
      await expectScreen(page, 'text', 21, 5, `${skillPrompt}    `);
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
      // q and Enter in one task, so that the game takes both before it next waits: the page's last picture
      // still shows the q it echoed.
      await page.evaluate(() => {
        for (const [code, key] of [['KeyQ', 'q'], ['Enter', 'Enter']]) {
          document.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
        }
      });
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
      const before = await downloadedScoreFile(page);
      const loaded = Buffer.from('"ANN",1,0,12,95,20,2105\r\n', 'latin1');
      const file = path.join(output, 'DELVARO.Dat');
      fs.writeFileSync(file, loaded);
      await Promise.all([page.waitForEvent('load'), page.setInputFiles('#file', file)]);
      await web.untilWaiting(page);
      assert.deepEqual(await downloadedScoreFile(page), loaded);
      // The table it replaced is kept as the backup, the page says so, and the backup can be downloaded.
      assert.deepEqual(await storedFiles(page), { '/delvaro/DELVARO.Dat': loaded, '/delvaro/DELVARO.Dat.bak': before });
      assert.equal(await page.textContent('#status [data-topic="control"]'),
        'DELVARO.Dat is the score file now. The table it replaced is kept as DELVARO.Dat.bak.');
      assert.deepEqual(await downloadedBackup(page), before);
      // The word is for the start after the load alone: the next start says nothing of it.
      await page.reload();
      await web.untilWaiting(page);
      await page.waitForFunction(() => window.delvaroProgress.frames > 0);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
      assert.equal(await page.$('#status [data-topic="control"]'), null, 'no word of the load at a later start');
    });
  test('a damaged score file loaded from disk keeps its whole records, and its bytes are kept in the backup',
    async () => {
      // The second line is cut short: the records before and after it are whole.
      const damaged = Buffer.from(
        '"ANN",1,0,12,95,20,2105\r\n"Cy",1,0,12\r\n"BOB",0,1,3,40,.001,0\r\n', 'latin1');
      const file = path.join(output, 'damaged', 'DELVARO.Dat');
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, damaged);
      warnings.length = 0;
      await Promise.all([page.waitForEvent('load'), page.setInputFiles('#file', file)]);
      await web.untilWaiting(page);
      // Read, and said so once, in the console and in the status line under the canvas; the file itself
      // stays as it was until a save, the table it replaced is the backup.
      const notice = 'DELVARO.Dat is damaged (line 2: a record that ends before its seventh ' +
        'field): 2 whole records kept, and the file is copied to DELVARO.Dat.bak before the next save ' +
        'replaces it';
      assert.deepEqual(warnings.filter((line) => line.includes('is damaged')), [`delvaro: loadScoreTable: ${notice}`]);
      assert.equal(await page.textContent('#status [data-topic="game"]'), notice);
      const replaced = Buffer.from('"ANN",1,0,12,95,20,2105\r\n', 'latin1');
      assert.deepEqual(await storedFiles(page), { '/delvaro/DELVARO.Dat': damaged, '/delvaro/DELVARO.Dat.bak': replaced });
      assert.deepEqual(await downloadedScoreFile(page), damaged);

      // A Beginner game lost at 10:00:30 by Dee, a name the table does not have yet.
      const [game] = web.planGames('1@10:00:00');
      await pressAndWait(page, 'Enter');
      await typeAndWait(page, '1');
      await pressAndWait(page, 'Enter');
      await pressAndWait(page, ...game.toFirstMine);
      await page.evaluate(() => window.setTestClock(10, 0, 30));
      await pressAndWait(page, 'Enter');
      await pressAndWait(page, 'Enter');
      await typeAndWait(page, 'a');
      await typeAndWait(page, 'X');
      await typeAndWait(page, 'Dee');
      await pressAndWait(page, 'Enter');
      // The two whole records, then Dee's: 0 points, kept as .001, and a rating of 0, below ANN's and
      // after BOB's, which has the same rating.
      await expectScreen(page, 'text', 3, 1, tableRow(1, 'ANN', 1, 0, 12, 95, 20, 2105),
        'text', 4, 1, tableRow(2, 'BOB', 0, 1, 3, 40, 0, 0), 'text', 5, 1, tableRow(3, 'Dee', 0, 1, 0, 30, 0, 0),
        'text', 6, 1, deletionPrompt);
      const syncsBefore = (await web.progressOf(page)).syncs;
      await pressAndWait(page, 'Enter');
      await page.waitForFunction((count) => window.delvaroProgress.syncs > count, syncsBefore);

      // In the browser's storage: the damaged bytes in the backup, the table as the save wrote it.
      const saved = Buffer.from(
        '"ANN",1,0,12,95,20,2105\r\n"BOB",0,1,3,40,.001,0\r\n"Dee",0,1,0,30,.001,0\r\n', 'latin1');
      assert.deepEqual(await storedFiles(page),
        { '/delvaro/DELVARO.Dat': saved, '/delvaro/DELVARO.Dat.bak': damaged });
      assert.deepEqual(await downloadedScoreFile(page), saved);
      assert.deepEqual(await downloadedBackup(page), damaged);
      // A new start reads the saved table with no word about damage.
      warnings.length = 0;
      await page.reload();
      await web.untilWaiting(page);
      assert.deepEqual(warnings, []);
      assert.deepEqual(await storedFiles(page),
        { '/delvaro/DELVARO.Dat': saved, '/delvaro/DELVARO.Dat.bak': damaged });
    });

  test('on the board, Alt and Ctrl with the commands\' keys, the arrows and Enter change no pixel', async () => {
    await pressAndWait(page, 'Enter');
    await typeAndWait(page, '1');
    await pressAndWait(page, 'Enter');
    await expectScreen(page, 'text', 30, 6, 'Press [H] for Help');
    const board = await web.canvasPixels(page);
    // Whether the page kept each key from the browser, seen after the page's own listener.
    await page.evaluate(() => {
      window.addEventListener('keydown', (event) => {
        if (!['Alt', 'Control'].includes(event.key)) window.lastKeyTaken = event.defaultPrevented;
      });
    });
    // Alt+F would finish the game, Alt+Q abandon it, Alt+X mark the cell, Alt+M detect, Ctrl+Left and Alt+Up
    // move the cursor and Ctrl+Enter uncover the cell, if the keys were the letters, arrows and Enter.
    for (const key of ['Alt+f', 'Alt+q', 'Alt+x', 'Alt+m', 'Control+ArrowLeft', 'Alt+ArrowUp',
      'Control+Enter', 'Alt+Shift+H', 'Control+x', 'Control+ArrowUp', 'Alt+ArrowDown']) {
      await page.evaluate(() => { window.lastKeyTaken = null; });
      await pressAndWait(page, key);
      assert.equal(await page.evaluate(() => window.lastKeyTaken), true, `${key} is kept from the browser`);
      assert.ok((await web.canvasPixels(page)).equals(board), `${key} changed the board`);
    }
    // The game still takes its keys: q abandons it.
    await typeAndWait(page, 'q');
    await expectScreen(page, 'text', 30, 24, runAgainPrompt);
  });
  test('the stored folder counts: the page\'s quicker copy of it is byte for byte, and put right when it differs',
    async () => {
      // Every byte value, in a file the game reads as damaged and keeps as it is until a save.
      const everyByte = Buffer.from(Array.from({ length: 256 }, (value, index) => index));
      const file = path.join(output, 'every-byte', 'DELVARO.Dat');
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, everyByte);
      await Promise.all([page.waitForEvent('load'), page.setInputFiles('#file', file)]);
      await web.untilWaiting(page);
      const stored = await storedFiles(page);
      assert.deepEqual(stored['/delvaro/DELVARO.Dat'], everyByte);
      assert.deepEqual(await copiedFiles(page), stored);
      // A start on a copy that matches starts once, and the game has the exact bytes.
      assert.equal(await reloadAndCountStarts(page), 1);
      assert.deepEqual(await downloadedScoreFile(page), everyByte);

      // The copy lost: the game starts on an empty folder, the page finds the stored one and starts again.
      await page.evaluate((key) => localStorage.removeItem(key), copyKey);
      assert.equal(await reloadAndCountStarts(page), 2);
      assert.deepEqual(await downloadedScoreFile(page), everyByte);
      assert.deepEqual(await copiedFiles(page), stored);

      // A copy of the same save (its sequence number) that holds another table, or the same table with
      // another time: the stored file counts, and the copy's never reaches storage.
      const changes = [
        ['another table', (entry) => { entry.bytes = '"EVE",1,0,1,10,1,1000\r\n'; }],
        ['another time', (entry) => { entry.time -= 1000; }],
        ['another mode', (entry) => { entry.mode ^= 0o200; }],
      ];
      for (const [change, edit] of changes) {
        await page.evaluate(([key, editText]) => {
          const copy = JSON.parse(localStorage.getItem(key));
          (0, eval)(`(${editText})`)(copy.files['/delvaro/DELVARO.Dat']);
          localStorage.setItem(key, JSON.stringify(copy));
        }, [copyKey, edit.toString()]);
        assert.equal(await reloadAndCountStarts(page), 2, change);
        assert.deepEqual(await downloadedScoreFile(page), everyByte, change);
        assert.deepEqual(await storedFiles(page), stored, change);
        assert.deepEqual(await copiedFiles(page), stored, change);
        assert.equal(await reloadAndCountStarts(page), 1, change);
      }

      // A copy with a higher sequence number is a save that IndexedDB never took (the tab closed while
      // it was being stored): the game starts on it once, and it is stored.
      const newer = Buffer.from('"EVE",1,0,1,10,1,1000\r\n', 'latin1');
      await page.evaluate(([key, bytes]) => {
        const copy = JSON.parse(localStorage.getItem(key));
        copy.sequence += 1;
        copy.files['/delvaro/DELVARO.Dat'].bytes = bytes;
        localStorage.setItem(key, JSON.stringify(copy));
      }, [copyKey, newer.toString('latin1')]);
      assert.equal(await reloadAndCountStarts(page), 1);
      assert.deepEqual(await downloadedScoreFile(page), newer);
      assert.equal(await page.evaluate(() => window.delvaroProgress.storage), 'saved');
      assert.deepEqual((await storedFiles(page))['/delvaro/DELVARO.Dat'], newer);
      assert.deepEqual(await copiedFiles(page), await storedFiles(page));
      // And it counts from then on, also against a copy that was lost.
      await page.evaluate((key) => localStorage.removeItem(key), copyKey);
      assert.equal(await reloadAndCountStarts(page), 2);
      assert.deepEqual(await downloadedScoreFile(page), newer);
      // Loading the first file again keeps this one as the backup.
      await Promise.all([page.waitForEvent('load'), page.setInputFiles('#file', file)]);
      await web.untilWaiting(page);
      const restored = await storedFiles(page);
      assert.deepEqual(restored, { '/delvaro/DELVARO.Dat': everyByte, '/delvaro/DELVARO.Dat.bak': newer });

      // A copy that is not one, or one whose file has no bytes: the game waits for the stored folder.
      for (const copy of ['{"/delvaro/DELVARO.Dat"', '{"/delvaro/DELVARO.Dat":{"time":0,"mode":33206}}']) {
        await page.evaluate(([key, text]) => localStorage.setItem(key, text), [copyKey, copy]);
        assert.equal(await reloadAndCountStarts(page), 1, copy);
        assert.deepEqual(await downloadedScoreFile(page), everyByte, copy);
        assert.deepEqual(await copiedFiles(page), restored, copy);
      }
    });
});
