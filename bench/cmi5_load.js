// Many cmi5 lessons at once into one record store: the course launched by
// the tests' platform (tests/cmi5/lms.js) in that many windows of one
// headless chromium, each student doing one text and stopping with F10.
// For each round: statements made, stored, lost, tried again; the time from
// the key that finished a text to its statement stored, and from the last
// key to terminated stored.  A key is timed from when the lesson took it
// (the statement's own time, set as the program acts on the key), not from
// when it was pressed: keys typed ahead wait for the lesson's pauses.  A share of the requests is made to fail or to
// lose its answer (KORVELA_BENCH_FAULTS, 0.1 unless set), so that the retries
// are part of the figures.  Prints figures; never fails.
//
//   KORVELA_CMI5_ZIP=build/cmi5/korvela-cmi5.zip KORVELA_HEADLESS_RUN=... \
//     node bench/cmi5_load.js [LESSONS...]   (default: 32, then doubled
//                                             while the machine holds them)
// scripts/cmi5.sh bench builds what it needs and runs it.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require(require.resolve('puppeteer-core', { paths: [path.join(__dirname, '../tests/e2e')] }));
const { press, solution } = require(path.join(__dirname, '../tests/e2e/browser_page'));
const { startStore, Platform } = require(path.join(__dirname, '../tests/cmi5/lms'));

// Without counts: 32, then twice as many each round while the last ran
// whole and the memory looks like it holds the next (about 60 MB a lesson).
const given = process.argv.slice(2).map(Number).filter((n) => n > 0);
const rounds = given.length ? given : [32, 64, 128, 256, 512];
const PER_LESSON = 60 * 2 ** 20;
const FAULTS = process.env.KORVELA_BENCH_FAULTS === undefined ? 0.1 : Number(process.env.KORVELA_BENCH_FAULTS);
const EXPECTED = ['launched', 'initialized', 'answered', 'scored', 'completed', 'terminated'];
const verbOf = (s) => s.verb.id.replace(/.*\//, '');

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)] : NaN;
}
const ms = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return `median ${percentile(sorted, 50).toFixed(0)} ms, 95th ${percentile(sorted, 95).toFixed(0)} ms, ` +
    `worst ${sorted[sorted.length - 1].toFixed(0)} ms`;
};

async function oneLesson(browser, platform, n, keysOfText) {
  // Half the faults refuse the request, half store it and lose the answer.
  const faults = () => (Math.random() < FAULTS ? (Math.random() < 0.5 ? 'fail' : 'drop') : null);
  const launch = await platform.launch(`Student ${n}`, { faults });
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(launch.url);
    await page.waitForFunction(() => typeof korvelaCmi5 === 'object', { timeout: 120000 });
    await page.evaluate(() => document.getElementById('screen').focus());
    const name = `S${n}`;
    await press(page, ['S', ...name, 'Enter', 'O', 'P', 'A', 'Enter', 'Z', '5', 'Enter']);
    await press(page, [...keysOfText, 'Enter']);
    await page.waitForFunction(() => korvelaCmi5.counts().made >= 2, { timeout: 300000, polling: 100 });
    await press(page, ['F10']);
    await page.waitForFunction(() => document.getElementById('speech').textContent.includes("TEACHER'S MENU"), { timeout: 300000, polling: 100 });
    await press(page, ['1', 'Enter']);
    // Until the page has nothing left to send (or gives up waiting).
    await page.waitForFunction(() => korvelaCmi5.counts().queued === 0, { timeout: 300000, polling: 200 }).catch(() => {});
    const counts = await page.evaluate(() => korvelaCmi5.counts());
    return { launch, counts };
  } finally {
    await context.close();
  }
}

async function round(browser, store, platform, lessons, keysOfText) {
  const started = Date.now();
  const results = await Promise.allSettled(Array.from({ length: lessons }, (_, i) => oneLesson(browser, platform, i + 1, keysOfText)));
  const ran = results.filter((r) => r.status === 'fulfilled').map((r) => r.value);
  let made = 0, stored = 0, lost = 0, retried = 0;
  const toText = [], toEnd = [];
  for (const { launch, counts } of ran) {
    const statements = await store.statements(launch.registration);
    const verbs = statements.map(verbOf);
    made += counts.made + 1;  // and the platform's launched
    stored += statements.length;
    lost += EXPECTED.filter((v) => !verbs.includes(v)).length;
    retried += counts.retried;
    const wait = (verb) => statements.filter((s) => verbOf(s) === verb).map((s) => Date.parse(s.stored) - Date.parse(s.timestamp));
    toText.push(...wait('answered'));
    toEnd.push(...wait('terminated'));
  }
  console.log(`${lessons} lessons at once: ${ran.length} ran to the end in ${((Date.now() - started) / 1000).toFixed(0)} s` +
    (ran.length < lessons ? ` (${lessons - ran.length} did not: ${results.find((r) => r.status === 'rejected').reason.message.split('\n')[0]})` : ''));
  console.log(`  statements: ${made} made, ${stored} stored, ${lost} lost; ${retried} tried again ` +
    `(requests ${platform.requests.statements}, ${platform.requests.failed} refused and ${platform.requests.dropped} stored with their answers lost, by the bench)`);
  if (toText.length) console.log(`  key that finished the text to its statement stored: ${ms(toText)}`);
  if (toEnd.length) console.log(`  last key to terminated stored: ${ms(toEnd)}`);
  return ran.length === lessons;
}

(async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-cmi5-bench-'));
  execFileSync('python3', ['-m', 'zipfile', '-e', process.env.KORVELA_CMI5_ZIP, root]);
  const keysOfText = solution(5);
  const args = ['--disable-gpu', '--window-size=800,600'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  console.log(`cmi5 lessons into one record store, ${os.cpus().length} cores, ${(os.totalmem() / 2 ** 30).toFixed(0)} GB; ` +
    `${(FAULTS * 100).toFixed(0)}% of the statement requests made to fail or lose their answer`);
  for (const lessons of rounds) {
    if (!given.length && os.freemem() < lessons * PER_LESSON + 2 ** 31) {
      console.log(`${lessons} lessons at once: not tried, ${(os.freemem() / 2 ** 30).toFixed(1)} GB free`);
      break;
    }
    // A store, a platform and a browser of their own each round.
    const store = await startStore();
    const platform = await new Platform(store, root).listen();
    const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, protocolTimeout: 600000 });
    let whole = false;
    try {
      whole = await round(browser, store, platform, lessons, keysOfText);
    } catch (e) {
      console.log(`${lessons} lessons at once: stopped (${e.message.split('\n')[0]})`);
    } finally {
      await browser.close().catch(() => {});
      await platform.close();
      await store.stop();
    }
    if (!whole) {
      console.log('  (no larger round: this is more than the machine holds)');
      break;
    }
  }
  fs.rmSync(root, { recursive: true, force: true });
})();
