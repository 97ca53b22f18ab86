// The score file in the browser's storage, as a player with several tabs, a quick hand on the close button
// or a browser without IndexedDB meets it, in Debian's headless Chromium: two tabs that both save keep both
// results, a tab closed or reloaded at any moment after the Enter that saves keeps the new row, one closed at
// the deletion prompt keeps the table as shown, also one closed before its first read of IndexedDB has
// ended, a first start that upgrades the database keeps the folder there, and with no IndexedDB the game
// plays on a folder in memory and says so.
//
// usage: node --test tests/web/storage.test.js   (DELVARO_WEB_SITE names the site, build-web/site by default)
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, describe, test } = require('node:test');

const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');
const { startServer } = require('../../scripts/web-server.js');
const web = require('./support.js');
const { pressAndWait, typeAndWait } = web;

const site = process.env.DELVARO_WEB_SITE || path.join(web.repo, 'build-web/site');
const output = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-web-storage-'));

const deletionPrompt = 'To delete names from this list, enter the name [or press Enter]? ';
const runAgainPrompt = '   Enter [R] to run again or [Q] to quit? ';

let server;

before(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run scripts/web.sh`);
  server = await startServer(site, 0);
});

after(() => {
  if (server) server.close();
});

// A tab of the game, started and waiting for its first key; what it throws is kept in problems.
async function openTab(context) {
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(server.url);
  await web.untilWaiting(page);
  return page;
}

// A tab opened after another was closed, crashed or reloaded: once the saves that tab began and never
// stored have been done again (the page looks at them at the game's first wait).
async function openNextTab(context) {
  const page = await openTab(context);
  await untilNotesTaken(page);
  return page;
}

async function untilNotesTaken(page) {
  await page.waitForFunction(() => window.delvaroProgress.notesWaiting === 0, null, { timeout: 10000 });
}

async function expectScreen(page, ...checks) {
  assert.equal(web.screenCheck(await web.canvasPixels(page), checks.flat(), output), '');
}

// From the help screen to the deletion prompt with this name on the table: a Beginner game finished at once
// with F, the review's first prompt answered with Enter and the review left with X, the name typed and
// entered.
async function playToDeletionPrompt(page, name) {
  await pressAndWait(page, 'Enter');
  await typeAndWait(page, '1');
  await pressAndWait(page, 'Enter', 'f', 'Enter');
  await typeAndWait(page, 'X');
  await expectScreen(page, 'text', 25, 1, 'Name? ');
  await typeAndWait(page, name);
  await pressAndWait(page, 'Enter');
  await expectScreen(page, 'text', 1, 29, 'DELVARO');
}

// The names of a score file's rows, in their order: each line begins with the name in double quotes.
function namesIn(bytes) {
  if (bytes === null || bytes === undefined) return [];
  return bytes.toString('latin1').split('\r\n').filter((line) => line !== '').map((line) => {
    // Six numbers in the game's digit form: fixed, or with an exponent (1.5E+07).
    const number = '-?[0-9.]+(?:E[+-][0-9]+)?';
    const match = line.match(new RegExp(`^"([^"]*)",(?:${number},){5}${number}$`));
    assert.ok(match, `a whole record: ${JSON.stringify(line)}`);
    return match[1];
  });
}

function sorted(names) {
  return [...names].sort();
}

// Until the tab has stored every save it made in IndexedDB.
async function untilStored(page, savesBefore) {
  await page.waitForFunction((count) => window.delvaroProgress.syncs > count, savesBefore, { timeout: 10000 });
}

// Another tab of the site keeps the database's store busy, one request after another in a single readwrite
// transaction, until letGoOfDatabase: a tab that starts meanwhile plays on the copy in localStorage, its
// first read of IndexedDB waiting behind that transaction.
async function keepDatabaseBusy(context) {
  const busy = await context.newPage();
  await busy.goto(`${server.url}manifest.webmanifest`);
  await busy.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('/delvaro', 21);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const transaction = database.transaction(['FILE_DATA'], 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      const keepBusy = () => {
        if (window.letGo) return;
        store.get('#sequence').onsuccess = keepBusy;
      };
      keepBusy();
      transaction.oncomplete = () => {
        database.close();
        window.letGone = true;
      };
      resolve();
    };
  }));
  return busy;
}

async function letGoOfDatabase(busy) {
  await busy.evaluate(() => { window.letGo = true; });
  await busy.waitForFunction(() => window.letGone === true);
  await busy.close();
}

// Records put in the site's database before a page starts, from a page of the site that plays no game: each
// [key, value], a value's timestamp given as a number (stored as a Date) and its contents as an array of
// bytes (stored as a Uint8Array); anything else stored as it is. Then the copy in localStorage, when given.
async function seedStorage(context, records, copy = null) {
  const seed = await context.newPage();
  await seed.goto(`${server.url}manifest.webmanifest`);
  await seed.evaluate(([records, copy]) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/delvaro', 21);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const transaction = request.result.transaction('FILE_DATA', 'readwrite');
      for (const [key, value] of records) {
        const record = Object.assign({}, value);
        if (typeof value.timestamp === 'number') record.timestamp = new Date(value.timestamp);
        if (Array.isArray(value.contents)) record.contents = new Uint8Array(value.contents);
        transaction.objectStore('FILE_DATA').put(record, key);
      }
      transaction.oncomplete = () => {
        request.result.close();
        if (copy !== null) localStorage.setItem('delvaro-folder:/delvaro', JSON.stringify(copy));
        resolve();
      };
    };
  }), [records, copy]);
  await seed.close();
}

// Every round of a race on a site with nothing stored: the tabs of the round closed, the database deleted
// and localStorage cleared from a page of the site that plays no game.
async function clearStorage(context) {
  for (const page of context.pages()) await page.close();
  const blank = await context.newPage();
  await blank.goto(`${server.url}manifest.webmanifest`);
  await blank.evaluate(() => new Promise((resolve, reject) => {
    localStorage.clear();
    sessionStorage.clear();
    const request = indexedDB.deleteDatabase('/delvaro');
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('a tab still holds the database'));
  }));
  await blank.close();
}

// Until every tab has stored the save it began, the saves before counted in counts.
async function untilAllStored(pages, counts) {
  await Promise.all(pages.map((page, index) => untilStored(page, counts[index])));
}

async function syncsOf(pages) {
  return Promise.all(pages.map(async (page) => (await web.progressOf(page)).syncs));
}

// How many rounds each case of a race is played: DELVARO_STORAGE_ROUNDS, 2 by default.
const rounds = Number(process.env.DELVARO_STORAGE_ROUNDS || 2);

// The profile's Chromium, found by its profile folder among the processes: the browser itself, not one of
// its helpers (which carry --type=).
function browserProcess(profile) {
  const lines = execFileSync('ps', ['-eo', 'pid=,args='], { encoding: 'utf8' }).split('\n');
  const found = lines.map((line) => line.trim()).filter((line) =>
    line.includes(`--user-data-dir=${profile}`) && !line.includes('--type='));
  if (found.length !== 1) throw new Error(`${found.length} browsers on ${profile}`);
  return Number(found[0].split(' ')[0]);
}

// The browser and every process it started, found by their parents.
function processTree(pid) {
  const children = new Map();
  for (const line of execFileSync('ps', ['-eo', 'pid=,ppid='], { encoding: 'utf8' }).trim().split('\n')) {
    const [child, parent] = line.trim().split(/\s+/).map(Number);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(child);
  }
  const all = [pid];
  for (let at = 0; at < all.length; at++) all.push(...(children.get(all[at]) || []));
  return all;
}

function killAll(all) {
  // Stopped first, so that none of them goes on writing while the others are killed.
  for (const each of all) {
    try {
      process.kill(each, 'SIGSTOP');
    } catch (error) {
      // gone already
    }
  }
  for (const each of all) {
    try {
      process.kill(each, 'SIGKILL');
    } catch (error) {
      // gone already
    }
  }
}

describe('the score file across tabs and closes', () => {
  test('two tabs that both save keep both results, also when they save at the same moment', async () => {
    const browser = await web.launchBrowser();
    try {
      const first = await openTab(browser.context);
      const second = await openTab(browser.context);
      // Both tabs started on the same empty table; the first saves Amy, and the second, which read its
      // table before that, saves Bob on top: the stored table holds both.
      await playToDeletionPrompt(first, 'Amy');
      let saves = (await web.progressOf(first)).syncs;
      await pressAndWait(first, 'Enter');
      await untilStored(first, saves);
      // The other tab was told, and its folder has the stored file.
      await second.waitForFunction(() => window.delvaroProgress.takenFromOtherTabs >= 1);
      assert.deepEqual(namesIn(await web.downloadedScoreFile(second)), ['Amy']);

      await playToDeletionPrompt(second, 'Bob');
      saves = (await web.progressOf(second)).syncs;
      await pressAndWait(second, 'Enter');
      await untilStored(second, saves);
      assert.deepEqual(sorted(namesIn((await web.storedFiles(second))['/delvaro/DELVARO.Dat'])), ['Amy', 'Bob']);

      // The first tab plays again, its last table read before Bob's save: it saves Cy and keeps Bob.
      await typeAndWait(first, 'R');
      await pressAndWait(first, 'Enter');
      await typeAndWait(second, 'R');
      await pressAndWait(second, 'Enter');
      await playToDeletionPrompt(first, 'Cy');
      saves = (await web.progressOf(first)).syncs;
      await pressAndWait(first, 'Enter');
      await untilStored(first, saves);
      assert.deepEqual(sorted(namesIn((await web.storedFiles(first))['/delvaro/DELVARO.Dat'])), ['Amy', 'Bob', 'Cy']);

      // Both at their deletion prompts, both Enters at once: the browser's lock lets one save after the
      // other, and the second merges into what the first stored.
      await typeAndWait(first, 'R');
      await pressAndWait(first, 'Enter');
      await playToDeletionPrompt(first, 'Dee');
      await playToDeletionPrompt(second, 'Eve');
      const firstSaves = (await web.progressOf(first)).syncs;
      const secondSaves = (await web.progressOf(second)).syncs;
      await Promise.all([web.press(first, 'Enter'), web.press(second, 'Enter')]);
      await Promise.all([untilStored(first, firstSaves), untilStored(second, secondSaves)]);
      const stored = (await web.storedFiles(first))['/delvaro/DELVARO.Dat'];
      assert.deepEqual(sorted(namesIn(stored)), ['Amy', 'Bob', 'Cy', 'Dee', 'Eve']);
      // A new tab starts on that table.
      const third = await openTab(browser.context);
      assert.deepEqual(await web.downloadedScoreFile(third), stored);
      for (const page of [first, second, third]) assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('a tab closed or reloaded at any moment after the Enter that saves keeps the new row', async () => {
    const browser = await web.launchBrowser();
    try {
      // Closed (or reloaded) this many milliseconds after the Enter's key events were delivered: from at
      // once to well after IndexedDB has been written.
      const moments = [0, 1, 2, 5, 12];
      for (const [index, wait] of moments.flatMap((moment) => [[moment, 'close'], [moment, 'reload']]).entries()) {
        const [milliseconds, how] = wait;
        const page = await openTab(browser.context);
        const before = namesIn(await web.downloadedScoreFile(page));
        const name = `P${index}`;
        await playToDeletionPrompt(page, name);
        await web.press(page, 'Enter');
        if (milliseconds > 0) await new Promise((resolve) => setTimeout(resolve, milliseconds));
        if (how === 'close') {
          await page.close();
        } else {
          await page.reload();
          await web.untilWaiting(page);
          await page.close();
        }
        const next = await openNextTab(browser.context);
        const table = await web.downloadedScoreFile(next);
        assert.deepEqual(sorted(namesIn(table)), sorted([...before, name]),
          `${how} ${milliseconds} ms after the Enter: ${JSON.stringify(table && table.toString('latin1'))}`);
        // IndexedDB has it too once the new tab has started: it was stored there before the close, or the
        // new tab found the copy newer and stored it.
        await next.waitForFunction(() => ['loaded', 'saved'].includes(window.delvaroProgress.storage));
        assert.deepEqual((await web.storedFiles(next))['/delvaro/DELVARO.Dat'], table,
          `stored, ${how} ${milliseconds} ms after the Enter`);
        assert.deepEqual(next.problems, []);
        await next.close();
      }
    } finally {
      await browser.close();
    }
  });

  test('a tab closed at the deletion prompt keeps the table as shown, as closing the window does', async () => {
    const browser = await web.launchBrowser();
    try {
      for (const how of ['close', 'reload']) {
        const page = await openTab(browser.context);
        const before = namesIn(await web.downloadedScoreFile(page));
        const name = `At${how}`;
        await playToDeletionPrompt(page, name);
        // The table's rows from text row 3, the new one among them, then the prompt; nothing saved yet.
        await expectScreen(page, 'text', 3 + before.length + 1, 1, deletionPrompt);
        assert.deepEqual(namesIn(await web.downloadedScoreFile(page)), before);
        if (how === 'close') {
          await page.close();
        } else {
          await page.reload();
          await web.untilWaiting(page);
          await page.close();
        }
        const next = await openNextTab(browser.context);
        assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(next))), sorted([...before, name]),
          `${how} at the deletion prompt`);
        await next.close();
      }
    } finally {
      await browser.close();
    }
  });

  test('a tab hidden at the deletion prompt keeps the table as shown, then waits on at the prompt', async () => {
    // Headless Chromium keeps its pages visible: the page's visibility is set as a browser sets it when the
    // tab goes to the background, and then back.
    const setVisibility = (page, state) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => hidden ? 'hidden' : 'visible' });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state === 'hidden');
    const browser = await web.launchBrowser();
    try {
      // Hidden, then discarded without another word (no pagehide): its renderer is gone at once.
      const page = await openTab(browser.context);
      const before = namesIn(await web.downloadedScoreFile(page));
      await playToDeletionPrompt(page, 'Hidden');
      const copiesBefore = (await web.progressOf(page)).copies;
      const pixelsBefore = await web.canvasPixels(page);
      await setVisibility(page, 'hidden');
      await page.waitForFunction((count) => window.delvaroProgress.copies > count && window.delvaroProgress.waiting,
        copiesBefore, { timeout: 10000 });
      assert.deepEqual(await web.canvasPixels(page), pixelsBefore, 'the prompt is shown as it was');
      const cdp = await browser.context.newCDPSession(page);
      cdp.send('Page.crash').catch(() => {});
      await page.waitForEvent('crash');
      await page.close();
      const next = await openNextTab(browser.context);
      assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(next))), sorted([...before, 'Hidden']),
        'discarded after it was hidden at the deletion prompt');

      // Hidden and shown again: the prompt goes on, and what the player deletes then is saved at Enter.
      await playToDeletionPrompt(next, 'Shown');
      const copies = (await web.progressOf(next)).copies;
      await setVisibility(next, 'hidden');
      await next.waitForFunction((count) => window.delvaroProgress.copies > count && window.delvaroProgress.waiting,
        copies, { timeout: 10000 });
      assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(next))), sorted([...before, 'Hidden', 'Shown']));
      await setVisibility(next, 'visible');
      await typeAndWait(next, 'Hidden');
      await pressAndWait(next, 'Enter');
      await expectScreen(next, 'text', 3 + before.length + 1, 1, deletionPrompt);
      await pressAndWait(next, 'Enter');
      await expectScreen(next, 'text', 3 + before.length + 2, 1, runAgainPrompt);
      assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(next))), sorted([...before, 'Shown']));
      assert.deepEqual(next.problems, []);
      await next.close();
    } finally {
      await browser.close();
    }
  });

  test('a tab closed before it has read IndexedDB keeps the table as shown, or as saved', async () => {
    // Closed at the deletion prompt, or after the Enter that saves, whose save waits for that first read.
    for (const how of ['prompt', 'enter']) {
      const browser = await web.launchBrowser();
      try {
        const busy = await keepDatabaseBusy(browser.context);
        const page = await openTab(browser.context);
        const name = how === 'prompt' ? 'Early' : 'Enter';
        await playToDeletionPrompt(page, name);
        await expectScreen(page, 'text', 4, 1, deletionPrompt);
        if (how === 'enter') {
          await web.press(page, 'Enter');
          await page.waitForFunction(() => !window.delvaroProgress.waiting);
        }
        assert.equal((await web.progressOf(page)).storage, 'loading', `${how}: the first read still waits`);
        await page.close();
        // The other tab lets go, and the next start finds the copy newer than IndexedDB and stores it.
        await letGoOfDatabase(busy);
        const next = await openNextTab(browser.context);
        assert.deepEqual(namesIn(await web.downloadedScoreFile(next)), [name], `${how}: the table`);
        await next.waitForFunction(() => window.delvaroProgress.storage === 'saved', null, { timeout: 10000 });
        assert.deepEqual(namesIn((await web.storedFiles(next))['/delvaro/DELVARO.Dat']), [name], `${how}: stored`);
        assert.deepEqual(page.problems, []);
        assert.deepEqual(next.problems, []);
      } finally {
        await browser.close();
      }
    }
  });

  test('a first start that upgrades a large database waits for the upgrade and keeps the folder there', async () => {
    const browser = await web.launchBrowser();
    try {
      // A database an earlier version of the page left: its store without the index of times, and many
      // records (none of them the game's folder), so that making the index takes a while.
      const earlier = await browser.context.newPage();
      await earlier.goto(`${server.url}manifest.webmanifest`);
      await earlier.evaluate((count) => new Promise((resolve, reject) => {
        const request = indexedDB.open('/delvaro', 20);
        request.onupgradeneeded = () => {
          const store = request.result.createObjectStore('FILE_DATA');
          for (let index = 0; index < count; index++) {
            store.put({ timestamp: new Date(index), mode: 33188, contents: new Uint8Array(0) }, `/elsewhere/${index}`);
          }
        };
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          request.result.close();
          resolve();
        };
      }), 100000);
      await earlier.close();
      const page = await openTab(browser.context);
      await page.waitForFunction(() => window.delvaroProgress.storage !== 'loading', null, { timeout: 20000 });
      assert.equal((await web.progressOf(page)).storage, 'loaded');
      assert.equal(await page.$('#status [data-topic="storage"]'), null, 'no word about the storage');
      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('a tab closed or reloaded just after its save, while other tabs save, keeps its row', async () => {
    const browser = await web.launchBrowser();
    try {
      const cases = [];
      for (const tabs of [2, 3, 5]) {
        for (const wait of [0, 1, 2, 5, 10]) {
          for (const how of ['close', 'reload']) {
            for (let round = 0; round < rounds; round++) cases.push({ tabs, wait, how });
          }
        }
      }
      for (const { tabs, wait, how } of cases) {
        const label = `${tabs} tabs, ${how} ${wait} ms after the closing tab's Enter`;
        await clearStorage(browser.context);
        const pages = [];
        for (let index = 0; index < tabs; index++) pages.push(await openTab(browser.context));
        const names = pages.map((page, index) => `T${index}`);
        for (const [index, page] of pages.entries()) await playToDeletionPrompt(page, names[index]);
        const [closing, ...others] = pages;
        const counts = await syncsOf(others);
        // The others' Enters at once, then the closing tab's, which is closed or reloaded at once after it.
        await Promise.all(others.map((page) => web.press(page, 'Enter')));
        if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
        await web.press(closing, 'Enter');
        if (how === 'close') {
          await closing.close();
        } else {
          // (The reloaded tab may find the other tabs' notes too, which it leaves to them while they are open:
          // the next tab, opened once they have stored, is the one that must find everything done.)
          await closing.reload();
          await web.untilWaiting(closing);
        }
        await untilAllStored(others, counts);
        const next = await openNextTab(browser.context);
        const table = await web.downloadedScoreFile(next);
        assert.deepEqual(sorted(namesIn(table)), sorted(names), `${label}: ${table && table.toString('latin1')}`);
        assert.deepEqual((await web.storedFiles(next))['/delvaro/DELVARO.Dat'], table, `${label}: stored`);
        for (const page of [...others, next]) assert.deepEqual(page.problems, [], label);
      }
    } finally {
      await browser.close();
    }
  });

  test('a tab whose renderer crashes at any moment after the Enter that saves keeps the new row', async () => {
    const browser = await web.launchBrowser();
    try {
      for (const wait of [0, 0, 0, 1, 1, 2, 2, 5, 5, 10, 10]) {
        await clearStorage(browser.context);
        const page = await openTab(browser.context);
        await playToDeletionPrompt(page, 'Crash');
        const cdp = await browser.context.newCDPSession(page);
        await web.press(page, 'Enter');
        if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
        cdp.send('Page.crash').catch(() => {});
        await page.waitForEvent('crash');
        await page.close();
        const next = await openNextTab(browser.context);
        assert.deepEqual(namesIn(await web.downloadedScoreFile(next)), ['Crash'], `a crash ${wait} ms after the Enter`);
        assert.deepEqual(namesIn((await web.storedFiles(next))['/delvaro/DELVARO.Dat']), ['Crash'],
          `stored, a crash ${wait} ms after the Enter`);
        await next.close();
      }
    } finally {
      await browser.close();
    }
  });

  // Killed the moment the Enter's key-down has been handled, the browser may not yet have written anything
  // the page handed it (localStorage's writes reach the disk seconds later, IndexedDB's a few milliseconds):
  // from the moment IndexedDB has the save's note, written in the Enter's own task, nothing is lost.
  test('a browser killed at any moment once the Enter\'s note is in IndexedDB keeps the new row', async () => {
    const profile = web.freshProfile();
    const launch = () => chromium.launchPersistentContext(profile, {
      executablePath: web.chromiumOnPath(), ignoreDefaultArgs: true,
      args: [...web.chromiumSwitches(profile), 'about:blank'], headless: true, acceptDownloads: true,
    });
    try {
      for (const [round, wait] of [0, 0, 0, 0, 0, 1, 2, 5, 10].entries()) {
        let context = await launch();
        const page = await openTab(context);
        const before = namesIn(await web.downloadedScoreFile(page));
        const name = `K${round}`;
        await playToDeletionPrompt(page, name);
        const notes = (await web.progressOf(page)).notesStored || 0;
        // Every process of the browser at once, the save itself not yet stored.
        const processes = processTree(browserProcess(profile));
        await page.keyboard.down('Enter');
        await page.waitForFunction((count) => window.delvaroProgress.notesStored > count, notes, { polling: 1 });
        if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
        killAll(processes);
        await new Promise((resolve) => context.on('close', resolve));
        context = await launch();
        try {
          const next = await openNextTab(context);
          assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(next))), sorted([...before, name]),
            `the browser killed ${wait} ms after the note was stored`);
        } finally {
          await context.close();
        }
      }
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });

  // A pause put into a tab's save just after it has read the stored folder under the lock (storage.js's
  // delvaroTestPause): the tab holds the lock until the test lets it go on.
  const pauseAfterRead = (page) => page.evaluate(() => {
    window.delvaroTestPause = (stage) => {
      if (stage !== 'read') return null;
      window.delvaroTestPause = null;
      window.saveHeld = true;
      return new Promise((resume) => { window.resumeSave = resume; });
    };
  });
  const resumeSave = (page) => page.evaluate(() => window.resumeSave());
  async function storedSequence(page) {
    return page.evaluate(() => new Promise((resolve, reject) => {
      const request = indexedDB.open('/delvaro');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const get = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('#sequence');
        get.onsuccess = () => {
          request.result.close();
          resolve(get.result.sequence);
        };
      };
    }));
  }

  test('a save waits for the lock another tab holds in its save, and neither does its changes twice', async () => {
    const browser = await web.launchBrowser();
    try {
      const [first, second] = [await openTab(browser.context), await openTab(browser.context)];
      await playToDeletionPrompt(first, 'Held');
      await playToDeletionPrompt(second, 'Next');
      const counts = await syncsOf([first, second]);
      await pauseAfterRead(first);
      await web.press(first, 'Enter');
      await first.waitForFunction(() => window.saveHeld === true);
      // The first tab holds the lock, having read an empty folder: the second's save waits for it, and so
      // reads what the first stores, rather than store beside it.
      await web.press(second, 'Enter');
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal((await web.progressOf(second)).syncs, counts[1], 'the second tab stored nothing yet');
      assert.equal((await web.progressOf(second)).storage, 'loaded', 'the second tab waits');
      await resumeSave(first);
      await untilAllStored([first, second], counts);
      assert.deepEqual(sorted(namesIn((await web.storedFiles(second))['/delvaro/DELVARO.Dat'])), ['Held', 'Next']);
      assert.equal(await storedSequence(second), 2, 'one stored save after the other');
      for (const page of [first, second]) {
        const progress = await web.progressOf(page);
        assert.equal(progress.savesRedone, undefined, 'each game merged its own save once, under the lock');
        assert.equal(progress.locksTakenOver, undefined);
        assert.deepEqual(page.problems, []);
      }
    } finally {
      await browser.close();
    }
  });

  test('a tab frozen in its save does not stall the others, and adds its own save when it thaws', async () => {
    const browser = await web.launchBrowser();
    try {
      const [frozen, awake] = [await openTab(browser.context), await openTab(browser.context)];
      await playToDeletionPrompt(frozen, 'Frozen');
      await playToDeletionPrompt(awake, 'Awake');
      const counts = await syncsOf([frozen, awake]);
      await pauseAfterRead(frozen);
      await web.press(frozen, 'Enter');
      await frozen.waitForFunction(() => window.saveHeld === true);
      // Frozen by the browser, as a phone freezes a page in the background, with the lock held.
      const cdp = await browser.context.newCDPSession(frozen);
      await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
      const pressed = Date.now();
      await web.press(awake, 'Enter');
      await untilStored(awake, counts[1]);
      const waited = Date.now() - pressed;
      assert.ok(waited < 6000, `the awake tab stored its save ${waited} ms after its Enter`);
      await web.untilWaiting(awake);
      await expectScreen(awake, 'text', 5, 1, runAgainPrompt);
      assert.match(await awake.textContent('#status [data-topic="storage"]'), /^Another tab of DELVARO held the scores far longer than a save takes/);
      assert.deepEqual(namesIn((await web.storedFiles(awake))['/delvaro/DELVARO.Dat']), ['Awake']);
      assert.equal(await storedSequence(awake), 1);
      // Thawed: its save, made on the folder it read before the other stored, finds the stored folder
      // changed and does its changes again on top of it.
      await cdp.send('Page.setWebLifecycleState', { state: 'active' });
      await resumeSave(frozen);
      await untilStored(frozen, counts[0]);
      assert.deepEqual(sorted(namesIn((await web.storedFiles(frozen))['/delvaro/DELVARO.Dat'])), ['Awake', 'Frozen']);
      assert.equal(await storedSequence(frozen), 2, 'on top of the other save, with the next number');
      assert.equal((await web.progressOf(frozen)).savesRedone, 1);
      assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(frozen))), ['Awake', 'Frozen']);
      const next = await openNextTab(browser.context);
      assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(next))), ['Awake', 'Frozen']);
      for (const page of [frozen, awake, next]) assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('a save that changes nothing lets go of the lock and leaves no note behind', async () => {
    const browser = await web.launchBrowser();
    try {
      // The stored folder holds a folder where the score file belongs: the game cannot read it, and so
      // refuses to replace it.
      await seedStorage(browser.context, [['/delvaro/DELVARO.Dat', { timestamp: Date.now(), mode: 0o40755 }],
        ['#sequence', { sequence: 1 }]]);
      const page = await openTab(browser.context);
      await playToDeletionPrompt(page, 'Refused');
      const notes = (await web.progressOf(page)).notes || 0;
      await pressAndWait(page, 'Enter');
      await expectScreen(page, 'text', 5, 1, runAgainPrompt);
      assert.equal((await web.progressOf(page)).notes, notes + 1, 'the save was noted');
      assert.match(await page.textContent('#status [data-topic="game"]'), /not replaced/);
      const held = await page.evaluate(async () => (await navigator.locks.query()).held.map((lock) => lock.name));
      assert.deepEqual(held.filter((name) => name.startsWith('delvaro-folder:')), [], 'the folder\'s lock is free');
      const left = await page.evaluate(() => new Promise((resolve) => {
        const inCopy = Object.keys(localStorage).filter((key) => key.startsWith('delvaro-save:'));
        const request = indexedDB.open('/delvaro');
        request.onsuccess = () => {
          const keys = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
          keys.onsuccess = () => {
            request.result.close();
            resolve([...inCopy, ...keys.result.filter((key) => String(key).startsWith('#save:'))]);
          };
        };
      }));
      assert.deepEqual(left, [], 'no note of the save that changed nothing');
      assert.equal(await storedSequence(page), 1);
    } finally {
      await browser.close();
    }
  });

  test('an older page\'s tab that keeps the database open is named, and the game plays and saves on the copy',
    async () => {
      const browser = await web.launchBrowser();
      try {
        // An earlier version of the page: the database at version 20, held open, deaf to the request to
        // let go.
        const older = await browser.context.newPage();
        await older.goto(`${server.url}manifest.webmanifest`);
        await older.evaluate(() => new Promise((resolve, reject) => {
          const request = indexedDB.open('/delvaro', 20);
          request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA');
          request.onerror = () => reject(request.error);
          request.onsuccess = () => {
            window.olderDatabase = request.result;
            resolve();
          };
        }));
        const page = await openTab(browser.context);
        await page.waitForFunction(() => window.delvaroProgress.storage === 'blocked');
        assert.equal(await page.textContent('#status [data-topic="storage"]'),
          'Another tab holds an older DELVARO open: close it so that this tab can keep your scores. Until then ' +
          'they are kept in this browser\'s copy.');
        // The game takes its keys and saves, and the table is there in this tab.
        await playToDeletionPrompt(page, 'Blocked');
        await pressAndWait(page, 'Enter');
        await expectScreen(page, 'text', 5, 1, runAgainPrompt);
        assert.deepEqual(namesIn(await web.downloadedScoreFile(page)), ['Blocked']);
        // The older tab closes: the database opens, takes the save, and the word goes.
        await older.close();
        await page.waitForFunction(() => window.delvaroProgress.storage === 'saved', null, { timeout: 10000 });
        const saved = (await web.storedFiles(page))['/delvaro/DELVARO.Dat'];
        assert.deepEqual(namesIn(saved), ['Blocked']);
        assert.equal(await page.$('#status [data-topic="storage"]'), null);
        assert.deepEqual(page.problems, []);
        await page.close();
        // Counted once, not twice: its note went with the store, so the next start does nothing again.
        const next = await openNextTab(browser.context);
        assert.deepEqual(await web.downloadedScoreFile(next), saved);
        assert.equal((await web.progressOf(next)).savesTakenOver, undefined);
      } finally {
        await browser.close();
      }
    });

  test('stored data that reads wrong is said, left out, and costs nothing the copy holds good', async () => {
    // Each case: what is put in the database (and the copy) before the page starts, and what the page
    // must then say and hold.
    const table = '"ANN",1,0,12,95,20,2105\r\n';
    const cases = [
      { what: 'a record without a timestamp', record: { mode: 0o100644, contents: [65, 66] }, sameCopy: false,
        says: /^This browser's storage held records for this page that read wrong \(\/delvaro\/DELVARO\.Dat\): they were left out\.$/,
        holds: [] },
      { what: 'contents stored as a string, the copy good at the same number',
        record: { timestamp: 1000, mode: 0o100644, contents: table }, sameCopy: true,
        says: /^This browser's storage held records for this page that read wrong: they were put right from the copy/,
        holds: ['ANN'] },
    ];
    for (const { what, record, sameCopy, says, holds } of cases) {
      const browser = await web.launchBrowser();
      try {
        await seedStorage(browser.context, [['/delvaro/DELVARO.Dat', record], ['#sequence', { sequence: 3 }]],
          sameCopy ? { sequence: 3, files: { '/delvaro/DELVARO.Dat': { time: 1000, mode: 0o100644, bytes: table } } } : null);
        const page = await openTab(browser.context);
        await page.waitForFunction(() => !['loading', 'storing'].includes(window.delvaroProgress.storage));
        assert.match(await page.textContent('#status [data-topic="storage"]'), says, what);
        assert.notEqual((await web.progressOf(page)).storage, 'memory', `${what}: the storage is still used`);
        assert.deepEqual(namesIn(await web.downloadedScoreFile(page)), holds, what);
        // The game saves on it, and the counter goes on.
        await playToDeletionPrompt(page, 'Bo');
        const saves = (await web.progressOf(page)).syncs;
        await pressAndWait(page, 'Enter');
        await untilStored(page, saves);
        assert.deepEqual(sorted(namesIn((await web.storedFiles(page))['/delvaro/DELVARO.Dat'])), sorted([...holds, 'Bo']), what);
        assert.deepEqual(page.problems, [], what);
      } finally {
        await browser.close();
      }
    }

    // A copy whose sequence number the counter cannot go on from is no copy: set aside, with a word.
    const browser = await web.launchBrowser();
    try {
      await browser.context.addInitScript((table) => {
        if (!sessionStorage.getItem('seeded')) {
          sessionStorage.setItem('seeded', '1');
          localStorage.setItem('delvaro-folder:/delvaro', JSON.stringify({ sequence: 1e300, files: {
            '/delvaro/DELVARO.Dat': { time: 1000, mode: 0o100644, bytes: table } } }));
        }
      }, table);
      const page = await openTab(browser.context);
      assert.equal(await page.textContent('#status [data-topic="storage"]'),
        'The copy of the scores in this browser read wrong and was left aside: the game starts on what its ' +
        'storage holds.');
      for (const name of ['One', 'Two']) {
        await playToDeletionPrompt(page, name);
        const saves = (await web.progressOf(page)).syncs;
        await pressAndWait(page, 'Enter');
        await untilStored(page, saves);
        await typeAndWait(page, 'R');
        await pressAndWait(page, 'Enter');
      }
      assert.equal(await storedSequence(page), 2);
      assert.deepEqual(sorted(namesIn((await web.storedFiles(page))['/delvaro/DELVARO.Dat'])), ['One', 'Two']);
    } finally {
      await browser.close();
    }
  });

  test('without IndexedDB the game plays on a folder in memory, says so, and Load keeps the table in play',
    async () => {
      const browser = await web.launchBrowser();
      try {
        await browser.context.addInitScript(() => {
          Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
        });
        const page = await openTab(browser.context);
        assert.equal(await page.evaluate(() => typeof window.indexedDB), 'undefined');
        assert.equal(await page.textContent('#status [data-topic="storage"]'),
          'This browser keeps no files for this page: the scores last only until you leave it.');
        // The game plays and saves into its folder in memory.
        await playToDeletionPrompt(page, 'Mem');
        await pressAndWait(page, 'Enter');
        await expectScreen(page, 'text', 5, 1, runAgainPrompt);
        const saved = await web.downloadedScoreFile(page);
        assert.deepEqual(namesIn(saved), ['Mem']);
        // A file loaded from disk is the score file now, the table in play its backup, and the page says
        // what really happened: nothing reloads.
        const loaded = Buffer.from('"ANN",1,0,12,95,20,2105\r\n', 'latin1');
        const file = path.join(output, 'DELVARO.Dat');
        fs.writeFileSync(file, loaded);
        const starts = await page.evaluate(() => performance.timeOrigin);
        await page.setInputFiles('#file', file);
        await page.waitForFunction(() => /score file now/.test(document.querySelector('#status').textContent));
        assert.equal(await page.textContent('#status [data-topic="control"]'),
          'DELVARO.Dat is the score file now; the game reads it when it next starts (R at the run-again prompt), ' +
          'and it lasts only until you leave this page. The table it replaced is kept as DELVARO.Dat.bak.');
        assert.equal(await page.evaluate(() => performance.timeOrigin), starts, 'the page did not reload');
        assert.deepEqual(await web.downloadedScoreFile(page), loaded);
        const backup = page.waitForEvent('download');
        await page.click('#download-backup');
        assert.deepEqual(fs.readFileSync(await (await backup).path()), saved);
        // R: the game reads it, and a game saved now merges into it.
        await typeAndWait(page, 'R');
        await pressAndWait(page, 'Enter');
        await playToDeletionPrompt(page, 'Two');
        await pressAndWait(page, 'Enter');
        assert.deepEqual(sorted(namesIn(await web.downloadedScoreFile(page))), ['ANN', 'Two']);
        assert.deepEqual(page.problems, []);
      } finally {
        await browser.close();
      }
    });
});
