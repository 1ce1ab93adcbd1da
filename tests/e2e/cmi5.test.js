// The cmi5 course in chromium, launched as a platform launches it
// (tests/cmi5/lms.js), its statements in a real record store: read back
// and held to xAPI and to the cmi5 rules (tests/cmi5/cmi5_rules.js), and
// compared with the headless program's run of the same keys, which is what
// the SCORM packages report.
'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { PAGE, press, listen, waitForSpoken } = require('./browser_page');

const CMI5_TESTS = path.join(__dirname, '..', 'cmi5');
const { startStore, Platform, SESSION } = require(path.join(CMI5_TESTS, 'lms'));
const { cmi5Problems, verbOf } = require(path.join(CMI5_TESTS, 'cmi5_rules'));
const { signIn, done, stop, platformRun, solution } = require(path.join(__dirname, '..', 'scorm', 'platform_run'));
const ZIP = process.env.KORVELA_CMI5_ZIP;
const FEWEST = 'urn:korvela:result:fewest-turns';

let root, store, platform, browser, downloads;

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-cmi5-'));
  execFileSync('python3', ['-m', 'zipfile', '-e', ZIP, root]);
  store = await startStore();
  platform = await new Platform(store, root).listen();
  const args = ['--disable-gpu', '--window-size=1300,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-downloads-'));
});

after(async () => {
  if (browser) await browser.close();
  if (platform) await platform.close();
  if (store) await store.stop();
  for (const d of [root, downloads]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

// A learner's launch opened in a window of its own (its own storage and
// downloads).
async function openLaunch(name, options) {
  const launch = await platform.launch(name, options);
  const context = await browser.createBrowserContext();
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(launch.url);
  await page.waitForFunction(() => typeof korvelaCmi5 === 'object', { timeout: 30000 });
  await page.evaluate(() => document.getElementById('screen').focus());
  return { launch, context, page, errors };
}

// Polls the store until the launch's statements (its session's) end with
// `last`.
async function statementsUntil(launch, last) {
  const until = Date.now() + 60000;
  for (;;) {
    const all = (await store.statements(launch.registration)).filter((x) => x.context.extensions[SESSION] === launch.sessionId);
    if (all.length && verbOf(all[all.length - 1]) === last) return all;
    if (Date.now() > until) assert.fail(`the store has ${all.map(verbOf).join(', ')}, not ending with ${last}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const made = (page, n) => page.waitForFunction((count) => korvelaCmi5.counts().made >= count, { timeout: 60000, polling: 100 }, n);
const keysOf = (list) => list.filter((k) => !k.startsWith('@'));
// Line 1's date (columns 15-24) and time (29-36) differ between runs.
const masked = (bytes) => {
  const b = Buffer.from(bytes);
  b.fill('#', 14, 24);
  b.fill('#', 28, 36);
  return b;
};

// Each text the headless program told, as the store should have it.
function checkTexts(statements, told, au) {
  const answered = statements.filter((s) => verbOf(s) === 'answered');
  const texts = told.filter((p) => p.text > 0);
  assert.deepEqual(answered.map((s) => s.object.id), texts.map((p) => `${au}/text/${String(p.text).padStart(2, '0')}`));
  answered.forEach((s, i) => {
    const p = texts[i];
    assert.equal(s.object.definition.name.en, p.title.trim());
    assert.equal(s.result.response, String(p.turns));
    assert.equal(s.result.extensions[FEWEST], p.fewestTurns);
    assert.ok(Math.abs(s.result.score.scaled - p.fewestTurns / p.turns) < 1e-4, `${s.result.score.scaled}`);
    assert.match(s.result.duration, /^PT\d+\.\d\dS$/);
  });
}

async function nothingOfTheLearnerKept(page) {
  const kept = await page.evaluate(() => ({
    storage: localStorage.length + sessionStorage.length,
    panels: document.getElementById('scores').hidden && document.getElementById('own-texts').hidden,
  }));
  assert.equal(kept.storage, 0);
  assert.equal(kept.panels, true);
  assert.deepEqual(fs.readdirSync(downloads), []);
}

describe('the cmi5 course in a platform', { concurrency: true }, () => {
  test('the zip: cmi5.xml first, one unit that is the page, fixed ids, moveOn Completed, no mastery score; the same zip again from the same page', () => {
    const REPO = path.join(__dirname, '..', '..');
    const names = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', ZIP], { encoding: 'utf8' });
    assert.deepEqual(names.trim().split('\n'), ['cmi5.xml', 'korvela.html']);
    // The page is the web page itself, not a build of its own.
    assert.ok(fs.readFileSync(path.join(root, 'korvela.html')).equals(fs.readFileSync(PAGE)));
    const xml = path.join(root, 'cmi5.xml');
    // The ids are the template's own: no build changes them.
    assert.equal(fs.readFileSync(xml, 'utf8'), fs.readFileSync(path.join(REPO, 'packaging', 'cmi5', 'cmi5.xml'), 'utf8'));
    const xpath = (query) => execFileSync('xmllint', ['--xpath', query, xml], { encoding: 'utf8' }).trim();
    const cs = "/*[local-name()='courseStructure']";
    assert.equal(xpath('namespace-uri(/*)'), 'https://w3id.org/xapi/profiles/cmi5/v1/CourseStructure.xsd');
    assert.equal(xpath(`count(${cs}/*[local-name()='course'])`), '1');
    assert.equal(xpath(`count(${cs}/*[local-name()='au'])`), '1');
    assert.equal(xpath(`count(//*[local-name()='block'])`), '0');
    assert.equal(xpath(`string(${cs}/*[local-name()='au']/@moveOn)`), 'Completed');
    assert.equal(xpath(`count(${cs}/*[local-name()='au']/@masteryScore)`), '0');
    assert.equal(xpath(`string(${cs}/*[local-name()='au']/*[local-name()='url'])`), 'korvela.html');
    assert.equal(xpath(`string(${cs}/*[local-name()='au']/@id)`), platform.ids.au);
    assert.match(platform.ids.course, /^urn:korvela:/);
    const again = path.join(root, 'again.zip');
    execFileSync('python3', [path.join(REPO, 'scripts', 'package_zip.py'), again, 'cmi5.xml', xml, '', path.join(root, 'korvela.html')]);
    assert.ok(fs.readFileSync(again).equals(fs.readFileSync(ZIP)));
    fs.rmSync(again);
  });

  test('two texts and F10, through a store that refuses requests and loses answers: every statement once, valid, in order', async () => {
    const keys = [...signIn('ANNA', 'OPB'), ...done(5), ...done(1)];
    const { told, scores } = platformRun([...keys, ...stop]);
    // The first two requests refused, the third stored but its answer lost.
    let asked = 0;
    const s = await openLaunch('Anna', {
      faults: () => {
        ++asked;
        return asked <= 2 ? 'fail' : asked === 3 ? 'drop' : null;
      },
    });
    await press(s.page, keysOf(keys));
    await made(s.page, 3);  // initialized and the two texts
    await press(s.page, ['F10']);
    await s.page.waitForFunction(() => document.getElementById('speech').textContent.includes("TEACHER'S MENU"), { timeout: 60000, polling: 100 });
    await press(s.page, ['1', 'Enter']);
    await s.page.waitForFunction(() => !document.getElementById('ending').hidden, { timeout: 60000, polling: 100 });
    const statements = await statementsUntil(s.launch, 'terminated');
    assert.deepEqual(cmi5Problems(statements, s.launch, platform.ids.au), []);
    assert.deepEqual(statements.map(verbOf), ['launched', 'initialized', 'answered', 'answered', 'scored', 'completed', 'terminated']);
    assert.equal(new Set(statements.map((x) => x.id)).size, statements.length);
    assert.ok(asked >= 4, `${asked} requests`);
    assert.equal((await s.page.evaluate(() => korvelaCmi5.counts())).retried >= 3, true);
    checkTexts(statements, told, platform.ids.au);
    const score = told[told.length - 1].score;
    const scored = statements.find((x) => verbOf(x) === 'scored');
    assert.equal(scored.object.id, platform.ids.au);
    assert.deepEqual(scored.result.score, { scaled: score / 100, raw: score, min: 0, max: 100 });
    assert.ok(masked(platform.state(s.launch, 'urn:korvela:state:score-file')).equals(masked(scores['!BANNA.QX1'])));

    const page = await s.page.evaluate(() => ({
      ended: document.getElementById('ended').textContent, again: document.getElementById('again').hidden,
      back: document.querySelector('#report a') && document.querySelector('#report a').href,
    }));
    assert.match(page.ended, /results are with the learning platform/);
    assert.equal(page.again, true);
    assert.equal(page.back, `${platform.origin}/course`);
    await nothingOfTheLearnerKept(s.page);
    assert.deepEqual(s.errors, []);
    await s.context.close();
  });

  test('one text and the window closed: terminated still comes, last, with the score so far', async () => {
    // One check too many: 5 turns where 4 would do.
    const keys = [...signIn('BERT', 'OPA'), '5', 'Enter', 'Enter', 'Enter', ...solution(5), 'Enter'];
    const { told } = platformRun([...keys, ...stop]);
    const s = await openLaunch('Bert');
    await press(s.page, keysOf(keys));
    await made(s.page, 2);
    await nothingOfTheLearnerKept(s.page);
    await s.page.close({ runBeforeUnload: true });
    const statements = await statementsUntil(s.launch, 'terminated');
    assert.deepEqual(cmi5Problems(statements, s.launch, platform.ids.au), []);
    assert.deepEqual(statements.map(verbOf), ['launched', 'initialized', 'answered', 'scored', 'terminated']);
    checkTexts(statements, told.slice(0, 1), platform.ids.au);
    assert.deepEqual([told[0].turns, told[0].fewestTurns], [5, 4]);
    // What the SCORM packages have after one text of the same play.
    assert.equal(statements.find((x) => verbOf(x) === 'scored').result.score.raw, told[0].score);
    await s.context.close();
  });

  test('a store that is down: the lesson goes on, the page says what waits, and all of it arrives once the store is back', async () => {
    let down = true;
    const s = await openLaunch('Dora', { faults: () => (down ? 'fail' : null) });
    await press(s.page, keysOf([...signIn('DORA', 'OPA'), ...done(5)]));
    await made(s.page, 2);
    await s.page.waitForFunction(() => /2 results are waiting to be sent/.test(document.getElementById('save-status').textContent), { timeout: 60000, polling: 100 });
    // The menu again, with text 5 done: the keys did not wait for the store.
    await s.page.waitForFunction(() => document.getElementById('speech').textContent.includes('MENU OF TEXTS'), { timeout: 60000, polling: 100 });
    assert.deepEqual((await store.statements(s.launch.registration)).map(verbOf), ['launched']);
    down = false;
    await s.page.waitForFunction(() => /All results are with the learning platform/.test(document.getElementById('save-status').textContent), { timeout: 60000, polling: 100 });
    await s.page.close({ runBeforeUnload: true });
    const statements = await statementsUntil(s.launch, 'terminated');
    assert.deepEqual(cmi5Problems(statements, s.launch, platform.ids.au), []);
    assert.deepEqual(statements.map(verbOf), ['launched', 'initialized', 'answered', 'scored', 'terminated']);
    await s.context.close();
  });

  test('a second session of a registration that completed the unit sends no second completed', async () => {
    const keys = [...keysOf(signIn('FINN', 'OPA')), 'F10', 'Enter'];
    const session = async (again) => {
      const s = await openLaunch('Finn', { again });
      await press(s.page, keys);
      await s.page.waitForFunction(() => document.getElementById('speech').textContent.includes("TEACHER'S MENU"), { timeout: 60000, polling: 100 });
      await press(s.page, ['1', 'Enter']);
      await s.page.waitForFunction(() => !document.getElementById('ending').hidden, { timeout: 60000, polling: 100 });
      await s.context.close();
      return s.launch;
    };
    const first = await session();
    await statementsUntil(first, 'terminated');
    const second = await session(first);
    await statementsUntil(second, 'terminated');
    const statements = await store.statements(first.registration);
    for (const launch of [first, second]) {
      const own = statements.filter((x) => x.context.extensions[SESSION] === launch.sessionId);
      assert.deepEqual(cmi5Problems(own, launch, platform.ids.au), []);
      assert.deepEqual(own.map(verbOf), ['launched', 'initialized', 'scored', ...(launch === first ? ['completed'] : []), 'terminated']);
    }
  });

  // The course has none; a platform may set one for its own launches.
  for (const [mastery, judged] of [[0.5, 'failed'], [0.05, 'passed']]) {
    test(`a mastery score of ${mastery} set by the platform: F10 after one text is ${judged}, with the score`, async () => {
      const keys = [...signIn('GRETA', 'OPA'), ...done(5)];
      const { told } = platformRun([...keys, ...stop]);
      const s = await openLaunch('Greta', { masteryScore: mastery });
      await press(s.page, keysOf(keys));
      await made(s.page, 2);
      await press(s.page, ['F10']);
      await s.page.waitForFunction(() => document.getElementById('speech').textContent.includes("TEACHER'S MENU"), { timeout: 60000, polling: 100 });
      await press(s.page, ['1', 'Enter']);
      const statements = await statementsUntil(s.launch, 'terminated');
      assert.deepEqual(cmi5Problems(statements, s.launch, platform.ids.au), []);
      assert.deepEqual(statements.map(verbOf), ['launched', 'initialized', 'answered', judged, 'completed', 'terminated']);
      const score = told[told.length - 1].score;
      assert.deepEqual(statements[3].result.score, { scaled: score / 100, raw: score, min: 0, max: 100 });
      await s.context.close();
    });
  }

  test('a browse launch records nothing of the learner\'s work: initialized and terminated only', async () => {
    const s = await openLaunch('Emil', { launchMode: 'Browse' });
    await listen(s.page);
    await press(s.page, keysOf([...signIn('EMIL', 'OPA'), ...done(5)]));
    await waitForSpoken(s.page, [/YES! YOUR ORDER IS CORRECT/, /MENU OF TEXTS/]);
    await s.page.close({ runBeforeUnload: true });
    const statements = await statementsUntil(s.launch, 'terminated');
    assert.deepEqual(cmi5Problems(statements, s.launch, platform.ids.au), []);
    assert.deepEqual(statements.map(verbOf), ['launched', 'initialized', 'terminated']);
    assert.equal(platform.state(s.launch, 'urn:korvela:state:score-file'), undefined);
    await s.context.close();
  });

  for (const [what, address] of [
    ['no fetch address', (p) => delete p.fetch],
    ['an endpoint that is no address', (p) => { p.endpoint = 'not an address'; }],
    ['a fetch address used before', null],
  ]) {
    test(`a launch with ${what} says so on the screen and sends nothing`, async () => {
      const launch = await platform.launch('Cleo', { address: address || undefined });
      if (!address) await fetch(launch.url.replace(/.*[?&]fetch=([^&]+).*/, (m, f) => decodeURIComponent(f)), { method: 'POST' });
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(launch.url);
      await page.waitForFunction(() => /no results are sent/.test(document.getElementById('save-status').textContent), { timeout: 30000, polling: 100 });
      const said = await page.evaluate(() => document.getElementById('save-status').textContent);
      assert.match(said, address ? /its address has no valid (fetch address|endpoint)/ : /gave no access to its record store \(Already in Use\)/);
      // The lesson still runs, and keeps nothing in the browser instead.
      await press(page, keysOf(signIn('CLEO', 'OPA')));
      await nothingOfTheLearnerKept(page);
      await page.close({ runBeforeUnload: true });
      const statements = await store.statements(launch.registration);
      assert.deepEqual(statements.map(verbOf), ['launched']);
      await context.close();
    });
  }
});
