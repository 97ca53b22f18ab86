// The page around the game in Debian's headless Chromium: under the strict policy the server sends, with no
// violation, on the desktop and by touch; the canvas's box on whole device pixels at every ratio and shown
// whole in a small window; the game started and played offline after one visit, a return visit loading
// nothing it has, a new build taken at the visit after it is found; the worker registered after the first
// frame and the word when the browser does not promise to keep the storage; controls that never keep the
// focus; the page opened as a file; the bell's wave itself, also when the page's key queue overflows; F11
// and Alt+Enter kept from the browser.
//
// usage: node --test tests/web/page.test.js   (DELVARO_WEB_SITE names the site, build-web/site by default)
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, describe, test } = require('node:test');

const { startServer } = require('../../scripts/web-server.js');
const web = require('./support.js');
const { pressAndWait } = web;

const builtSite = process.env.DELVARO_WEB_SITE || path.join(web.repo, 'build-web/site');
const output = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-web-page-'));
const skillPrompt = 'Enter a number? ';

// A copy of the built site, which the tests may change (a new build) without touching the build.
const site = path.join(output, 'site');

let server;
// The paths the server was asked for, in order.
const requested = [];

before(async () => {
  if (!fs.existsSync(path.join(builtSite, 'index.html'))) throw new Error(`no site in ${builtSite}: run scripts/web.sh`);
  fs.cpSync(builtSite, site, { recursive: true });
  server = await startServer(site, 0);
  server.on('request', (request) => requested.push(new URL(request.url, 'http://127.0.0.1').pathname));
});

after(() => {
  if (server) {
    server.closeAllConnections();
    server.close();
  }
});

async function openTab(context, url = server.url) {
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(message.text());
  });
  await page.goto(url);
  await web.untilWaiting(page);
  return page;
}

async function expectScreen(page, ...checks) {
  assert.equal(web.screenCheck(await web.canvasPixels(page), checks.flat(), output), '');
}

async function expectReference(page, name) {
  assert.equal(web.compareWithReference(await web.canvasPixels(page), name, output), '', name);
}

describe('the page', () => {
  test('runs under the policy the server sends, with no violation, and keeps its look and its copy', async () => {
    // The site's page itself has no inline script, style or event handler.
    const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
    assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i, 'an inline script');
    assert.doesNotMatch(html, /<style/i, 'an inline style sheet');
    assert.doesNotMatch(html, /\sstyle=|\son[a-z]+=/i, 'an inline style or handler');

    const browser = await web.launchBrowser();
    try {
      await browser.context.addInitScript(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (event) => {
          window.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
        });
      });
      const policies = [];
      browser.context.on('response', (response) => {
        if (response.url() === server.url) policies.push(response.headers()['content-security-policy']);
      });
      const page = await openTab(browser.context);
      assert.ok(policies.length > 0);
      assert.deepEqual([...new Set(policies)], ["default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'"]);
      await expectReference(page, 'startup-help');
      await pressAndWait(page, 'Enter');
      await expectScreen(page, 'text', 21, 5, skillPrompt);
      // The controls and the icons, the manifest and the service worker: all of the site's own.
      await page.click('#download');
      await page.waitForFunction(() => window.delvaroProgress.serviceWorker === 'registered');
      const look = await page.evaluate(() => ({
        background: getComputedStyle(document.body).backgroundColor,
        canvas: getComputedStyle(document.getElementById('screen')).position,
        copy: JSON.parse(localStorage.getItem('delvaro-folder:/delvaro')),
        violations: window.violations,
      }));
      assert.deepEqual(look, { background: 'rgb(0, 0, 0)', canvas: 'absolute', copy: { sequence: 0, files: {} },
        violations: [] });
      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('runs under the policy by touch too: the pad, its style sheet and its picture', async () => {
    const { chromium } = require('playwright-core');
    const profile = web.freshProfile();
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: web.chromiumOnPath(), ignoreDefaultArgs: true,
      args: [...web.chromiumSwitches(profile), 'about:blank'], headless: true,
      viewport: { width: 412, height: 860 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true,
    });
    try {
      await context.addInitScript(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (event) => {
          window.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
        });
      });
      const page = await openTab(context);
      const session = await context.newCDPSession(page);
      const box = await page.locator('#stage').boundingBox();
      await session.send('Input.dispatchTouchEvent',
        { type: 'touchStart', touchPoints: [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }] });
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await session.detach();
      await page.waitForFunction(() => document.documentElement.classList.contains('delvaro-touch') &&
        [...document.styleSheets].some((sheet) => /touch\.css$/.test(sheet.href || '')));
      assert.deepEqual(await page.evaluate(() => window.violations), []);
      await expectReference(page, 'startup-help');
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });

  test('in a window of 640 x 480 the picture has the whole window at its own scale, and the line under it ' +
       'is a bar that the mouse opens', async () => {
    const browser = await web.launchBrowser({ width: 640, height: 480 });
    try {
      const page = await openTab(browser.context);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const canvas = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
      assert.deepEqual([canvas.left, canvas.top, canvas.width, canvas.height], [0, 0, 640, 480]);
      assert.equal(await page.evaluate(() => document.getElementById('screen').classList.contains('smaller')), false,
        'not smoothed');
      // The bar shows itself after the first frame, then leaves no more than its 3-pixel edge over the picture.
      const barTop = () => page.evaluate(() => document.querySelector('footer').getBoundingClientRect().top);
      await page.waitForFunction(() => !document.documentElement.classList.contains('footer-shown'), null,
        { timeout: 10000 });
      await page.waitForFunction(() => document.querySelector('footer').getBoundingClientRect().top >= 477);
      // The mouse at the window's foot opens it, with the keys' help and the controls.
      await page.mouse.move(320, 479);
      await page.waitForFunction(() => document.querySelector('footer').getBoundingClientRect().top < 400);
      assert.ok(await page.locator('#download').isVisible());
      assert.match(await page.locator('footer > span').first().innerText(), /arrow keys move, Enter uncovers/);
      await page.mouse.move(320, 100);
      await page.waitForFunction(() => document.querySelector('footer').getBoundingClientRect().top >= 477);
      // A new message (here Download scores' with no score file yet) shows it for a while, the mouse gone.
      await page.mouse.move(320, 479);
      await page.waitForFunction(() => document.querySelector('footer').getBoundingClientRect().top < 400);
      await page.click('#download');
      await page.mouse.move(320, 100);
      await page.waitForTimeout(500);
      assert.match(await page.locator('#status').innerText(), /No score file yet/);
      assert.ok(await barTop() < 400, 'shown with the message');
      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('places the canvas on whole device pixels at every ratio, and shows all of it in a small window',
    async () => {
      const browser = await web.launchBrowser();
      try {
        // The page's media queries, kept so that the test can give them the change a screen would.
        await browser.context.addInitScript(() => {
          const matchMedia = window.matchMedia.bind(window);
          window.mediaQueries = [];
          window.matchMedia = (text) => {
            const query = matchMedia(text);
            window.mediaQueries.push(query);
            return query;
          };
        });
        const page = await openTab(browser.context);
        const session = await browser.context.newCDPSession(page);
        // The emulation changes the ratio without the word a move to another screen brings: the change of
        // the media queries that matched the old ratio, given here as the browser gives it.
        const ratioChanged = () => page.evaluate(() => {
          for (const query of window.mediaQueries.splice(0)) {
            if (!query.matches) query.dispatchEvent(new Event('change'));
            else window.mediaQueries.push(query);
          }
        });
        // 853 wide at 1.5 is 1279.5 device pixels: half a pixel short of a whole scale of 2, which a stage
        // width rounded rather than floored would take.
        const windows = [[1366, 768], [1000, 800], [640, 480], [1400, 1100], [800, 600], [1280, 720], [500, 400],
          [853, 800]];
        // Layout holds a place exactly only on every step-th device pixel at these ratios (1/64 CSS pixel):
        // the canvas sits on the nearest such at or left of and above the centre.
        const step = { 1: 1, 1.25: 5, 1.5: 3, 2: 1 };
        for (const ratio of [1, 1.25, 1.5, 2]) {
          for (const [width, height] of windows) {
            const where = `${width} x ${height} at ${ratio}`;
            await session.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: false });
            await page.waitForFunction(([w, h, r]) => innerWidth === w && innerHeight === h && devicePixelRatio === r,
              [width, height, ratio]);
            // Once the page has laid the canvas out again: two frames after the resize.
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
            const boxes = await page.evaluate(() => {
              const box = (id) => {
                const rect = document.getElementById(id).getBoundingClientRect();
                return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
              };
              // The line's own place, where a low window's bar would be open (out of sight, it is moved down).
              const footer = document.querySelector('footer');
              return { canvas: box('screen'), stage: box('stage'), footer: box('controls'),
                status: footer.offsetTop + footer.offsetHeight };
            });
            const { canvas, stage } = boxes;
            const device = (value) => value * ratio;
            const whole = (value) => Math.abs(device(value) - Math.round(device(value))) < 1e-3;
            // The box's left and top edges on whole device pixels; layout keeps sizes to 1/64 CSS pixel,
            // so the right and bottom edges lie within that of whole device pixels.
            assert.ok(whole(canvas.left) && whole(canvas.top), `${where}: left ${device(canvas.left)}, top ${device(canvas.top)}`);
            const shownWidth = device(canvas.right - canvas.left);
            const shownHeight = device(canvas.bottom - canvas.top);
            // The rule: the largest whole number of device pixels a screen pixel that fits the stage, floored.
            const fits = Math.floor(Math.min(device(stage.right - stage.left) / 640, device(stage.bottom - stage.top) / 480));
            const tolerance = ratio / 64 + 1e-6;
            if (fits >= 1) {
              assert.ok(Math.abs(shownWidth - 640 * fits) <= tolerance && Math.abs(shownHeight - 480 * fits) <= tolerance,
                `${where}: ${shownWidth} x ${shownHeight} device pixels, not ${640 * fits} x ${480 * fits}`);
            } else {
              // Smaller than the picture: all of it, 4:3, as large as the stage allows.
              assert.ok(Math.abs(shownWidth * 3 - shownHeight * 4) <= 4, `${where}: ${shownWidth} x ${shownHeight}`);
              assert.ok(Math.abs(shownWidth - device(stage.right - stage.left)) <= 1 ||
                        Math.abs(shownHeight - device(stage.bottom - stage.top)) <= 1, `${where}: not as large as fits`);
            }
            // Centred: the offset the centre asks for, floored to a whole device pixel, or at most a step
            // less, never more.
            for (const [near, far, size] of [[canvas.left, canvas.right, stage.right - stage.left],
              [canvas.top, canvas.bottom, stage.bottom - stage.top]]) {
              const centred = Math.floor((Math.floor(device(size) + 1e-6) - Math.round(device(far - near))) / 2);
              const offset = Math.round(device(near - (near === canvas.left ? stage.left : stage.top)));
              assert.ok(offset <= centred && offset > centred - step[ratio],
                `${where}: ${offset} device pixels from the stage's edge, centred would be ${centred}`);
            }
            // Never cropped: inside the stage, which is inside the window, above the line under it.
            assert.ok(canvas.left >= stage.left - 1e-6 && canvas.top >= stage.top - 1e-6 &&
                      canvas.right <= stage.right + 1e-6 && canvas.bottom <= stage.bottom + 1e-6, `${where}: cropped`);
            assert.ok(stage.bottom <= height + 1e-6 && boxes.status <= height + 1e-6, `${where}: the line is pushed out`);
          }
        }

        // The ratio alone changes (a window moved to a screen of another density): no resize, the stage's
        // size the same, and the canvas is placed again on whole device pixels.
        await session.send('Emulation.setDeviceMetricsOverride', { width: 1366, height: 768, deviceScaleFactor: 1, mobile: false });
        await page.waitForFunction(() => innerWidth === 1366 && devicePixelRatio === 1);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        await page.evaluate(() => {
          window.resizes = 0;
          addEventListener('resize', () => { window.resizes++; });
        });
        await session.send('Emulation.setDeviceMetricsOverride', { width: 1366, height: 768, deviceScaleFactor: 1.25, mobile: false });
        await page.waitForFunction(() => devicePixelRatio === 1.25);
        await ratioChanged();
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const moved = await page.evaluate(() => ({ box: document.getElementById('screen').getBoundingClientRect().toJSON(),
          resizes: window.resizes }));
        for (const edge of [moved.box.left, moved.box.top]) {
          assert.ok(Math.abs(edge * 1.25 - Math.round(edge * 1.25)) < 1e-3,
            `the ratio alone changed (${moved.resizes} resize events): an edge at ${edge * 1.25} device pixels`);
        }

        // At 1366 x 768 and 1.5, each screen pixel is a square of whole device pixels on the screen itself.
        await session.send('Emulation.setDeviceMetricsOverride', { width: 1366, height: 768, deviceScaleFactor: 1.5, mobile: false });
        await page.waitForFunction(() => innerWidth === 1366 && devicePixelRatio === 1.5);
        await ratioChanged();
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const box = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
        const scale = Math.round(box.width * 1.5 / 640);
        const shot = path.join(output, 'scaled.png');
        // Taken by the browser itself, under the emulated metrics, in device pixels.
        const { data } = await session.send('Page.captureScreenshot', { format: 'png' });
        fs.writeFileSync(shot, Buffer.from(data, 'base64'));
        const image = web.readPng(shot);
        const pixels = await web.canvasPixels(page);
        assert.deepEqual([image.width, image.height], [2049, 1152]);
        const left = Math.round(box.left * 1.5), top = Math.round(box.top * 1.5);
        let differing = 0, first = '';
        for (let y = 0; y < 480 * scale; y++) {
          for (let x = 0; x < 640 * scale; x++) {
            const from = (Math.floor(y / scale) * 640 + Math.floor(x / scale)) * 4;
            const at = ((top + y) * image.width + left + x) * 4;
            if (image.rgba[at] !== pixels[from] || image.rgba[at + 1] !== pixels[from + 1] ||
                image.rgba[at + 2] !== pixels[from + 2]) {
              if (differing++ === 0) first = `(${x}, ${y})`;
            }
          }
        }
        assert.equal(differing, 0, `${differing} device pixels differ from the canvas at ${scale}x, the first at ${first}`);
        await session.detach();
      } finally {
        await browser.close();
      }
    });

  test('after one visit the game starts and plays with no network; a return visit loads nothing it has; a new ' +
       'build comes at the visit after it is found', async () => {
    const browser = await web.launchBrowser();
    try {
      const page = await openTab(browser.context);
      // The worker is registered after the first frame and keeps the site's files once it is active.
      await page.waitForFunction(() => window.delvaroProgress.serviceWorker === 'registered');
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      const cached = await page.evaluate(async () => {
        const names = await caches.keys();
        const cache = await caches.open(names[0]);
        // The worker's own entries (when the cache was filled, which pages were loaded from it) aside.
        return { names, files: (await cache.keys()).map((request) => new URL(request.url).pathname)
          .filter((name) => !name.startsWith('/__delvaro-')).sort() };
      });
      const version = fs.readFileSync(path.join(site, 'sw.js'), 'utf8').match(/CACHE_PREFIX \+ '([0-9a-f]+)'/)[1];
      assert.deepEqual(cached, { names: [`delvaro-site-${version}`], files: ['/', '/delvaro.js', '/delvaro.wasm',
        '/icon-192.png', '/icon-512.png', '/icon.png', '/index.html', '/manifest.webmanifest', '/page.css', '/start.js',
        '/touch.css', '/touch.js'] });

      // A return visit: nothing of the site is asked of the server but the worker itself, and that only to
      // be told it has not changed.
      requested.length = 0;
      const statuses = [];
      const listen = (response) => statuses.push([new URL(response.url()).pathname, response.status(), response.fromServiceWorker()]);
      browser.context.on('response', listen);
      await page.reload();
      await web.untilWaiting(page);
      await expectReference(page, 'startup-help');
      assert.deepEqual(requested.filter((name) => name !== '/sw.js'), []);
      assert.ok(statuses.every(([name, , fromWorker]) => fromWorker || name === '/sw.js'), JSON.stringify(statuses));
      browser.context.off('response', listen);

      // The cache deleted under the running page: a file it asks for is fetched and kept again, and the
      // next start puts back the rest, so that the visit after plays with no network.
      const siteCache = `delvaro-site-${version}`;
      await page.evaluate((name) => caches.delete(name), siteCache);
      assert.match(await page.evaluate(() => fetch('touch.js').then((response) => response.text())), /\S/);
      await page.reload();
      await web.untilWaiting(page);
      await page.waitForFunction((name) => caches.open(name).then((cache) => cache.keys()).then((requests) =>
        requests.filter((request) => !new URL(request.url).pathname.startsWith('/__delvaro-')).length === 12),
      siteCache, { timeout: 10000, polling: 50 });

      // The server stopped: the page starts and plays all the same.
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      await page.reload();
      await web.untilWaiting(page);
      await expectReference(page, 'startup-help');
      await pressAndWait(page, 'Enter');
      await expectReference(page, 'startup-skill-prompt');
      assert.deepEqual(page.problems.filter((problem) => !/Failed to (load|fetch)|ERR_CONNECTION_REFUSED|sw\.js/.test(problem)), []);

      // A new build on the server (another start.js and touch.js, so another worker): the next visit still
      // runs the build it has and finds the new one, and a file it fetches late, once the new worker has
      // taken over, is still its own build's; the visit after runs the new one, and the old cache is gone.
      fs.appendFileSync(path.join(site, 'start.js'), '// another build\n');
      fs.appendFileSync(path.join(site, 'touch.js'), '// another build\n');
      const newVersion = 'feedfacefeedface';
      const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8').replace(version, newVersion);
      fs.writeFileSync(path.join(site, 'sw.js'), worker);
      const port = new URL(server.url).port;
      server = await startServer(site, Number(port));
      server.on('request', (request) => requested.push(new URL(request.url, 'http://127.0.0.1').pathname));
      const startScript = () => page.evaluate(() => fetch('start.js').then((response) => response.text()));
      await browser.context.addInitScript(() => {
        window.controllerChanges = 0;
        navigator.serviceWorker.addEventListener('controllerchange', () => { window.controllerChanges++; });
      });
      await page.reload();
      await web.untilWaiting(page);
      assert.doesNotMatch(await startScript(), /another build/);
      // The page registers its worker at every visit, which has the browser look for a new one.
      await page.evaluate((name) => new Promise((resolve) => {
        // Until the new worker has taken the page over (the page's controller changed).
        const look = () => caches.keys().then((names) => {
          if (names.includes(name) && window.controllerChanges > 0) resolve();
          else setTimeout(look, 20);
        });
        look();
      }), `delvaro-site-${newVersion}`);
      assert.ok(requested.includes('/sw.js') && requested.includes('/start.js'), requested.join());
      const lateTouch = await page.evaluate(() => fetch('touch.js').then((response) => response.text()));
      assert.doesNotMatch(lateTouch, /another build/, 'a file fetched late comes from the page\'s own build');
      assert.deepEqual((await page.evaluate(() => caches.keys())).sort(), [siteCache, `delvaro-site-${newVersion}`].sort(),
        'the old build\'s cache is kept while its page is open');
      await page.reload();
      await web.untilWaiting(page);
      assert.match(await startScript(), /another build/);
      assert.match(await page.evaluate(() => fetch('touch.js').then((response) => response.text())), /another build/);
      await page.evaluate((name) => new Promise((resolve) => {
        const look = () => caches.keys().then((names) => {
          if (names.join() === name) resolve();
          else setTimeout(look, 20);
        });
        look();
      }), `delvaro-site-${newVersion}`);
      await expectReference(page, 'startup-help');
    } finally {
      await browser.close();
    }
  });

  test('the controls never keep the focus, so the space bar cannot press them once the game has ended',
    async () => {
      const browser = await web.launchBrowser();
      try {
        const page = await openTab(browser.context);
        // Pressed on the control and let go elsewhere: no click, and the focus is not on it.
        for (const control of ['#download', '#load']) {
          const box = await page.locator(control).boundingBox();
          await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
          await page.mouse.down();
          await page.mouse.move(10, 10);
          await page.mouse.up();
          // The focus stays with the game's stage (or the body, once a press elsewhere took it there).
          assert.equal(await page.evaluate(() => [document.body, document.getElementById('stage')]
            .includes(document.activeElement)), true, control);
        }
        // q at once, Q to quit: the game has ended and its keys are the browser's.
        await pressAndWait(page, 'Enter');
        await web.typeText(page, '1');
        await pressAndWait(page, 'Enter');
        await web.typeText(page, 'q');
        await web.untilWaiting(page);
        await web.typeText(page, 'q');
        await web.press(page, 'Enter');
        await page.waitForFunction(() => window.delvaroProgress.ended);
        await page.evaluate(() => {
          window.clicks = 0;
          document.querySelectorAll('button').forEach((button) => button.addEventListener('click', () => window.clicks++));
        });
        await web.press(page, ' ');
        await web.press(page, ' ');
        assert.equal(await page.evaluate(() => window.clicks), 0, 'the space bar pressed a control');
        // Enter plays again.
        await Promise.all([page.waitForEvent('load'), web.press(page, 'Enter')]);
        await web.untilWaiting(page);
      } finally {
        await browser.close();
      }
    });

  test('the worker is registered after the first frame; a browser that does not promise to keep the storage ' +
       'is said to once there are scores, once per browser, in a line that can be dismissed', async () => {
    const warningText = 'This browser may clear the scores (for example after some days without a visit): ' +
      'Download scores keeps them.';
    const warning = (page) => page.evaluate(() => {
      const line = document.querySelector('#status [data-topic="persist"]');
      return line ? line.firstChild.textContent : null;
    });
    const file = path.join(os.tmpdir(), `delvaro-page-test-${process.pid}.Dat`);
    fs.writeFileSync(file, Buffer.from('"ANN",1,0,12,95,20,2105\r\n', 'latin1'));
    try {
      for (const promised of [false, true]) {
        const browser = await web.launchBrowser();
        try {
          await browser.context.addInitScript((answer) => {
            window.registeredAt = null;
            const register = ServiceWorkerContainer.prototype.register;
            ServiceWorkerContainer.prototype.register = function (...options) {
              window.registeredAt = performance.now();
              return register.apply(this, options);
            };
            window.persistAsked = 0;
            StorageManager.prototype.persisted = () => Promise.resolve(false);
            StorageManager.prototype.persist = () => {
              window.persistAsked++;
              return Promise.resolve(answer);
            };
          }, promised);
          const page = await openTab(browser.context);
          await page.waitForFunction(() => window.delvaroProgress.serviceWorker === 'registered');
          const times = await page.evaluate(() => [window.delvaroProgress.firstFrameAt, window.registeredAt]);
          assert.ok(times[1] > times[0], `registered at ${times[1]} ms, the first frame at ${times[0]} ms`);
          // Nothing saved yet: nothing asked, nothing said.
          await page.waitForTimeout(300);
          assert.deepEqual(await page.evaluate(() => [window.persistAsked, window.delvaroProgress.persisted]),
            [0, undefined]);
          assert.equal(await warning(page), null);
          // A score file (here one loaded from disk; the game starts again with it): now the page asks.
          await Promise.all([page.waitForEvent('load'), page.setInputFiles('#file', file)]);
          await web.untilWaiting(page);
          await page.waitForFunction(() => window.delvaroProgress.persisted !== undefined);
          assert.equal(await warning(page), promised ? null : warningText, `persist() answered ${promised}`);
          if (promised) continue;
          // Dismissed, the line goes; the next visit asks again but says nothing more.
          await page.getByRole('button', { name: 'Dismiss', exact: true }).click();
          assert.equal(await warning(page), null);
          await page.reload();
          await web.untilWaiting(page);
          await page.waitForFunction(() => window.delvaroProgress.persisted !== undefined);
          await page.waitForTimeout(300);
          assert.equal(await warning(page), null, 'said once per browser');
        } finally {
          await browser.close();
        }
      }
    } finally {
      fs.rmSync(file, { force: true });
    }
  });

  test('opened as a file, the page says that it must be served and how', async () => {
    const browser = await web.launchBrowser();
    try {
      const page = await browser.context.newPage();
      await page.goto(`file://${site}/index.html`);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.textContent('#status [data-topic="page"]'),
        'DELVARO must be opened over http or https, not as a file: serve its folder with a web server ' +
        '(scripts/web.sh --serve in its source serves it on http://127.0.0.1:8080/) and open that address.');
    } finally {
      await browser.close();
    }
  });

  test('the bell is the PC speaker\'s wave, also for keys the full queue refuses; F11 and Alt+Enter switch ' +
       'fullscreen and are kept from the browser', async () => {
    const browser = await web.launchBrowser();
    try {
      // Every sound the page starts, with its samples, and every fullscreen request.
      await browser.context.addInitScript(() => {
        window.sounds = [];
        window.fullscreenRequests = 0;
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (when, ...rest) {
          const buffer = this.buffer;
          window.soundContext = this.context;
          window.sounds.push({ when, now: this.context.currentTime, rate: buffer.sampleRate, length: buffer.length,
            channels: buffer.numberOfChannels, samples: Array.from(buffer.getChannelData(0)) });
          return start.call(this, when, ...rest);
        };
        const request = Element.prototype.requestFullscreen;
        Element.prototype.requestFullscreen = function (...options) {
          window.fullscreenRequests++;
          return request.apply(this, options);
        };
      });
      const page = await openTab(browser.context);
      await pressAndWait(page, 'Enter');
      // A real key starts the audio; then € (no glyph in the font) rings the bell at the skill prompt.
      await web.typeText(page, '1');
      await web.untilWaiting(page);
      await web.typeText(page, '\u20AC');
      await page.waitForFunction(() => window.sounds.length === 1);
      const [bell] = await page.evaluate(() => window.sounds);
      // 800 Hz for a quarter of a second, a square wave at 8000/32768 of full scale: sample i is high in the
      // even half-periods, i * 1600 / rate rounded down even.
      const level = Math.fround(8000 / 32768);
      assert.equal(bell.channels, 1);
      assert.equal(bell.length, Math.round(bell.rate / 4));
      let wrong = 0;
      bell.samples.forEach((sample, index) => {
        const expected = Math.floor(index * 1600 / bell.rate) % 2 === 0 ? level : -level;
        if (sample !== expected) wrong++;
      });
      assert.equal(wrong, 0, `${wrong} samples off the wave`);

      // 17 key-downs in one task while the game waits: the page keeps 15, and the 16th and 17th are
      // refused with the bell: one sounds at once, the other right after it. (Once the bell before has
      // sounded: bells rung faster than they sound keep only one waiting behind the one that plays.)
      await page.waitForFunction(() => window.delvaroProgress.waiting &&
        window.soundContext.currentTime > window.sounds[window.sounds.length - 1].when + 0.25);
      const before = await page.evaluate(() => window.sounds.length);
      await page.evaluate(() => {
        for (let key = 0; key < 17; key++) {
          window.dispatchEvent(new KeyboardEvent('keydown', { key: '7', code: 'Digit7', cancelable: true }));
        }
      });
      await page.waitForFunction((count) => window.sounds.length >= count + 2, before);
      await web.untilWaiting(page);
      const refused = (await page.evaluate(() => window.sounds)).slice(before);
      assert.equal(refused.length, 2);
      assert.ok(Math.abs(refused[1].when - (refused[0].when + 0.25)) < 1e-6, 'one after the other');
      // The prompt holds what was typed: 1, then 15 sevens (the € was refused).
      await expectScreen(page, 'text', 21, 5, `${skillPrompt}1${'7'.repeat(15)}`);

      // F11 and Alt+Enter, whatever the shift keys: the page asks for fullscreen, the browser gets nothing.
      const toggles = await page.evaluate(() => [['F11', 'F11', {}], ['F11', 'F11', { shiftKey: true }],
        ['Enter', 'Enter', { altKey: true }], ['Enter', 'NumpadEnter', { altKey: true }]].map(([key, code, modifiers]) => {
        const event = new KeyboardEvent('keydown', Object.assign({ key, code, cancelable: true }, modifiers));
        window.dispatchEvent(event);
        return event.defaultPrevented;
      }));
      assert.deepEqual(toggles, [true, true, true, true]);
      assert.equal(await page.evaluate(() => window.fullscreenRequests), 4);
      // And the game saw none of them.
      await expectScreen(page, 'text', 21, 5, `${skillPrompt}1${'7'.repeat(15)}`);
      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });
});
