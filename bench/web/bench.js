// The browser benchmark: DELVARO's static site against two floors, alternating, each run in a fresh headless
// Chromium: the real floor, a page that only fetches, compiles and instantiates delvaro.wasm and fills the
// canvas (wasm-floor.html), and a bare canvas page filled from a few lines of JS (bare-canvas.html). Prints
// one table with the goals beside the figures: navigation start to the first frame on the canvas, and the
// in-page interval from the page's script start to that frame (which the machine's drift moves far less),
// the bytes the page loads (as served and as gzip would send them), the first key after start to its frame
// and the later keys apart, the renderer processes' memory, and CPU while the page waits 5 s for a key. The
// pages' order turns from run to run. Not a test: figures for a person to read.
//
// usage: node bench/web/bench.js SITE_FOLDER [RUNS]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const { spawn } = require('child_process');

const web = require('../../tests/web/support.js');

const KEYS_PER_RUN = 40;
const WAIT_SECONDS = 5;
const START_SECONDS = 1.5;

// ---- the servers

// scripts/web-server.js serving one folder, in a process of its own as a host's server is: in this
// process, its answers would wait behind the browser driver's work, which is busiest while a page loads.
// Resolves to { url, close }.
function startServerProcess(folder) {
  const server = spawn(process.execPath, [path.join(__dirname, '../../scripts/web-server.js'), folder, '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`the server for ${folder} ended (${code})`)));
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const match = said.match(/served at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) resolve({ url: match[1], close: () => server.kill() });
    });
  });
}

// ---- processes of one browser, read from /proc

function readProc(pid, file) {
  try {
    return fs.readFileSync(`/proc/${pid}/${file}`, 'utf8');
  } catch (error) {
    return '';
  }
}

function allProcesses() {
  return fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map((pid) => {
    const stat = readProc(pid, 'stat');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return {
      pid: Number(pid),
      parent: Number(fields[1]),
      commandLine: readProc(pid, 'cmdline').split('\0').join(' '),
    };
  });
}

// The browser started on this profile folder and every process below it.
function browserTree(profile) {
  const processes = allProcesses();
  const root = processes.find((process) => process.commandLine.includes(`--user-data-dir=${profile}`) &&
                                           !process.commandLine.includes('--type='));
  if (!root) throw new Error('cannot find the browser process');
  const tree = [root];
  for (let grown = true; grown;) {
    grown = false;
    for (const process of processes) {
      if (!tree.includes(process) && tree.some((member) => member.pid === process.parent)) {
        tree.push(process);
        grown = true;
      }
    }
  }
  return tree;
}

function isRenderer(process) {
  return process.commandLine.includes('--type=renderer');
}

// Proportional set size: each page of memory shared between processes counted in shares.
function pssKilobytes(pid) {
  const match = readProc(pid, 'smaps_rollup').match(/^Pss:\s+(\d+) kB/m);
  return match ? Number(match[1]) : 0;
}

// Nanoseconds on a CPU so far, summed over the processes: /proc/PID/schedstat's first field.
function cpuNanoseconds(pids) {
  return pids.reduce((sum, pid) => sum + Number(readProc(pid, 'schedstat').split(' ')[0] || 0), 0);
}

// ---- one run: a fresh browser, one page

// Until the page has drawn its first frame and waits for a key. The driver looks into the page only once
// it has had time to start: its first look runs a script of its own in the page (some milliseconds of the
// page's only thread), which would otherwise fall into the start it measures.
async function untilStarted(page) {
  await new Promise((resolve) => setTimeout(resolve, START_SECONDS * 1000));
  await page.waitForFunction(() => window.delvaroProgress && window.delvaroProgress.frames > 0 &&
                                   window.delvaroProgress.waiting, null, { polling: 10 });
}

async function measurePage(url, files) {
  const browser = await web.launchBrowser({ width: 1400, height: 1100 });
  try {
    const page = await browser.context.newPage();
    const loaded = [];
    page.on('response', (response) => loaded.push(new URL(response.url()).pathname));
    await page.goto(url);
    await untilStarted(page);
    const firstFrame = await page.evaluate(() => window.delvaroProgress.firstFrameAt);
    // Where the time went on DELVARO's page: the marks page.js sets on its way to the first frame.
    const marks = await page.evaluate(() => Object.fromEntries(
      performance.getEntriesByType('mark').map((mark) => [mark.name, mark.startTime])));

    // Bytes: each file as served, and as gzip at its best would send it.
    let raw = 0, gzip = 0;
    for (const name of loaded) {
      const file = files(name);
      if (!file) continue;
      const bytes = fs.readFileSync(file);
      raw += bytes.length;
      gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    }

    // Memory and CPU once the page waits for a key.
    await page.waitForTimeout(1000);
    const tree = browserTree(browser.profile);
    const renderers = tree.filter(isRenderer).map((process) => process.pid);
    const memory = renderers.reduce((sum, pid) => sum + pssKilobytes(pid), 0) / 1024;
    const everyPid = tree.map((process) => process.pid);
    const rendererBefore = cpuNanoseconds(renderers), browserBefore = cpuNanoseconds(everyPid);
    await new Promise((resolve) => setTimeout(resolve, WAIT_SECONDS * 1000));
    const rendererCpu = (cpuNanoseconds(renderers) - rendererBefore) / (WAIT_SECONDS * 1e9) * 100;
    const browserCpu = (cpuNanoseconds(everyPid) - browserBefore) / (WAIT_SECONDS * 1e9) * 100;

    // Key to frame: from the key-down's time stamp to the frame it brings on the canvas. DELVARO echoes a
    // typed character at its prompt and takes it back with Backspace; the bare page fills a new colour.
    await page.evaluate(() => {
      window.keyDownTimes = [];
      addEventListener('keydown', (event) => window.keyDownTimes.push(event.timeStamp), true);
    });
    const latencies = [];
    for (let key = 0; key < KEYS_PER_RUN; key++) {
      const framesBefore = await page.evaluate(() => window.delvaroProgress.frames);
      await web.press(page, key % 2 === 0 ? 'a' : 'Backspace');
      await page.waitForFunction((count) => window.delvaroProgress.frames > count &&
                                            window.delvaroProgress.waiting, framesBefore, { polling: 5 });
      latencies.push(await page.evaluate(() =>
        window.delvaroProgress.lastFrameAt - window.keyDownTimes[window.keyDownTimes.length - 1]));
    }
    // A return visit: the same page again, its files and its stored folder already in the browser.
    await page.reload();
    await untilStarted(page);
    const returnFrame = await page.evaluate(() => window.delvaroProgress.firstFrameAt);
    const inPage = marks['delvaro-script-start'] === undefined ? NaN : firstFrame - marks['delvaro-script-start'];
    return { firstFrame, returnFrame, inPage, marks, raw, gzip, memory, rendererCpu, browserCpu, latencies };
  } finally {
    await browser.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
}

async function main() {
  const [siteFolder, runsText] = process.argv.slice(2);
  if (!siteFolder) {
    console.error('usage: node bench/web/bench.js SITE_FOLDER [RUNS]');
    process.exit(2);
  }
  const runs = Number(runsText || 10);
  // The floors' folder: their pages, and the game's module beside them (a copy: the server follows no
  // link out of its folder).
  const floorFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'delvaro-bench-floor-'));
  for (const name of ['bare-canvas.html', 'bare-canvas.js', 'wasm-floor.html', 'wasm-floor.js']) {
    fs.copyFileSync(path.join(__dirname, name), path.join(floorFolder, name));
  }
  fs.copyFileSync(path.join(siteFolder, 'delvaro.wasm'), path.join(floorFolder, 'delvaro.wasm'));
  const site = await startServerProcess(siteFolder);
  const floors = await startServerProcess(floorFolder);
  const fileIn = (folder) => (name) => {
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    return fs.existsSync(file) ? file : null;
  };

  const results = { delvaro: [], wasm: [], bare: [] };
  try {
    const pages = [
      ['bare', `${floors.url}bare-canvas.html`, fileIn(floorFolder)],
      ['wasm', `${floors.url}wasm-floor.html`, fileIn(floorFolder)],
      ['delvaro', site.url, fileIn(siteFolder)],
    ];
    for (let run = 0; run < runs; run++) {
      // Alternating, so a change in the machine's load falls on all alike, and in an order that turns from
      // run to run, so that no page always follows the same one.
      for (let turn = 0; turn < pages.length; turn++) {
        const [name, url, files] = pages[(run + turn) % pages.length];
        results[name].push(await measurePage(url, files));
      }
      process.stderr.write(`run ${run + 1} of ${runs}\n`);
    }
  } finally {
    site.close();
    floors.close();
    fs.rmSync(floorFolder, { recursive: true, force: true });
  }

  const summary = (list) => ({
    firstFrame: median(list.map((run) => run.firstFrame)),
    firstFrames: list.map((run) => run.firstFrame),
    returnFrame: median(list.map((run) => run.returnFrame)),
    // A mark's median time, as text; "none" when the page sets no such mark.
    mark: (name) => {
      const times = list.map((run) => run.marks[name]).filter((time) => time !== undefined);
      return times.length ? `${median(times).toFixed(1)} ms` : 'none';
    },
    inPage: median(list.map((run) => run.inPage)),
    inPages: list.map((run) => run.inPage),
    raw: list[0].raw,
    gzip: list[0].gzip,
    // The first key after start (on a fresh page, so once a run), apart from the later ones.
    firstKey: median(list.map((run) => run.latencies[0])),
    firstKeys: list.map((run) => run.latencies[0]),
    latency: median(list.flatMap((run) => run.latencies.slice(1))),
    latency95: percentile(list.flatMap((run) => run.latencies.slice(1)), 0.95),
    memory: median(list.map((run) => run.memory)),
    rendererCpu: Math.max(...list.map((run) => run.rendererCpu)),
    browserCpu: Math.max(...list.map((run) => run.browserCpu)),
  });
  const game = summary(results.delvaro);
  const wasm = summary(results.wasm);
  const floor = summary(results.bare);
  const ratio = game.firstFrame / wasm.firstFrame;
  const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
  const ms = (value) => `${value.toFixed(1)} ms`;
  const rows = [
    ['Figure', 'DELVARO', 'WebAssembly floor', 'Bare canvas page', 'Goal'],
    [`navigation to first frame, median of ${runs}`, ms(game.firstFrame), ms(wasm.firstFrame),
      ms(floor.firstFrame), `within 1.2x the WebAssembly floor (${ratio.toFixed(2)}x; ` +
      `${(game.firstFrame / floor.firstFrame).toFixed(2)}x the bare page)`],
    [`in-page interval, script start to first frame, median of ${runs}`, ms(game.inPage), ms(wasm.inPage),
      ms(floor.inPage), `${(game.inPage / wasm.inPage).toFixed(2)}x the WebAssembly floor's`],
    [`navigation to first frame on a return visit (reload), median of ${runs}`, ms(game.returnFrame),
      ms(wasm.returnFrame), ms(floor.returnFrame), `${(game.returnFrame / wasm.returnFrame).toFixed(2)}x`],
    ['bytes loaded, as served / gzip -9', `${kb(game.raw)} / ${kb(game.gzip)}`, `${kb(wasm.raw)} / ${kb(wasm.gzip)}`,
      `${kb(floor.raw)} / ${kb(floor.gzip)}`, 'at most 120 KB gzip'],
    [`first key after start to its frame, median of ${runs} fresh pages`, `${game.firstKey.toFixed(2)} ms`,
      `${wasm.firstKey.toFixed(2)} ms`, `${floor.firstKey.toFixed(2)} ms`, 'within 4 ms median'],
    [`later keys to frame, median / 95th percentile of ${runs * (KEYS_PER_RUN - 1)}`,
      `${game.latency.toFixed(2)} / ${game.latency95.toFixed(2)} ms`,
      `${wasm.latency.toFixed(2)} / ${wasm.latency95.toFixed(2)} ms`,
      `${floor.latency.toFixed(2)} / ${floor.latency95.toFixed(2)} ms`, 'within 4 ms median'],
    ['renderer memory (PSS of the renderers), median', `${game.memory.toFixed(1)} MiB`,
      `${wasm.memory.toFixed(1)} MiB`, `${floor.memory.toFixed(1)} MiB`,
      `${(game.memory - floor.memory).toFixed(1)} MiB more than the bare page`],
    [`CPU while waiting ${WAIT_SECONDS} s for a key: renderers, highest run`, `${game.rendererCpu.toFixed(1)} %`,
      `${wasm.rendererCpu.toFixed(1)} %`, `${floor.rendererCpu.toFixed(1)} %`, '0.0 %'],
    [`CPU while waiting ${WAIT_SECONDS} s: the whole browser, highest run`, `${game.browserCpu.toFixed(1)} %`,
      `${wasm.browserCpu.toFixed(1)} %`, `${floor.browserCpu.toFixed(1)} %`, ''],
  ];
  for (const row of rows) console.log(`| ${row.join(' | ')} |`);
  console.log(`DELVARO's first visit, medians: script runs at ${game.mark('delvaro-script-start')}, ` +
              `module ready at ${game.mark('delvaro-module-ready')}, stored folder asked for at ` +
              `${game.mark('delvaro-load-folder')} and read by ${game.mark('delvaro-folder-loaded')} ` +
              `(the game starts on the page's copy of it), first frame at ${game.firstFrame.toFixed(1)} ms`);
  const list = (summaryOf) => summaryOf.firstFrames.map((value) => value.toFixed(0)).join(' ');
  console.log(`first frames (ms): DELVARO ${list(game)}; WebAssembly floor ${list(wasm)}; bare ${list(floor)}`);
  const spread = (values, digits) => `${values.map((value) => value.toFixed(digits)).join(' ')} ` +
    `(spread ${(Math.max(...values) - Math.min(...values)).toFixed(digits)})`;
  console.log(`in-page intervals (ms): DELVARO ${spread(game.inPages, 1)}; WebAssembly floor ` +
              `${spread(wasm.inPages, 1)}; bare ${spread(floor.inPages, 1)}`);
  console.log(`first keys (ms): DELVARO ${spread(game.firstKeys, 2)}; WebAssembly floor ` +
              `${spread(wasm.firstKeys, 2)}; bare ${spread(floor.firstKeys, 2)}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
