// The web page's figures, in Debian's headless chromium: the page's size,
// navigation to the first drawn frame beside a page of one canvas measured
// the same way in the same run (median of fresh loads, at full speed and
// with the CPU throttled 4x and 6x, as on a cheap classroom laptop), and to
// the first frame the program drew itself (when it takes keys), CPU
// while it idles on the title screen, and key-to-canvas time at the board.
// Prints figures beside their budgets; never fails.
//
//   KORVELA_PAGE=build/web/web/korvela.html node bench/browser_bench.js
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const zlib = require('node:zlib');
const { openPage, press, typed, waitFor } = require(path.join(__dirname, '../tests/e2e/browser_page'));

// Records when each key came and when the canvas that is shown was next
// painted (#view where the page has one, which is painted from #screen).
function instrument() {
  window.benchPaints = [];
  window.benchKeys = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (this.canvas.id === 'view' || !document.getElementById('view')) window.benchPaints.push(performance.now());
  };
  window.addEventListener('keydown', (e) => window.benchKeys.push(e.timeStamp), true);
}

// A 1920x1080 screen: the lesson's screen is then about 1650x1030.
const VIEW = { width: 1920, height: 1080 };

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// The least a page can be that draws the lesson's first frame: one canvas
// of the screen's size, painted black by a few lines of script.
const ONE_CANVAS = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>one canvas</title></head>' +
  '<body style="margin:0;background:#000"><canvas id="screen" width="640" height="200"></canvas><script>' +
  'var c = document.getElementById("screen").getContext("2d"), image = c.createImageData(640, 200);' +
  'for (var i = 3; i < image.data.length; i += 4) image.data[i] = 255;' +
  'c.putImageData(image, 0, 0);</script></body></html>';
const LOADS = 10;

// Navigation start to the first putImageData on a fresh page, with the CPU
// slowed `rate` times; and, on the lesson's page, to the first frame the
// program drew itself (the page shows the first screen before that).
async function firstFrame(browser, url, rate) {
  const page = await browser.newPage();
  try {
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', { rate });
    await page.setViewport(VIEW);
    await page.evaluateOnNewDocument(instrument);
    await page.goto(url);
    await waitFor(page, () => window.benchPaints.length > 0);
    // A page without the early first screen (an older one, the one-canvas
    // page) drew its first frame with its program.
    if (!(await page.evaluate(() => !!document.getElementById('first-frame')))) {
      return await page.evaluate(() => ({ frame: window.benchPaints[0], program: window.benchPaints[0] }));
    }
    await waitFor(page, () => performance.getEntriesByName('korvela-program-first-frame').length > 0);
    return page.evaluate(() => ({ frame: window.benchPaints[0],
                                  program: performance.getEntriesByName('korvela-program-first-frame')[0].startTime }));
  } finally {
    await page.close();
  }
}

function line(what, figure, budget, within) {
  console.log(`${what.padEnd(36)} ${figure.padStart(14)}   budget ${budget.padEnd(12)} ${within ? 'within' : 'OVER'}`);
}

async function main() {
  const bytes = fs.readFileSync(process.env.KORVELA_PAGE);
  const size = bytes.length;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-bench-'));
  const reference = path.join(dir, 'one-canvas.html');
  fs.writeFileSync(reference, ONE_CANVAS);
  const { browser, page } = await openPage({ beforeLoad: instrument });
  try {
    await page.setViewport(VIEW);
    await waitFor(page, () => window.benchPaints.length > 0);
    // Side by side: one load of each page in turn, so both see the same machine.
    const frames = [];
    for (const rate of [1, 4, 6]) {
      const lesson = [], program = [], canvas = [];
      for (let i = 0; i < LOADS; ++i) {
        const loaded = await firstFrame(browser, pathToFileURL(process.env.KORVELA_PAGE).href, rate);
        lesson.push(loaded.frame);
        program.push(loaded.program);
        canvas.push((await firstFrame(browser, pathToFileURL(reference).href, rate)).frame);
      }
      for (const list of [lesson, program, canvas]) list.sort((a, b) => a - b);
      frames.push({ rate, lesson: percentile(lesson, 50), program: percentile(program, 50), canvas: percentile(canvas, 50) });
    }

    // Idle on the title screen: the program waits for a key.
    await new Promise((r) => setTimeout(r, 1000));
    const before = await page.metrics();
    const started = Date.now();
    await new Promise((r) => setTimeout(r, 5000));
    const afterIdle = await page.metrics();
    const idleShare = (afterIdle.TaskDuration - before.TaskDuration) / ((Date.now() - started) / 1000);

    // At the board: the bar down and up again, one key at a time, each
    // waited for until its frame is on the canvas.
    await press(page, ['S', ...typed('ANNA'), 'Enter', ...typed('OPB'), 'Enter', 'Z', '1', 'Enter']);
    await waitFor(page, () => document.getElementById('speech').textContent.includes('CHOOSE A LINE'));
    await new Promise((r) => setTimeout(r, 500));
    const latencies = [];
    for (let i = 0; i < 200; ++i) {
      const paints = await page.evaluate(() => window.benchPaints.length);
      await page.keyboard.press(i % 2 === 0 ? 'A' : 'Q');
      await waitFor(page, (n) => window.benchPaints.length > n, paints);
      latencies.push(await page.evaluate((n) => {
        const key = window.benchKeys[window.benchKeys.length - 1];
        return window.benchPaints.find((t, index) => index >= n && t >= key) - key;
      }, paints));
    }
    latencies.sort((a, b) => a - b);
    const p99 = percentile(latencies, 99);

    console.log(`korvela.html in headless chromium, ${VIEW.width}x${VIEW.height} view`);
    line('page size', `${size} B`, '<= 400 KB', size <= 400 * 1024);
    console.log(`  (gzipped ${zlib.gzipSync(bytes, { level: 9 }).length} B; the one-canvas page ${ONE_CANVAS.length} B)`);
    for (const { rate, lesson, program, canvas } of frames) {
      line(`first frame, CPU ${rate}x: page (canvas)`, `${lesson.toFixed(0)} (${canvas.toFixed(0)}) ms`, '<= 2x canvas',
           lesson <= 2 * canvas);
      console.log(`  (the program's own first frame: ${program.toFixed(0)} ms)`);
    }
    console.log(`  (first frame: navigation to the first paint, median of ${LOADS} fresh loads each; the page shows`);
    console.log('   the first screen before its program has been read, and the program then draws the same screen)');
    line('CPU idling 5 s on the title screen', `${(idleShare * 100).toFixed(2)} %`, '< 1 % core', idleShare < 0.01);
    line('key to canvas, p99 of 200 keys', `${p99.toFixed(2)} ms`, '< 16.7 ms', p99 < 16.7);
    console.log(`  (key to canvas: median ${percentile(latencies, 50).toFixed(2)} ms, max ${latencies[latencies.length - 1].toFixed(2)} ms)`);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.log(`browser benchmark could not run: ${e.message}`);
});
