// The page as a class uses it: keys that reach the lesson whatever was
// clicked, one zip for the teacher, a screen reader that hears the place,
// each copy of the page with its own kept files, earlier attempts kept, and
// a full storage said as it is.
'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { test, before, after } = require('node:test');
const { PAGE, openPage, press, typed, canvasColours, waitForCanvas, waitFor, listen, waitForSpoken, headless, solution } =
  require('./browser_page');

let browser, tmp, downloads;
const begun = [], finished = new Set();  // downloads the browser began, { name, id }; ids of those done

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-classroom-'));
  downloads = path.join(tmp, 'downloads');
  fs.mkdirSync(downloads);
  ({ browser } = await openPage());
  // Each download under its own id, so none replaces another of the same name.
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  session.on('Browser.downloadWillBegin', (e) => begun.push({ name: e.suggestedFilename, id: e.guid }));
  session.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') finished.add(e.guid); });
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

// A copy of the page in a folder of its own, as a teacher keeps one per class.
async function openCopy(t, { folder, beforeLoad } = {}) {
  const where = folder || fs.mkdtempSync(path.join(tmp, 'class-'));
  const file = path.join(where, 'korvela.html');
  if (!fs.existsSync(file)) fs.copyFileSync(PAGE, file);
  const opened = await openPage({ browser, url: pathToFileURL(file).href, beforeLoad });
  t.after(() => opened.page.close());
  await listen(opened.page);
  await waitFor(opened.page, () => /PRESS S TO START/.test(document.getElementById('speech').textContent));
  return { ...opened, folder: where };
}

const signIn = (login, section) => ['S', ...typed(login), 'Enter', ...typed(section), 'Enter', 'Z'];
const speaks = (page, re) => waitFor(page, (source) => new RegExp(source).test(document.getElementById('speech').textContent), re.source);
const atMenu = (page) => speaks(page, /INPUT THE NUMBER/);
const atTeachersMenu = (page) => speaks(page, /4\. SAVE SCORES/);
// A student signs in and stops at the menu at once: the file is saved.
async function stopsAtOnce(page, login, section) {
  await press(page, signIn(login, section));
  await atMenu(page);
  await press(page, ['F10', 'Enter']);
  await atTeachersMenu(page);
}

// The names of the downloads that have landed, in order.
function landed() {
  return begun.filter((d) => finished.has(d.id)).map((d) => d.name);
}
async function landedCount(count) {
  for (let i = 0; i < 200 && landed().length < count; ++i) await new Promise((r) => setTimeout(r, 50));
  return landed().length;
}

async function keptFiles(page) {
  const files = await page.evaluate(() => korvela.keptFiles().map((f) => ({
    name: f.name, of: f.of || null, bytes: btoa(String.fromCharCode(...f.bytes)),
    earlier: (f.earlier || []).map((e) => ({ name: e.name, bytes: btoa(String.fromCharCode(...e.bytes)) })),  // none before earlier attempts were kept
  })));
  return files.map((f) => ({ ...f, bytes: Buffer.from(f.bytes, 'base64'),
                            earlier: f.earlier.map((e) => ({ ...e, bytes: Buffer.from(e.bytes, 'base64') })) }));
}

// Masks the date (positions 15..24) and the time (29..36) of line 1.
function masked(bytes) {
  const copy = Buffer.from(bytes);
  copy.fill('D', 14, 24);
  copy.fill('T', 28, 36);
  return copy.toString('latin1');
}

// The accessibility tree's names, depth first.
async function accessibleNames(page, role) {
  const names = [];
  (function walk(node) {
    if (!node) return;
    if (!role || node.role === role) names.push(node.name);
    (node.children || []).forEach(walk);
  })(await page.accessibility.snapshot({ interestingOnly: false }));
  return names;
}

test('after a click on Download the keys reach the lesson, no Enter downloads again, F10 stops it', async (t) => {
  const { page } = await openCopy(t);
  const start = landed().length;
  await stopsAtOnce(page, 'ANNA', 'OPB');
  assert.equal(await landedCount(start + 1), start + 1, 'the save is offered once');

  // "4" of the same results: kept again, no second copy in Downloads.
  await press(page, ['4', 'Enter']);
  await waitFor(page, () => /not downloaded again/.test(document.getElementById('save-status').textContent));
  await press(page, ['3', 'Enter']);
  await speaks(page, /PRESS S TO START/);

  // The teacher collects the file with the mouse ...
  await page.click('button[aria-label="Download !BANNA.QX1"]');
  assert.equal(await landedCount(start + 2), start + 2);
  // ... and the next student types on.
  await stopsAtOnce(page, 'BERT', 'OPA');
  assert.equal(await landedCount(start + 3), start + 3, 'only the new save was downloaded');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(landed().length, start + 3, 'no Enter downloaded the clicked file again');
  assert.deepEqual((await keptFiles(page)).map((f) => f.name).sort(), ['!ABERT.QX1', '!BANNA.QX1']);
});

test('find (Ctrl+F) is kept from the browser; keys pressed where a find leaves the focus reach the lesson', async (t) => {
  const { page, errors } = await openCopy(t);
  await page.evaluate(() => {
    window.leftToBrowser = [];
    window.addEventListener('keydown', (e) => { if (!e.defaultPrevented) window.leftToBrowser.push((e.ctrlKey ? 'Ctrl+' : '') + e.key); });
  });
  for (const key of ['f', 'r', 'p']) {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
  }
  await press(page, ['F1', 'F3', 'F5', 'Escape']);
  assert.deepEqual((await page.evaluate(() => window.leftToBrowser)).filter((k) => k !== 'Control' && k !== 'Ctrl+Control'), []);

  // A find in the page ends with the focus on the link it found.
  await page.focus('a[href="#report-title"]');
  await waitFor(page, () => !document.getElementById('keys-away').hidden);
  assert.match(await page.$eval('#keys-away', (p) => p.textContent), /click the screen to go on/);
  await press(page, signIn('ANNA', 'OPB'));
  await atMenu(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await waitFor(page, () => document.getElementById('keys-away').hidden);
  await press(page, ['F10', 'Enter']);
  await atTeachersMenu(page);
  assert.deepEqual(errors, []);
});

test('a screen reader hears the place and the mode, and F2 reads the whole screen again', async (t) => {
  const { page } = await openCopy(t);
  const board = [...signIn('ANNA', 'OPB'), '1', 'Enter'];
  const row = (keys, r) => headless(keys).rows[r - 1].trim();
  // A pressed as soon as the board comes, maybe before it is even shown:
  // the board is heard, then where the bar went, alone.
  await press(page, [...board, 'A']);
  const first = row(board, 3), second = row([...board, 'A'], 4);
  let heard = await waitForSpoken(page, [/CHOOSE A LINE/, new RegExp(`^choosing, line 2 of 10: ${escape(second)}$`)]);
  const places = (await page.evaluate(() => window.spokenLog)).filter((said) => /(choosing|moving), line/.test(said));
  for (const said of places) assert.match(said, new RegExp(`^(CHOOSE A LINE\n)?choosing, line [12] of 10: (${escape(first)}|${escape(second)})$`));
  assert.ok((await accessibleNames(page)).includes(`choosing, line 2 of 10: ${second}`), 'in the accessibility tree too');

  await press(page, ['Enter']);
  heard = await waitForSpoken(page, [new RegExp(`^moving, line 2 of 10: ${escape(second)}$`, 'm')], heard + 1);
  await press(page, ['A']);
  heard = await waitForSpoken(page, [new RegExp(`^carrying ${escape(second)}, now line 3$`)], heard + 1);
  const keys = [...board, 'A', 'Enter', 'A'];
  const expected = headless(keys);
  assert.equal(await waitForCanvas(page, expected.screen), 0);

  await press(page, ['F2']);
  const all = expected.rows.map((r) => r.trim()).filter((r) => r !== '').join('\n') + `\nmoving, line 3 of 10: ${second}`;
  await waitFor(page, (text) => document.getElementById('speech').textContent === text, all);
  assert.ok((await canvasColours(page)).equals(expected.screen), 'the lesson never saw the key');
  await press(page, ['A']);
  assert.equal(await waitForCanvas(page, headless([...keys, 'A']).screen), 0, 'and goes on as without it');
});

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

test('Tab leaves the screen for the page, Shift+Tab comes back; at the sign-in Tab is not typed', async (t) => {
  const { page } = await openCopy(t);
  await press(page, ['S', 'A', 'N']);
  await press(page, ['Tab']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await press(page, ['N', 'A']);
  assert.equal(await waitForCanvas(page, headless(['S', ...typed('ANNA')]).screen), 0, 'ANNA, no tab in the login');
});

test('behind the closing overlay nothing is reached; the kept files\' table names its columns', async (t) => {
  const { page } = await openCopy(t);
  await stopsAtOnce(page, 'ANNA', 'OPB');
  assert.deepEqual(await accessibleNames(page, 'columnheader'), ['File', 'Saved', 'Download', 'Delete']);
  await press(page, ['1', 'Enter']);
  await waitFor(page, () => !document.getElementById('ending').hidden);
  for (let i = 0; i < 6; ++i) {
    await press(page, ['Tab']);
    const at = await page.evaluate(() => document.activeElement.closest('#ending') ? 'overlay' : document.activeElement.tagName);
    assert.ok(at === 'overlay' || at === 'BODY', `Tab ${i + 1} reached ${at}`);
  }
  const buttons = await accessibleNames(page, 'button');
  assert.deepEqual(buttons, ['Start again']);
});

// Python's own zip reader: the zip is read by another program than the one that wrote it.
function unzipped(file) {
  const listing = execFileSync('python3', ['-c', `
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps({i.filename: base64.b64encode(z.read(i)).decode() for i in z.infolist()}))
`, file], { encoding: 'utf8' });
  return Object.fromEntries(Object.entries(JSON.parse(listing)).map(([name, bytes]) => [name, Buffer.from(bytes, 'base64')]));
}

test('a second tab of the same student keeps the first one\'s work as an earlier attempt; Download all gives one zip of it all', async (t) => {
  const first = await openCopy(t);
  const second = await openCopy(t, { folder: first.folder });
  // The first tab: text 1 done, F10.
  await first.page.bringToFront();
  await press(first.page, [...signIn('ANNA', 'OPB'), '1', 'Enter', ...solution(1), 'Enter']);
  await waitForSpoken(first.page, [/YES! YOUR ORDER IS CORRECT/, /INPUT THE NUMBER/]);
  await press(first.page, ['F10', 'Enter']);
  await atTeachersMenu(first.page);
  const done = (await keptFiles(first.page))[0];
  assert.match(done.bytes.toString('latin1'), /OVERALL SCORES FOR ANNA: +[1-9]/);
  // The other tab's list follows.
  await waitFor(second.page, () => document.querySelectorAll('#scores-table tbody tr').length === 1);

  // The second tab: the same student stops at once.
  await new Promise((r) => setTimeout(r, 1100));  // another second in line 1
  await second.page.bringToFront();
  await stopsAtOnce(second.page, 'ANNA', 'OPB');
  let kept = await keptFiles(second.page);
  assert.equal(kept.length, 1);
  assert.equal(kept[0].name, '!BANNA.QX1');
  assert.match(kept[0].bytes.toString('latin1'), /OVERALL SCORES FOR ANNA:  0/);
  assert.equal(kept[0].earlier.length, 1);
  assert.ok(kept[0].earlier[0].bytes.equals(done.bytes), 'the earlier attempt byte for byte');
  assert.match(kept[0].earlier[0].name, /^!BANNA\.\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d\.QX1$/);  // as in a folder's earlier/
  assert.match(await second.page.$eval('#save-status', (p) => p.textContent), /earlier lesson of the same student/);
  await waitFor(first.page, () => /earlier attempt: /.test(document.getElementById('scores-table').textContent));

  // "4" of the same run replaces its own file.
  await press(second.page, ['4', 'Enter']);
  await waitFor(second.page, () => /kept again/.test(document.getElementById('save-status').textContent));
  kept = await keptFiles(second.page);
  assert.equal(kept[0].earlier.length, 1);

  // Download all: one file, a zip of the kept files as they are kept.
  const before = landed();
  await second.page.click('#download-all');
  await landedCount(before.length + 1);
  await new Promise((r) => setTimeout(r, 300));
  const added = landed().slice(before.length);
  assert.deepEqual(added, ['korvela-score-files.zip']);
  const zip = unzipped(path.join(downloads, begun.filter((d) => finished.has(d.id)).pop().id));
  const expected = { [kept[0].name]: kept[0].bytes, [`earlier/${kept[0].earlier[0].name}`]: kept[0].earlier[0].bytes };
  assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected).sort());
  for (const [name, bytes] of Object.entries(expected)) assert.ok(zip[name].equals(bytes), name);
});

test('two copies of the page in two folders keep their files apart', async (t) => {
  const one = await openCopy(t);
  const other = await openCopy(t);
  await stopsAtOnce(one.page, 'ANNA', 'OPB');
  assert.deepEqual((await keptFiles(one.page)).map((f) => f.name), ['!BANNA.QX1']);
  await other.page.reload();
  await waitFor(other.page, () => typeof korvela === 'object');
  assert.deepEqual(await keptFiles(other.page), []);
  assert.equal(await other.page.$eval('#scores-empty', (p) => p.hidden), false);
});

test('a full storage: downloaded but not kept, and why; a retry that keeps it says so', async (t) => {
  const { page } = await openCopy(t, {
    beforeLoad: () => {
      const setItem = Storage.prototype.setItem;
      window.storageFull = false;
      Storage.prototype.setItem = function (key, value) {
        if (window.storageFull && key.includes(':score:')) throw new DOMException('full', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    },
  });
  const start = landed().length;
  await press(page, signIn('ANNA', 'OPB'));
  await atMenu(page);
  await page.evaluate(() => { window.storageFull = true; });
  await press(page, ['F10', 'Enter']);
  await atTeachersMenu(page);
  assert.match(await page.$eval('#save-status', (p) => p.textContent),
    /^!BANNA\.QX1 was downloaded, but it is not kept in this browser: the browser's storage for this page is full\./);
  assert.equal(await landedCount(start + 1), start + 1);
  assert.deepEqual(await keptFiles(page), []);

  await page.evaluate(() => { window.storageFull = false; });
  await press(page, ['4', 'Enter']);
  await waitFor(page, () => /is now kept in this browser too/.test(document.getElementById('save-status').textContent));
  assert.deepEqual((await keptFiles(page)).map((f) => f.name), ['!BANNA.QX1']);
});

test('F10 during the sign-in saves what the native program saves', async (t) => {
  for (const keys of [
    ['S', 'F10', 'Enter'],
    ['S', ...typed('ANNA'), 'F10', 'Enter'],
    ['S', ...typed('ANNA'), 'Enter', 'F10', 'Enter'],
    ['S', ...typed('ANNA'), 'Enter', ...typed('OPB'), 'F10', 'Enter'],
  ]) {
    const { page } = await openCopy(t);
    await press(page, keys);
    await atTeachersMenu(page);
    const expected = headless(keys).scores;
    const kept = await keptFiles(page);
    assert.deepEqual(kept.map((f) => f.name), Object.keys(expected), keys.join(' '));
    for (const file of kept) assert.equal(masked(file.bytes), masked(expected[file.name]), keys.join(' '));
  }
});

// WCAG's contrast of two sRGB colours.
function contrast(a, b) {
  const luminance = ([r, g, bl]) => {
    const c = [r, g, bl].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('every text on the page and in the class report stands out from its background by at least 4.5:1', async (t) => {
  const { page } = await openCopy(t);
  await stopsAtOnce(page, 'ANNA', 'OPB');
  await page.evaluate(() => {
    document.getElementById('keys-away').hidden = false;  // shown when the lesson has not the keys
  });
  await waitFor(page, () => {
    const frame = document.getElementById('report-frame');
    return frame && !frame.hidden && frame.contentDocument.querySelector('svg text');
  });
  const pairs = await page.evaluate(() => {
    const rgb = (text) => (text.match(/[\d.]+/g) || []).map(Number);
    const found = [];
    const look = (doc) => {
      for (const element of doc.querySelectorAll('*')) {
        const own = [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
        if (!own || element.closest('script, style, title, .visually-hidden, [hidden]')) continue;
        const style = doc.defaultView.getComputedStyle(element);
        const colour = element instanceof doc.defaultView.SVGElement ? style.fill : style.color;
        let back = element, background = null;
        while (back && back.nodeType === 1) {
          const b = doc.defaultView.getComputedStyle(back).backgroundColor;
          if (rgb(b).length === 3 || (rgb(b).length === 4 && rgb(b)[3] > 0)) { background = b; break; }
          back = back.parentElement;
        }
        found.push({ text: element.textContent.trim().slice(0, 30), colour: rgb(colour), background: rgb(background || 'rgb(255, 255, 255)') });
      }
    };
    look(document);
    look(document.getElementById('report-frame').contentDocument);
    return found;
  });
  assert.ok(pairs.some((p) => p.text === 'not done'));
  for (const p of pairs) {
    const ratio = contrast(p.colour.slice(0, 3), p.background.slice(0, 3));
    assert.ok(ratio >= 4.5, `"${p.text}": ${ratio.toFixed(2)}:1 (${p.colour} on ${p.background})`);
  }
});

// Two tabs of one student's copy saving at the same moment: both lessons
// kept, listed in both tabs and in Download all.  Each trial holds both
// saves at a gate (a request to a server here that answers once both tabs
// asked), so they write within a moment and neither tab's storage has seen
// the other's.
test('two tabs of one student pressing F10 at once keep both lessons', async (t) => {
  const trials = Number(process.env.KORVELA_TAB_TRIALS || 3);
  const waiting = new Map();  // trial: the responses held
  const gate = http.createServer((request, response) => {
    const trial = new URL(request.url, 'http://127.0.0.1').searchParams.get('trial');
    if (!waiting.has(trial)) waiting.set(trial, []);
    const held = waiting.get(trial);
    held.push(response);
    const go = () => {
      for (const r of held.splice(0)) {
        r.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
        r.end('go');
      }
    };
    // Never a tab held for good: one whose twin never saves goes on alone.
    if (held.length < 2) setTimeout(go, 20000).unref();
    else go();
  });
  await new Promise((resolve) => gate.listen(0, '127.0.0.1', resolve));
  t.after(() => gate.close());
  const gateUrl = `http://127.0.0.1:${gate.address().port}/gate`;
  const trial = async (n) => {
    const one = await openCopy(t);
    const two = await openCopy(t, { folder: one.folder });
    await press(one.page, [...signIn('ANNA', 'OPB'), '1', 'Enter', ...solution(1), 'Enter']);
    await waitForSpoken(one.page, [/YES! YOUR ORDER IS CORRECT/, /INPUT THE NUMBER/]);
    await press(two.page, signIn('ANNA', 'OPB'));
    await atMenu(two.page);
    for (const { page } of [one, two]) {
      await page.evaluate((url) => {
        const keep = korvela.keepScoreFile;
        korvela.keepScoreFile = function () {
          const request = new XMLHttpRequest();
          // Held until the other tab's save is at the gate too (a URL of its
          // own: the browser would hold a second request for the same one).
          request.open('GET', url + '&tab=' + Math.random(), false);
          request.send();
          return keep.apply(this, arguments);
        };
      }, `${gateUrl}?trial=${n}`);
    }
    await Promise.all([one, two].map(async ({ page }) => {
      await press(page, ['F10', 'Enter']);
      await atTeachersMenu(page);
    }));
    const kept = await keptFiles(two.page);
    // Each tab's list shows both, the other's by the storage event.
    const rows = [];
    for (const { page } of [one, two]) {
      const listed = () => document.querySelectorAll('#scores-table tbody tr').length;
      await page.waitForFunction(() => document.querySelectorAll('#scores-table tbody tr').length >= 2, { timeout: 10000, polling: 100 })
        .catch(() => {});
      rows.push(await page.evaluate(listed));
    }
    return { kept, rows, page: one.page };
  };
  const results = await Promise.all(Array.from({ length: trials }, (_, n) => trial(n)));
  // Kept: the one with text 1 done and the one with nothing, whichever is the earlier attempt.
  const scores = (files) => files.flatMap((f) => [f, ...f.earlier])
    .map((f) => Number(/OVERALL SCORES FOR ANNA: +(\d+)/.exec(f.bytes.toString('latin1'))[1])).sort((a, b) => a - b);
  const whole = results.filter((r) => r.kept.length === 1 && r.kept[0].earlier.length === 1 &&
    scores(r.kept)[0] === 0 && scores(r.kept)[1] > 0 && r.rows.join() === '2,2');
  assert.equal(whole.length, trials, JSON.stringify(results.map((r) => ({
    kept: r.kept.map((f) => [f.name, ...f.earlier.map((e) => e.name)]), rows: r.rows,
  }))));
  // Download all of one trial: both lessons.
  const zip = await downloadAll(results[0].page);
  assert.deepEqual(Object.keys(zip).map((n) => n.replace(/\.\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d(-\d+)?\.QX1$/, '.QX1')).sort(),
                   ['!BANNA.QX1', 'earlier/!BANNA.QX1']);
  assert.deepEqual(scores([{ bytes: Object.values(zip)[0], earlier: [{ bytes: Object.values(zip)[1] }] }]), scores(results[0].kept));
});

// The zip Download all gives, as Python's reader reads it.
async function downloadAll(page) {
  const earlierZips = begun.filter((d) => d.name === 'korvela-score-files.zip').length;
  await page.bringToFront();  // a click waits for frames, which a tab behind others does not draw
  await page.click('#download-all');
  const zipped = () => begun.filter((d) => d.name === 'korvela-score-files.zip' && finished.has(d.id))[earlierZips];
  for (let i = 0; i < 200 && !zipped(); ++i) await new Promise((r) => setTimeout(r, 50));
  return unzipped(path.join(downloads, zipped().id));
}

// Whatever storage holds under this copy's keys (another page opened from
// disk may write any), every name in Download all is a plain file name.
test('Download all names every file plainly, whatever storage holds', async (t) => {
  const { page } = await openCopy(t);
  const file = (text) => JSON.stringify({ saved: new Date().toISOString(), bytes: Buffer.from(text).toString('base64') });
  const planted = {
    'score:r:../../../evil.QX1': 'a', 'score:r:/abs/evil.QX1': 'b', 'score:r:sub/../../evil2.QX1': 'c',
    'score:r:..\\..\\win.QX1': 'd', 'score:r:': 'e', 'score:r:..': 'f', 'score:r:\u0001ctl\u007f.QX1': 'g',
    'score:../old.QX1': 'h', 'score:r:__proto__': 'i',
  };
  await page.evaluate((entries, earlier) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(korvela.store + key, value);
    localStorage.setItem(korvela.store + 'earlier:../../up.QX1', earlier);
  }, Object.fromEntries(Object.entries(planted).map(([k, v]) => [k, file(v)])),
  JSON.stringify({ of: '../x', saved: new Date().toISOString(), bytes: Buffer.from('j').toString('base64') }));
  await page.reload();
  await listen(page);
  const zip = await downloadAll(page);
  const names = Object.keys(zip);
  for (const name of names) {
    assert.match(name, /^(earlier\/)?[^/\\\x00-\x1f\x7f:]+$/, name);
    assert.doesNotMatch(name.replace(/^earlier\//, ''), /^[.\s]|[.\s]$/, name);
  }
  // Only the empty names and ".." are dropped; the rest are all there, once each.
  const contents = names.map((n) => zip[n].toString()).sort();
  assert.deepEqual(contents, ['a', 'b', 'c', 'd', 'g', 'h', 'i', 'j']);
});

// ?class=7B and ?class=7B:score:X are two classes: neither lists the other's
// files, and keys an earlier version kept go to their own class only.
test('a class named like the start of another\'s keys lists only its own files', async (t) => {
  const folder = fs.mkdtempSync(path.join(tmp, 'class-'));
  fs.copyFileSync(PAGE, path.join(folder, 'korvela.html'));
  const href = pathToFileURL(path.join(folder, 'korvela.html'));
  const oldKey = (cls, rest) => `korvela:${href.pathname}?class=${cls}:${rest}`;
  const file = (text) => JSON.stringify({ saved: new Date().toISOString(), bytes: Buffer.from(text).toString('base64') });
  const seeded = await openPage({ browser, url: href.href });
  await seeded.page.evaluate((entries) => { for (const [k, v] of entries) localStorage.setItem(k, v); },
    [[oldKey('7B', 'score:!BANNA.QX1'), file('anna of 7B')], [oldKey('7B:score:X', 'score:!BBERT.QX1'), file('bert of 7B:score:X')]]);
  await seeded.page.close();
  const names = async (cls) => {
    const opened = await openPage({ browser, url: `${href.href}?class=${encodeURIComponent(cls)}` });
    t.after(() => opened.page.close());
    await waitFor(opened.page, () => typeof korvela === 'object');
    return opened.page.evaluate(() => korvela.keptFiles().map((f) => [f.name, new TextDecoder().decode(f.bytes)]));
  };
  assert.deepEqual(await names('7B'), [['!BANNA.QX1', 'anna of 7B']]);
  assert.deepEqual(await names('7B:score:X'), [['!BBERT.QX1', 'bert of 7B:score:X']]);
  assert.deepEqual(await names('7B'), [['!BANNA.QX1', 'anna of 7B']]);
});
