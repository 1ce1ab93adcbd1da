// The web page's figures, in Debian's headless chromium: the page's size,
// navigation to the first drawn frame, CPU while it idles on the title
// screen, and key-to-canvas time at the board.  Prints figures beside
// their budgets; never fails.
//
//   KORVELA_PAGE=build/web/web/korvela.html node bench/browser_bench.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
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

function line(what, figure, budget, within) {
  console.log(`${what.padEnd(36)} ${figure.padStart(14)}   budget ${budget.padEnd(12)} ${within ? 'within' : 'OVER'}`);
}

async function main() {
  const size = fs.statSync(process.env.KORVELA_PAGE).size;
  const { browser, page } = await openPage({ beforeLoad: instrument });
  try {
    await page.setViewport(VIEW);
    await waitFor(page, () => window.benchPaints.length > 0);
    const firstFrame = await page.evaluate(() => window.benchPaints[0]);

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
    line('page size', `${size} B`, '< 1 MB', size < 1024 * 1024);
    line('navigation to first drawn frame', `${firstFrame.toFixed(1)} ms`, '< 300 ms', firstFrame < 300);
    line('CPU idling 5 s on the title screen', `${(idleShare * 100).toFixed(2)} %`, '< 1 % core', idleShare < 0.01);
    line('key to canvas, p99 of 200 keys', `${p99.toFixed(2)} ms`, '< 16.7 ms', p99 < 16.7);
    console.log(`  (key to canvas: median ${percentile(latencies, 50).toFixed(2)} ms, max ${latencies[latencies.length - 1].toFixed(2)} ms)`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.log(`browser benchmark could not run: ${e.message}`);
});
