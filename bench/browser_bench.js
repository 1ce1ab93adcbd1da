// The web page's figures, in Debian's headless chromium, each beside the
// same figure of two reference pages measured in the same run, one load of
// each in turn (the machine is noisy, so they share its moods):
//   - a one-canvas page: a 640x200 canvas scaled by the browser, painted
//     black by a few lines of script (the least a page can be that shows
//     the lesson's first screen);
//   - a minimal emscripten page: a C++ main that fills such a canvas,
//     built here with the same emscripten as the page.
// The first frame is the frame on the display: the first-contentful-paint
// entry, observed from before the page's scripts, median of fresh loads at
// full speed and with the CPU throttled 4x and 6x (a cheap classroom
// laptop), in a 1366x768 and a 1920x1080 window.  Then CPU while the page
// idles on the title screen, and key to frame at the board: from the key's
// event to the first frame after the canvas that is shown took the change
// (the same measure on a one-canvas page that paints on each key).
// Prints figures beside their budgets; never fails.
//
//   KORVELA_PAGE=build/web/web/korvela.html node bench/browser_bench.js
//   (KORVELA_BENCH_LOADS=N loads of each page per setting; 15 by default)
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const zlib = require('node:zlib');
const { openPage, press, typed, waitFor, listen, waitForSpoken } = require(path.join(__dirname, '../tests/e2e/browser_page'));

const LOADS = Number(process.env.KORVELA_BENCH_LOADS || 15);
const VIEWS = [{ width: 1366, height: 768 }, { width: 1920, height: 1080 }];
const RATES = [1, 4, 6];

// Before any script of the page: the first contentful paint as the browser
// reports it, and, for key to frame, when each key came and when the shown
// canvas next took pixels.
function instrument() {
  window.benchFirstFrame = null;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint' && window.benchFirstFrame === null) window.benchFirstFrame = entry.startTime;
    }
  }).observe({ type: 'paint', buffered: true });
  window.benchPuts = [];
  window.benchKeys = [];
  const shown = (canvas) => canvas.id === 'view' || !document.getElementById('view');
  for (const [proto, name] of [[CanvasRenderingContext2D.prototype, 'putImageData'],
                               [CanvasRenderingContext2D.prototype, 'drawImage']]) {
    const original = proto[name];
    proto[name] = function (...args) {
      original.apply(this, args);
      if (shown(this.canvas)) window.benchPuts.push(performance.now());
    };
  }
  window.addEventListener('keydown', (e) => window.benchKeys.push(e.timeStamp), true);
}

const ONE_CANVAS = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>one canvas</title>' +
  '<style>html,body{margin:0;background:#000;height:100%}canvas{display:block;width:100%;' +
  'height:min(100vh,62.5vw);image-rendering:pixelated}</style></head>' +
  '<body><canvas id="screen" width="640" height="200" tabindex="0"></canvas><script>' +
  'var canvas = document.getElementById("screen"), c = canvas.getContext("2d"), image = c.createImageData(640, 200), n = 0;' +
  'function paint() { for (var i = 0; i < image.data.length; i += 4) { image.data[i] = image.data[i + 1] = image.data[i + 2] = ' +
  '(i >> 2) % 640 < n % 640 ? 255 : 0; image.data[i + 3] = 255; } c.putImageData(image, 0, 0); }' +
  'paint(); canvas.focus(); document.addEventListener("keydown", function () { n += 8; paint(); });' +
  '</script></body></html>';

const MINIMAL_CPP = `#include <emscripten.h>
#include <cstdint>
#include <vector>
int main() {
    std::vector<std::uint32_t> pixels(640 * 200, 0xff000000u);
    EM_ASM({
        var canvas = document.getElementById('screen');
        var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, 640 * 200 * 4), 640, 200);
        canvas.getContext('2d').putImageData(image, 0, 0);
    }, pixels.data());
}
`;
const MINIMAL_SHELL = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>minimal</title>' +
  '<style>html,body{margin:0;background:#000}canvas{display:block;width:100%;height:min(100vh,62.5vw);' +
  'image-rendering:pixelated}</style></head><body><canvas id="screen" width="640" height="200"></canvas>' +
  '{{{ SCRIPT }}}</body></html>';

// The minimal emscripten page, or null where emscripten is not there.
function minimalEmscriptenPage(dir) {
  try {
    fs.writeFileSync(path.join(dir, 'minimal.cpp'), MINIMAL_CPP);
    fs.writeFileSync(path.join(dir, 'shell.html'), MINIMAL_SHELL);
    execFileSync('em++', ['-O2', '-sSINGLE_FILE=1', '-sMINIFY_HTML=0', '--shell-file', 'shell.html', 'minimal.cpp',
                          '-o', 'minimal.html'], { cwd: dir, stdio: 'ignore', env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
    return path.join(dir, 'minimal.html');
  } catch (e) {
    return null;
  }
}

function median(list) {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

// Navigation start to the first contentful paint of a fresh page, with the
// CPU slowed `rate` times.
async function firstFrame(browser, url, rate, view) {
  const page = await browser.newPage();
  try {
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', { rate });
    await page.setViewport(view);
    await page.evaluateOnNewDocument(instrument);
    await page.goto(url);
    await waitFor(page, () => window.benchFirstFrame !== null);
    return page.evaluate(() => window.benchFirstFrame);
  } finally {
    await page.close();
  }
}

// Key to frame: each key waited for until the shown canvas took pixels,
// then the frame that follows; `keys` alternate.
async function keyToFrame(page, keys, count) {
  await page.bringToFront();  // a tab behind another gets no frames
  const latencies = [];
  for (let i = 0; i < count; ++i) {
    const puts = await page.evaluate(() => window.benchPuts.length);
    await page.keyboard.press(keys[i % keys.length]);
    await waitFor(page, (n) => window.benchPuts.length > n, puts);
    latencies.push(await page.evaluate((n) => new Promise((resolve) => {
      const key = window.benchKeys[window.benchKeys.length - 1];
      const put = window.benchPuts.find((t, index) => index >= n && t >= key) - key;
      requestAnimationFrame(() => setTimeout(() => resolve({ put, frame: performance.now() - key }), 0));
    }), puts));
  }
  return latencies;
}

async function throttled(page, rate) {
  const session = await page.createCDPSession();
  await session.send('Emulation.setCPUThrottlingRate', { rate });
}

function line(what, figure, budget, within) {
  console.log(`${what.padEnd(44)} ${figure.padStart(22)}   budget ${budget.padEnd(16)} ${within ? 'within' : 'OVER'}`);
}

async function main() {
  const bytes = fs.readFileSync(process.env.KORVELA_PAGE);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-bench-'));
  const canvasPage = path.join(dir, 'one-canvas.html');
  fs.writeFileSync(canvasPage, ONE_CANVAS);
  const minimalPage = minimalEmscriptenPage(dir);
  const pages = { lesson: pathToFileURL(process.env.KORVELA_PAGE).href, canvas: pathToFileURL(canvasPage).href };
  if (minimalPage) pages.minimal = pathToFileURL(minimalPage).href;
  const { browser, page } = await openPage({ beforeLoad: instrument });
  try {
    console.log(`korvela.html in headless chromium; medians of ${LOADS} fresh loads of each page, interleaved`);
    line('page size', `${bytes.length} B`, '<= 225,000 B', bytes.length <= 225000);
    console.log(`  (gzipped ${zlib.gzipSync(bytes, { level: 9 }).length} B; the one-canvas page ${ONE_CANVAS.length} B` +
                (minimalPage ? `, the minimal emscripten page ${fs.statSync(minimalPage).size} B)` : ')'));
    for (const view of VIEWS) {
      for (const rate of RATES) {
        const times = Object.fromEntries(Object.keys(pages).map((k) => [k, []]));
        for (let i = 0; i < LOADS; ++i) {
          for (const [kind, url] of Object.entries(pages)) times[kind].push(await firstFrame(browser, url, rate, view));
        }
        const lesson = median(times.lesson), canvas = median(times.canvas);
        line(`first frame ${view.width}x${view.height}, CPU ${rate}x: page (canvas)`,
             `${lesson.toFixed(1)} (${canvas.toFixed(1)}) ms ${(lesson / canvas).toFixed(2)}x`, '<= 1.5x canvas',
             lesson <= 1.5 * canvas);
        if (times.minimal) console.log(`  (the minimal emscripten page: ${median(times.minimal).toFixed(1)} ms)`);
      }
    }

    // Idle on the title screen: the program waits for a key.
    await page.setViewport(VIEWS[1]);
    await new Promise((r) => setTimeout(r, 1000));
    const before = await page.metrics();
    const started = Date.now();
    await new Promise((r) => setTimeout(r, 5000));
    const afterIdle = await page.metrics();
    const idleShare = (afterIdle.TaskDuration - before.TaskDuration) / ((Date.now() - started) / 1000);
    line('CPU idling 5 s on the title screen', `${(idleShare * 100).toFixed(2)} %`, '< 1 % core', idleShare < 0.01);

    // At the board: the bar down and up again, one key at a time; beside
    // it the one-canvas page repainting on each key, at the same speeds.
    await listen(page);
    await press(page, ['S', ...typed('ANNA'), 'Enter', ...typed('OPB'), 'Enter', 'Z', '1', 'Enter']);
    await waitForSpoken(page, [/CHOOSE A LINE/]);
    await new Promise((r) => setTimeout(r, 500));
    const reference = await browser.newPage();
    await reference.setViewport(VIEWS[1]);
    await reference.evaluateOnNewDocument(instrument);
    await reference.goto(pages.canvas);
    for (const rate of [1, 6]) {
      await throttled(page, rate);
      await throttled(reference, rate);
      const lesson = [], canvas = [];
      for (let round = 0; round < 5; ++round) {
        lesson.push(...await keyToFrame(page, ['A', 'Q'], 20));
        canvas.push(...await keyToFrame(reference, ['A', 'Q'], 20));
      }
      for (const what of ['put', 'frame']) {
        const mine = median(lesson.map((l) => l[what])), theirs = median(canvas.map((l) => l[what]));
        line(`key to ${what === 'put' ? 'canvas' : 'frame '} 1920x1080, CPU ${rate}x: page (canvas)`,
             `${mine.toFixed(2)} (${theirs.toFixed(2)}) ms ${(mine / theirs).toFixed(2)}x`, '<= 1.5x canvas', mine <= 1.5 * theirs);
      }
    }
    console.log('  (medians of 100 keys: from the key event to the shown canvas taking the change, and to the end');
    console.log('   of the frame that follows it)');
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.log(`browser benchmark could not run: ${e.message}`);
});
