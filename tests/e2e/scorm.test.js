// The SCORM packages in chromium under a learning platform of our own: a
// page on 127.0.0.1 with a SCORM run-time (scorm-again, held to the
// standard by tests/scorm/strict_api.js) that opens the unzipped package
// in a frame or a popup, as platforms do, and reopens an attempt with
// what an earlier visit left (?given=N: the N-th of `given`).  What the platform keeps is
// compared with the headless program's run of the same keys.
'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { press } = require('./browser_page');

const SCORM_TESTS = path.join(__dirname, '..', 'scorm');
const { signIn, done, stop, platformRun } = require(path.join(SCORM_TESTS, 'platform_run'));
const runtimeFile = (name) => require.resolve(`scorm-again/${name}`, { paths: [SCORM_TESTS] });
const ZIPS = process.env.KORVELA_SCORM_ZIPS;
const packages = { '1.2': 'korvela-scorm12.zip', '2004': 'korvela-scorm2004.zip' };

// The platform: its page, the run-time, and each package unzipped.  A
// package asked for with ?csp=no-wasm comes with a policy that allows the
// page's own script but not compiling WebAssembly.
const PLATFORM_PAGE = `<!doctype html><meta charset="utf-8"><title>Platform</title>
<script src="/runtime.js"></script><script src="/strict_api.js"></script>
<body><script>
  var query = new URLSearchParams(location.search), version = query.get('version');
  var runtime = version === '1.2' ? new Scorm12API({ logLevel: 5, autocommit: false })
                                  : new Scorm2004API({ logLevel: 5, autocommit: false });
  window[version === '1.2' ? 'API' : 'API_1484_11'] = korvelaStrictApi(runtime, version);
  if (window.korvelaGiven) korvelaGiveBack(runtime, version, korvelaGiven.cmi, korvelaGiven.entry);
  window.platformLog = window[version === '1.2' ? 'API' : 'API_1484_11'].korvelaLog;
  window.runtime = runtime;
  var content = '/content/' + version + '/korvela.html' + (query.get('csp') ? '?csp=' + query.get('csp') : '');
  if (query.get('mode') === 'popup') {
    window.open(content, 'korvela', 'width=1300,height=900');
  } else {
    var frame = document.createElement('iframe');
    frame.src = content;
    frame.style.cssText = 'width:1300px;height:900px;border:0';
    document.body.appendChild(frame);
  }
</script></body>`;

let root, server, origin, browser, downloads;
const given = [];  // { cmi, entry }: what the platform gives back at ?given=N

function serve(request, response) {
  const url = new URL(request.url, origin);
  const send = (type, body, headers = {}) => {
    response.writeHead(200, { 'Content-Type': type, ...headers });
    response.end(body);
  };
  if (url.pathname === '/platform.html') {
    const back = given[url.searchParams.get('given')];
    return send('text/html', (back ? `<script>var korvelaGiven = ${JSON.stringify(back)};</script>` : '') + PLATFORM_PAGE);
  }
  if (url.pathname === '/runtime.js') {
    return send('text/javascript', fs.readFileSync(runtimeFile('scorm12')) + '\n' + fs.readFileSync(runtimeFile('scorm2004')));
  }
  if (url.pathname === '/strict_api.js') return send('text/javascript', fs.readFileSync(path.join(SCORM_TESTS, 'strict_api.js')));
  const m = /^\/content\/(1\.2|2004)\/([\w.]+)$/.exec(url.pathname);
  if (m && fs.existsSync(path.join(root, m[1], m[2]))) {
    const headers = url.searchParams.get('csp') === 'no-wasm' ? { 'Content-Security-Policy': "script-src 'self' 'unsafe-inline'" } : {};
    return send(m[2].endsWith('.html') ? 'text/html' : 'application/xml', fs.readFileSync(path.join(root, m[1], m[2])), headers);
  }
  response.writeHead(404);
  response.end();
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-platform-'));
  for (const [version, zip] of Object.entries(packages)) {
    execFileSync('python3', ['-m', 'zipfile', '-e', path.join(ZIPS, zip), path.join(root, version)]);
  }
  server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));  // a port the kernel picks
  origin = `http://127.0.0.1:${server.address().port}`;
  const args = ['--disable-gpu', '--window-size=1300,900', '--disable-popup-blocking'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-downloads-'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  for (const d of [root, downloads]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

// The platform page and the lesson in it: `lesson` is where keys go and the
// lesson's page can be read.
// Each in a context of its own (its own window, storage and downloads), so
// the lessons, which spend most of their time in pauses, run side by side.
async function openLesson(version, mode, csp, back) {
  const context = await browser.createBrowserContext();
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  const platform = await context.newPage();
  const errors = [];
  platform.on('pageerror', (e) => errors.push(e.message));
  const url = `${origin}/platform.html?version=${version}&mode=${mode}${csp ? '&csp=' + csp : ''}` +
    (back ? `&given=${given.push(back) - 1}` : '');
  const popupOpened = mode === 'popup'
    ? browser.waitForTarget((t) => t.url().includes('/content/') && t.opener() === platform.target(), { timeout: 30000 })
    : null;
  await platform.goto(url);
  let lesson, keys;
  if (mode === 'popup') {
    keys = await (await popupOpened).page();
    keys.on('pageerror', (e) => errors.push(e.message));
    lesson = keys.mainFrame();
  } else {
    const handle = await platform.waitForSelector('iframe');
    lesson = await handle.contentFrame();
    keys = platform;
  }
  await lesson.waitForFunction(() => document.getElementById('screen') && typeof korvelaScorm === 'object', { timeout: 30000 });
  return { context, platform, lesson, keys, errors };
}

async function focusScreen(s) {
  if (s.keys !== s.platform) await s.keys.bringToFront();
  await s.lesson.evaluate(() => document.getElementById('screen').focus());
}

const platformState = (s) => s.platform.evaluate(() => ({
  log: JSON.parse(JSON.stringify(window.platformLog)),
  cmi: JSON.parse(JSON.stringify(window.runtime.cmi)),
}));

async function waitForInteractions(s, n) {
  await s.platform.waitForFunction((count) => {
    const c = window.runtime.cmi;
    return Object.keys(JSON.parse(JSON.stringify(c.interactions))).length >= count;
  }, { timeout: 60000, polling: 100 }, n);
}

async function waitForCall(s, name) {
  await s.platform.waitForFunction((wanted) => window.platformLog.calls.some((c) => c.name === wanted), { timeout: 60000, polling: 100 }, name);
}

// Line 1's date (columns 15-24) and time (29-36) differ between runs.
const masked = (bytes) => {
  const b = Buffer.from(bytes);
  b.fill('#', 14, 24);
  b.fill('#', 28, 36);
  return b;
};

const twoTexts = [...signIn('ANNA', 'OPB'), ...done(5), ...done(1)];
let expected;
function headlessTwoTexts() {
  if (!expected) expected = platformRun([...twoTexts, ...stop]);
  return expected;
}
const keysOf = (list) => list.filter((k) => !k.startsWith('@'));

describe('SCORM packages in a platform', { concurrency: true }, () => {
for (const version of ['1.2', '2004']) {
  const score = (cmi) => (version === '1.2' ? cmi.core.score.raw : cmi.score.raw);
  const status = (cmi) => (version === '1.2' ? cmi.core.lesson_status : cmi.completion_status);
  const finishName = version === '1.2' ? 'LMSFinish' : 'Terminate';

  for (const mode of ['iframe', 'popup']) {
    test(`SCORM ${version} in ${mode === 'iframe' ? 'a frame' : 'a popup'}: two texts and F10 reach the platform, and nothing else`, async () => {
      const { told, scores } = headlessTwoTexts();
      const s = await openLesson(version, mode);
      await focusScreen(s);
      await press(s.keys, keysOf(twoTexts));
      // The second text is with the platform before its pauses end; F10
      // then stops the lesson with both texts done.
      await waitForInteractions(s, 2);
      await press(s.keys, ['F10']);
      await s.lesson.waitForFunction(() => document.getElementById('speech').textContent.includes("TEACHER'S MENU"), { timeout: 60000, polling: 100 });
      const atMenu = await platformState(s);
      assert.equal(atMenu.log.calls.filter((c) => /Finish|Terminate/.test(c.name)).length, 0);
      await press(s.keys, ['1', 'Enter']);
      await waitForCall(s, finishName);
      await s.lesson.waitForFunction(() => !document.getElementById('ending').hidden);

      const { log, cmi } = await platformState(s);
      assert.deepEqual(log.breaches, []);
      assert.deepEqual(s.errors, []);
      const names = log.calls.map((c) => c.name);
      assert.equal(names.filter((n) => /Initialize/.test(n)).length, 1);
      assert.equal(names[names.length - 1], finishName);
      assert.equal(names.filter((n) => n === finishName).length, 1);

      const last = told[told.length - 1];
      assert.equal(score(cmi), String(last.score));
      assert.equal(status(cmi), 'completed');
      assert.equal(masked(Buffer.from(cmi.suspend_data, 'utf8')).equals(masked(scores['!BANNA.QX1'])), true,
        `${cmi.suspend_data}\n--- headless ---\n${scores['!BANNA.QX1']}`);
      const interactions = Object.values(cmi.interactions);
      assert.deepEqual(interactions.map((i) => i.id), ['text_05_LESSON_FIVE', 'text_01_LESSON_ONE']);
      assert.deepEqual(interactions.map((i) => (version === '1.2' ? i.student_response : i.learner_response)),
        told.filter((p) => p.text > 0).map((p) => String(p.turns)));

      // The closing screen, and nothing kept in the browser or downloaded.
      const page = await s.lesson.evaluate(() => ({
        ended: document.getElementById('ended').textContent, again: document.getElementById('again').hidden,
        kept: localStorage.length, panels: document.getElementById('scores').hidden && document.getElementById('own-texts').hidden,
      }));
      assert.match(page.ended, /results are with the learning platform/);
      assert.equal(page.again, true);
      assert.equal(page.kept, 0);
      assert.equal(page.panels, true);
      assert.deepEqual(fs.readdirSync(downloads), []);
      await s.context.close();
    });

    test(`SCORM ${version} in ${mode === 'iframe' ? 'a frame' : 'a popup'}: leaving after one text keeps it in the platform`, async () => {
      const s = await openLesson(version, mode);
      await focusScreen(s);
      await press(s.keys, keysOf([...signIn('BERT', 'OPA'), ...done(5)]));
      await waitForInteractions(s, 1);
      if (mode === 'popup') await s.keys.close({ runBeforeUnload: true });
      else await s.platform.evaluate(() => document.querySelector('iframe').remove());
      await waitForCall(s, finishName);
      const { log, cmi } = await platformState(s);
      assert.deepEqual(log.breaches, []);
      assert.equal(log.calls.filter((c) => c.name === finishName).length, 1);
      assert.equal(score(cmi), '10');
      assert.equal(status(cmi), 'incomplete');
      assert.match(cmi.suspend_data, /^!ABERT\.QX1 .*\r\nOVERALL SCORES FOR BERT: {2}4\r\n(.* - .*\r\n){4}LESSON FIVE - {2}5\. # OF TRIES TO COMPLETE ORDER: {3}4\r\n/);
      assert.equal(Object.keys(cmi.interactions).length, 1);
      await s.context.close();
    });
  }

  // The page closed halfway, the attempt reopened: the lesson goes on.
  test(`SCORM ${version}: a reopened attempt goes on where it stopped; a new one starts empty`, async () => {
    const exitName = version === '1.2' ? (cmi) => cmi.core.exit : (cmi) => cmi.exit;
    const ids = (cmi) => Object.values(cmi.interactions).map((i) => i.id);
    const first = await openLesson(version, 'iframe');
    await focusScreen(first);
    await press(first.keys, keysOf(twoTexts));
    await waitForInteractions(first, 2);
    await first.platform.evaluate(() => document.querySelector('iframe').remove());
    await waitForCall(first, finishName);
    const left = (await platformState(first)).cmi;
    await first.context.close();
    assert.equal(exitName(left), 'suspend');
    assert.deepEqual(ids(left), ['text_05_LESSON_FIVE', 'text_01_LESSON_ONE']);

    // All three in one visit, by the headless program, for comparison.
    const whole = platformRun([...twoTexts, ...done(3), ...stop]);
    const fresh = platformRun([...signIn('ANNA', 'OPB'), ...done(3), ...stop]);
    const finished = async (back, keys, interactions) => {
      const s = await openLesson(version, 'iframe', undefined, back);
      await focusScreen(s);
      await press(s.keys, keysOf(keys));
      await waitForInteractions(s, interactions);
      await press(s.keys, ['F10']);
      await s.lesson.waitForFunction(() => document.getElementById('speech').textContent.includes("TEACHER'S MENU"), { timeout: 60000, polling: 100 });
      await press(s.keys, ['1', 'Enter']);
      await waitForCall(s, finishName);
      const state = await platformState(s);
      assert.deepEqual(state.log.breaches, []);
      assert.deepEqual(s.errors, []);
      await s.context.close();
      return state.cmi;
    };
    const oneMore = [...signIn('ANNA', 'OPB'), ...done(3)];
    const [resumed, anew, other] = await Promise.all([
      finished({ cmi: left, entry: 'resume' }, oneMore, 3),
      finished({ cmi: left, entry: 'ab-initio' }, oneMore, 1),
      // Another learner's sign-in: the attempt's file is not hers.
      finished({ cmi: left, entry: 'resume' }, [...signIn('BERT', 'OPB'), ...done(3)], 3),
    ]);

    const last = (run) => run.told[run.told.length - 1];
    assert.equal(score(resumed), String(last(whole).score));
    assert.ok(Number(score(resumed)) > Number(score(left)));
    assert.equal(status(resumed), 'completed');
    assert.equal(exitName(resumed), version === '1.2' ? '' : 'normal');
    assert.equal(masked(Buffer.from(resumed.suspend_data, 'utf8')).equals(masked(last(whole).file)), true,
      `${resumed.suspend_data}\n--- headless ---\n${last(whole).file}`);
    assert.deepEqual(ids(resumed), ['text_05_LESSON_FIVE', 'text_01_LESSON_ONE', 'text_03_LESSON_THREE']);

    assert.equal(score(anew), String(last(fresh).score));
    assert.equal(masked(Buffer.from(anew.suspend_data, 'utf8')).equals(masked(last(fresh).file)), true, anew.suspend_data);
    assert.deepEqual(ids(anew), ['text_03_LESSON_THREE']);

    assert.match(other.suspend_data, /^!BBERT\.QX1 /);
    assert.equal(score(other), String(last(fresh).score));
    assert.deepEqual(ids(other), ['text_05_LESSON_FIVE', 'text_01_LESSON_ONE', 'text_03_LESSON_THREE']);
  });

  test(`SCORM ${version}: a policy without 'wasm-unsafe-eval' leaves the platform untouched and the page says why`, async () => {
    const s = await openLesson(version, 'iframe', 'no-wasm');
    await s.lesson.waitForFunction(() => document.getElementById('report').textContent !== '', { timeout: 30000, polling: 100 });
    const said = await s.lesson.evaluate(() => document.getElementById('report').textContent);
    assert.match(said, /Content-Security-Policy/);
    assert.match(said, /'wasm-unsafe-eval'/);
    assert.match(said, /Nothing was sent to the learning platform/);
    const { log } = await platformState(s);
    assert.deepEqual(log.calls, []);
    await s.context.close();
  });
}
});
