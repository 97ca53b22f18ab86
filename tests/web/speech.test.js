// DELVARO played by ear in headless Chromium: what the page's live regions receive while a Beginner game is
// played with the keyboard (start-up's lines, the board's size, each cursor place, the repeat key, the loss
// and the review), and the page's accessibility tree as a screen reader gets it through the DevTools
// protocol (Accessibility.getFullAXTree): the canvas hidden, the game an application, each entry once.
//
// usage: node --test tests/web/speech.test.js   (DELVARO_WEB_SITE names the site, build-web/site by
// default; DELVARO_FIELD_PLAN the e2e field plan, from build-test by default)
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { after, before, test } = require('node:test');

const { startServer } = require('../../scripts/web-server.js');
const web = require('./support.js');
const { stoppedClock } = web;

const site = process.env.DELVARO_WEB_SITE || path.join(web.repo, 'build-web/site');

let browser;
let server;
let page;

before(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run scripts/web.sh`);
  server = await startServer(site, 0);
  browser = await web.launchBrowser();
  // The page's clock stands still at 10:00:00, so the field is the one the field plan works out.
  await browser.context.addInitScript(stoppedClock);
  page = await browser.context.newPage();
  await page.goto(server.url);
  await web.untilWaiting(page);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The entries of both live regions, each as { live, text }, in the order they were written.
async function entries() {
  // A turn is written once the game waits, at the next task: the page has had it after one of its own.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return page.evaluate(() => {
    const found = [];
    for (const id of ['speech-log', 'speech-now']) {
      const region = document.getElementById(id);
      for (const entry of region.children) {
        found.push({ live: region.getAttribute('aria-live'), text: entry.textContent, order: Number(entry.dataset.order) });
      }
    }
    return found.sort((a, b) => a.order - b.order).map(({ live, text }) => ({ live, text }));
  });
}

let seen = 0;
// The entries written since the last look.
async function newEntries() {
  const all = await entries();
  const fresh = all.slice(seen);
  seen = all.length;
  return fresh;
}

async function pressAndWait(...keys) {
  for (const key of keys) {
    await web.press(page, key);
    await web.untilWaiting(page);
  }
}

const polite = (text) => ({ live: 'polite', text });
const assertive = (text) => ({ live: 'assertive', text });
const place = ([row, column], shows) => `Row ${row}, column ${column}: ${shows}`;

test('start-up is heard line by line as printed, in the polite log', async () => {
  assert.deepEqual(await newEntries(), [polite([
    'DELVARO (Version 1.1, 22 January 1993)',
    'Traverse the Mine Field with the arrow keys.',
    'Press Enter to determine if any square has a mine in it.',
    'If it does, you lose. If not, a number will appear indicating',
    'how many mines are in the adjacent squares [8 max].',
    "Press [X] to mark a mine you've found, or [?] for further investigation.",
    'Press [M] to use Magnetic Detection for adjacent mines. Score reduced by 1',
    'You may use [M] only 3 times. Warning! an M marked square may have a mine',
    "Press [F] when you've found all the mines, or [q] to Quit.",
    'Press Enter to clear Help.?',
  ].join('\n'))]);
});

test('a game by ear: the skill typed, the board once, each place, the repeat key, the loss, the review',
  async () => {
    const [game] = web.planGames('1@10:00:00');
    await pressAndWait('Enter');
    // An answer to a prompt cuts off what is still being read: the next turn is assertive.
    assert.deepEqual(await newEntries(), [assertive('(1)Beginner, (2)Novice, (3)Expert\nEnter a number?')]);
    await web.typeText(page, '1');
    await web.untilWaiting(page);
    assert.deepEqual(await newEntries(), [assertive('1')]);
    await pressAndWait('Enter');
    assert.deepEqual(await newEntries(), [assertive(['DELVARO (Version 1.1, 22 January 1993)',
      'Board of 6 rows by 12 columns', place(game.start, 'covered'), 'Press [H] for Help'].join('\n'))]);

    // Each move is a turn of its own that cuts off the one before.
    for (const key of game.toFirstMine) {
      await pressAndWait(key);
      const [heard, ...more] = await newEntries();
      assert.equal(more.length, 0);
      assert.equal(heard.live, 'assertive');
      assert.match(heard.text, /^Row \d+, column \d+: covered$/);
    }
    const lastPlace = place(game.firstMine, 'covered');

    // F2 says again what was said last and the place, and leaves the screen as it was.
    const pixels = await web.canvasPixels(page);
    await pressAndWait('F2');
    assert.deepEqual(await newEntries(), [assertive(`Press [H] for Help\n${lastPlace}`)]);
    assert.ok(pixels.equals(await web.canvasPixels(page)), 'F2 changed the screen');

    await pressAndWait('Enter');
    const [row, column] = game.firstMine;
    const loss = await newEntries();
    assert.deepEqual(loss[0], assertive(`A mine at row ${row}, column ${column} explodes\nYou Lose.`));
    assert.deepEqual(loss.slice(1),
      [polite('Press Enter to toggle between your results & actual. [X] to Exit?')]);

    await pressAndWait('Enter');
    const layout = await newEntries();
    assert.equal(layout.length, 1);
    const lines = layout[0].text.split('\n');
    assert.equal(layout[0].live, 'assertive');
    assert.equal(lines[0], 'The real mine layout');
    assert.equal(lines[1], `${game.mines} Mines. You found 0 Skill level 1`);
    assert.equal(lines[2], `${game.mines === 1 ? '1 mine' : `${game.mines} mines`}: 0 marked, ` +
      `0 with a question mark, ${game.mines} not found`);
    // Then the rows that hold mines, by their columns: the one that went off among them.
    const rows = lines.slice(3);
    assert.ok(rows.length >= 1 && rows.every((line) => /^Row \d+: (a mine at column \d+|mines at columns [\d, and]+)$/.test(line)),
      rows.join(' | '));
    const mineRow = rows.find((line) => line.startsWith(`Row ${row}: `));
    assert.ok(mineRow, `no row ${row} in ${rows.join(' | ')}`);
    assert.match(mineRow, new RegExp(`\\b${column}\\b`));
    await web.typeText(page, 'a');
    await web.untilWaiting(page);
    const board = await newEntries();
    assert.equal(board.length, 1);
    assert.match(board[0].text, new RegExp(`^Your board\\n\\d+ uncovered, 0 marked, 0 question marks, \\d+ covered, ` +
      `exploded at row ${row}, column ${column}\\nPress Enter to toggle between your results & actual\\. ` +
      `\\[X\\] to Continue$`));
  });

test('the accessibility tree: the canvas hidden, the game a named application, each entry there once',
  async () => {
    const session = await page.context().newCDPSession(page);
    let nodes;
    try {
      ({ nodes } = await session.send('Accessibility.getFullAXTree'));
    } finally {
      await session.detach();
    }
    const value = (field) => (field && field.value !== undefined ? String(field.value) : '');
    const property = (node, name) => value((node.properties || []).find((entry) => entry.name === name)?.value);
    const shown = nodes.filter((node) => !node.ignored);

    // The canvas draws what the words say: it has no node a screen reader would meet.
    assert.equal(shown.filter((node) => ['canvas', 'image', 'img'].includes(value(node.role).toLowerCase())).length, 0);
    const application = shown.filter((node) => value(node.role) === 'application');
    assert.equal(application.length, 1);
    assert.equal(value(application[0].name), 'DELVARO');

    // The two regions: the polite log and the assertive one.
    const regions = shown.filter((node) => ['log', 'generic'].includes(value(node.role)) && property(node, 'live'));
    assert.deepEqual(regions.map((node) => `${value(node.role)} ${property(node, 'live')}`).sort(),
      ['generic assertive', 'log polite']);

    // The last entry, the player's board, is text in the tree once.
    const last = (await entries()).pop().text.split('\n')[1];
    const texts = shown.filter((node) => value(node.role) === 'StaticText' && value(node.name).includes(last));
    assert.equal(texts.length, 1, `${texts.length} text nodes say "${last}"`);
    // The help under the canvas tells of the repeat key.
    assert.ok(shown.some((node) => value(node.role) === 'StaticText' && value(node.name).includes('F2 repeats')));
  });

test('words that cut off what is being said take the turn\'s earlier words with them', async () => {
  // speech.js on its own, on a page with the stage and canvas it speaks for: one turn (no wait between)
  // of words queued, words that interrupt, and words after them.
  const alone = await browser.context.newPage();
  try {
    await alone.setContent('<div id="stage"><canvas id="screen"></canvas></div>');
    await alone.addScriptTag({ content: fs.readFileSync(path.join(web.repo, 'src/platform/web/speech.js'), 'utf8') });
    await alone.evaluate(() => {
      delvaroSpeech.say('never heard', false);
      delvaroSpeech.say('heard at once', true);
      delvaroSpeech.say('and after it', false);
    });
    await alone.waitForFunction(() => document.querySelectorAll('#speech-log p, #speech-now p').length > 0);
    const written = await alone.evaluate(() => [...document.querySelectorAll('#speech-log p, #speech-now p')].map(
      (entry) => ({ live: entry.parentElement.getAttribute('aria-live'), text: entry.textContent })));
    assert.deepEqual(written, [assertive('heard at once\nand after it')]);
  } finally {
    await alone.close();
  }
});
