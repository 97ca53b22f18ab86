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
        // Each line of a turn is a paragraph of its own.
        const lines = Array.from(entry.children, (line) => line.textContent);
        found.push({ live: region.getAttribute('aria-live'), text: lines.join('\n'), order: Number(entry.dataset.order) });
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
const place = ([row, column], shows) => `${shows}, row ${row}, column ${column}`;
const QUERY_KEYS = 'F3 the cells around, F4 the row, F5 the column, F6 the score and time, F2 repeats';

test('start-up is heard line by line as printed, in the polite log, with the keyboard focus on the game', async () => {
  // The stage, an application, has the focus: a screen reader moves into focus mode by itself.
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.getAttribute('role')]),
    ['stage', 'application']);
  assert.deepEqual(await newEntries(), [polite([
    'DELVARO (Version 1.1, 22 January 1993)',
    'Traverse the Mine Field with the arrow keys.',
    'Press Enter to determine if any square has a mine in it.',
    'If it does, you lose. If not, a number will appear indicating',
    'how many mines are in the adjacent squares [8 max].',
    // The help's [?] is heard by its name: a voice skips the lone mark.
    "Press [X] to mark a mine you've found, or question mark for further investigation.",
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
      'Board of 6 rows by 12 columns', place(game.start, 'covered'), QUERY_KEYS, 'Press [H] for Help'].join('\n'))]);

    // Each move is a turn of its own that cuts off the one before.
    for (const key of game.toFirstMine) {
      await pressAndWait(key);
      const [heard, ...more] = await newEntries();
      assert.equal(more.length, 0);
      assert.equal(heard.live, 'assertive');
      // What the cell shows first, then only what changed of the place.
      assert.match(heard.text, key === 'ArrowLeft' || key === 'ArrowRight' ? /^covered, column \d+$/ : /^covered, row \d+$/);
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
      `0 with a question mark, ${game.mines} missed`);
    // Then the rows that hold mines, by their columns: none marked, so all missed, the one that went off too.
    const rows = lines.slice(3);
    assert.ok(rows.length >= 1 && rows.every((line) => /^Row \d+: missed at columns? [\d, and]+$/.test(line)),
      rows.join(' | '));
    const mineRow = rows.find((line) => line.startsWith(`Row ${row}: `));
    assert.ok(mineRow, `no row ${row} in ${rows.join(' | ')}`);
    assert.match(mineRow, new RegExp(`\\b${column}\\b`));
    await web.typeText(page, 'a');
    await web.untilWaiting(page);
    const board = await newEntries();
    assert.equal(board.length, 1);
    assert.match(board[0].text, new RegExp(`^Your board\\n\\d+ uncovered, 0 marked, 0 question marks, \\d+ covered, ` +
      `exploded at row ${row}, column ${column}\\n(Row \\d+: column.+\\n){6}` +
      `Press Enter to toggle between your results & actual\\. \\[X\\] to Continue$`));
    // The player's own board row by row: the mine's row says where it went off.
    assert.match(board[0].text, new RegExp(`\\nRow ${row}: [^\\n]*\\b${column}: exploded`));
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

// The accessibility tree as a screen reader gets it, without the ignored nodes.
async function accessibilityTree() {
  const session = await page.context().newCDPSession(page);
  try {
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    return nodes.filter((node) => !node.ignored);
  } finally {
    await session.detach();
  }
}
const axValue = (field) => (field && field.value !== undefined ? String(field.value) : '');

test('the board as a grid: headers, each cell by its state, the cursor marked, only changed cells updated; ' +
  'the keys that read the board', async () => {
  await page.reload();
  await web.untilWaiting(page);
  seen = 0;
  const [game] = web.planGames('1@10:00:00');
  await pressAndWait('Enter');
  await web.typeText(page, '1');
  await web.untilWaiting(page);
  await pressAndWait('Enter');
  await newEntries();

  const nodes = await accessibilityTree();
  const grids = nodes.filter((node) => axValue(node.role) === 'grid');
  assert.equal(grids.length, 1);
  assert.equal(axValue(grids[0].name), 'Board of 6 rows by 12 columns');
  const named = (role) => nodes.filter((node) => axValue(node.role) === role).map((node) => axValue(node.name));
  assert.deepEqual(named('columnheader'), Array.from({ length: 12 }, (_, index) => `column ${index + 1}`));
  assert.deepEqual(named('rowheader'), Array.from({ length: 6 }, (_, index) => `row ${index + 1}`));
  assert.deepEqual(named('gridcell'), Array(72).fill('covered'));

  // The cursor's cell is the current one, and the only one.
  const currentCell = () => page.evaluate(() => {
    const marked = document.querySelectorAll('#board-grid [aria-current]');
    if (marked.length !== 1) return `${marked.length} current cells`;
    const cell = marked[0];
    return [cell.parentElement.rowIndex, cell.cellIndex, cell.getAttribute('aria-current'), cell.textContent];
  });
  const [startRow, startColumn] = game.start;
  // Table rows count the header row, and cells the row's header.
  assert.deepEqual(await currentCell(), [startRow, startColumn, 'location', 'covered']);

  // What one key changes in the grid, as a MutationObserver sees it: the cells whose text or mark changed.
  const changesOf = async (key) => {
    await page.evaluate(() => {
      window.gridChanges = [];
      window.gridObserver = new MutationObserver((records) => {
        for (const record of records) {
          const cell = record.target.nodeType === Node.TEXT_NODE ? record.target.parentElement : record.target;
          window.gridChanges.push(`${record.type} ${cell.parentElement.rowIndex},${cell.cellIndex}`);
        }
      });
      window.gridObserver.observe(document.getElementById('board-grid'),
        { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await pressAndWait(key);
    return page.evaluate(() => {
      window.gridObserver.disconnect();
      return [...new Set(window.gridChanges)].sort();
    });
  };
  // Enter uncovers the start cell, which shows 0 (its block holds no mine): that cell's text alone.
  assert.deepEqual(await changesOf('Enter'), [`childList ${startRow},${startColumn}`]);
  assert.deepEqual(await currentCell(), [startRow, startColumn, 'location', '0']);
  // A move changes only which cell is current.
  assert.deepEqual(await changesOf('ArrowRight'),
    [`attributes ${startRow},${startColumn}`, `attributes ${startRow},${startColumn + 1}`].sort());
  await newEntries();

  // The keys that read the board, from the cell right of the start, whose block holds no mine: the start's 0
  // to the left, the rest covered, and edges nowhere (the start cell is an inner one).
  await pressAndWait('F3');
  assert.deepEqual(await newEntries(), [assertive('up: covered, up right: covered, right: covered, ' +
    'down right: covered, down: covered, down left: covered, left: 0, up left: covered')]);
  await pressAndWait('F4');
  const rowWords = startColumn === 1 ? `column 1: 0, 2 to 12 covered`
    : `column${startColumn === 2 ? '' : 's'} 1${startColumn === 2 ? ':' : ` to ${startColumn - 1}`} covered, ` +
      `${startColumn}: 0, ${startColumn + 1} to 12 covered`;
  assert.deepEqual(await newEntries(), [assertive(`Row ${startRow}: ${rowWords}`)]);
  await pressAndWait('F6');
  const [summary] = await newEntries();
  assert.equal(summary.live, 'assertive');
  assert.match(summary.text, /^Score 0, 0 marked, 71 covered, 3 uses of Magnetic Detection left, board of 6 rows by 12 columns, \d+ seconds? played$/);

  // A player who hears only the live regions reads the whole board with F4, a row at a time from the top
  // (Up until the top edge is said, Down until the bottom edge), and rebuilds it from the words alone.
  const rowCells = (text, columns) => {
    const cells = [];
    for (let item of text.replace(/^Row \d+: /, '').split(', ')) {
      item = item.replace(/^columns? /, '');
      const run = item.match(/^(\d+) to (\d+):? (.+)$/);
      const single = item.match(/^(\d+): (.+)$/);
      const [first, last, shows] = run ? [Number(run[1]), Number(run[2]), run[3]]
        : [Number(single[1]), Number(single[1]), single[2]];
      for (let column = first; column <= last; column++) cells[column - 1] = shows;
    }
    assert.equal(cells.length, columns, text);
    return cells;
  };
  // Each move's words are written with the frame that shows it: no frame comes between the two.
  await page.evaluate(() => {
    window.entryFrames = [];
    new MutationObserver(() => window.entryFrames.push(window.delvaroProgress.frames))
      .observe(document.getElementById('speech-now'), { childList: true });
  });
  const moveAndHear = async (key) => {
    const [before, entriesBefore] = await page.evaluate(() => [window.delvaroProgress.frames, window.entryFrames.length]);
    await web.press(page, key);
    await page.waitForFunction((count) => window.entryFrames.length > count && window.delvaroProgress.waiting,
      entriesBefore, { timeout: 20000, polling: 10 });
    const [heard] = await newEntries();
    const [written, now] = await page.evaluate(() => [window.entryFrames.at(-1), window.delvaroProgress.frames]);
    // A move is a new picture; a bump at the edge changes none, and its words come alone.
    const bump = / edge: /.test(heard.text);
    assert.ok(written === now && (bump ? written === before : written > before),
      `words of ${key} (${heard.text}) with frame ${written}, key at ${before}, now ${now}`);
    return heard.text;
  };
  while (!/^Top edge: /.test(await moveAndHear('ArrowUp')));
  const heardBoard = [];
  for (;;) {
    await pressAndWait('F4');
    heardBoard.push(...rowCells((await newEntries())[0].text, 12));
    if (/^Bottom edge: /.test(await moveAndHear('ArrowDown'))) break;
  }
  // The board rebuilt from the words is the board the page was told the game drew, and the grid's.
  const drawn = await page.evaluate(() => {
    const board = window.delvaroPlay.state.board;
    const words = { 9: 'marked', 10: 'question mark', 13: 'covered', 14: 'exploded' };
    return Array.from(board.states, (state, index) => (board.magnetic[index] ? 'magnetic' : words[state] || String(state)));
  });
  assert.deepEqual(heardBoard, drawn);
  assert.deepEqual((await accessibilityTree()).filter((node) => axValue(node.role) === 'gridcell')
    .map((node) => axValue(node.name)), heardBoard);
  assert.equal(heardBoard.filter((shows) => shows === '0').length, 1);

  // The status line says a line that changed, not the whole line again.
  assert.deepEqual(await page.evaluate(() => {
    const status = document.getElementById('status');
    return [status.getAttribute('role'), status.getAttribute('aria-atomic')];
  }), ['status', 'false']);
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
    await alone.waitForFunction(() => document.querySelectorAll('#speech-log > *, #speech-now > *').length > 0);
    // Each entry of a region is a turn, each line of it a paragraph.
    const written = await alone.evaluate(() => [...document.querySelectorAll('#speech-log > *, #speech-now > *')].map(
      (entry) => ({ live: entry.parentElement.getAttribute('aria-live'),
        text: Array.from(entry.children, (line) => line.textContent).join('\n') })));
    assert.deepEqual(written, [assertive('heard at once\nand after it')]);
  } finally {
    await alone.close();
  }
});
