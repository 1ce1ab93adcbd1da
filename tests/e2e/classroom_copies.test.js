// Each copy of the page with its own kept files, a full storage said as it
// is, F10 at the sign-in as the native program, and plain names whatever
// storage holds.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { test } = require('node:test');
const { PAGE, openPage, press, typed, waitFor, listen, headless, started } = require('./browser_page');
const room = require('./classroom_page');

room.setUp();

// Masks the date (positions 15..24) and the time (29..36) of line 1.
function masked(bytes) {
  const copy = Buffer.from(bytes);
  copy.fill('D', 14, 24);
  copy.fill('T', 28, 36);
  return copy.toString('latin1');
}

test('two copies of the page in two folders keep their files apart', async (t) => {
  const one = await room.openCopy(t);
  const other = await room.openCopy(t);
  await room.stopsAtOnce(one.page, 'ANNA', 'OPB');
  assert.deepEqual((await room.keptFiles(one.page)).map((f) => f.name), ['!BANNA.QX1']);
  await other.page.reload();
  await waitFor(other.page, () => typeof korvela === 'object');
  assert.deepEqual(await room.keptFiles(other.page), []);
  assert.equal(await other.page.$eval('#scores-empty', (p) => p.hidden), false);
});

test('a full storage: downloaded but not kept, and why; a retry that keeps it says so', async (t) => {
  const { page } = await room.openCopy(t, {
    beforeLoad: () => {
      const setItem = Storage.prototype.setItem;
      window.storageFull = false;
      Storage.prototype.setItem = function (key, value) {
        if (window.storageFull && key.includes(':score:')) throw new DOMException('full', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    },
  });
  const start = room.landed().length;
  await press(page, room.signIn('ANNA', 'OPB'));
  await room.atMenu(page);
  await page.evaluate(() => { window.storageFull = true; });
  await press(page, ['F10', 'Enter']);
  await room.atTeachersMenu(page);
  assert.match(await page.$eval('#save-status', (p) => p.textContent),
    /^!BANNA\.QX1 was downloaded, but it is not kept in this browser: the browser's storage for this page is full\./);
  assert.equal(await room.landedCount(start + 1), start + 1);
  assert.deepEqual(await room.keptFiles(page), []);

  await page.evaluate(() => { window.storageFull = false; });
  await press(page, ['4', 'Enter']);
  await waitFor(page, () => /is now kept in this browser too/.test(document.getElementById('save-status').textContent));
  assert.deepEqual((await room.keptFiles(page)).map((f) => f.name), ['!BANNA.QX1']);
});

test('F10 during the sign-in saves what the native program saves', async (t) => {
  for (const keys of [
    ['S', 'F10', 'Enter'],
    ['S', ...typed('ANNA'), 'F10', 'Enter'],
    ['S', ...typed('ANNA'), 'Enter', 'F10', 'Enter'],
    ['S', ...typed('ANNA'), 'Enter', ...typed('OPB'), 'F10', 'Enter'],
  ]) {
    const { page } = await room.openCopy(t);
    await press(page, keys);
    await room.atTeachersMenu(page);
    const expected = headless(keys).scores;
    const kept = await room.keptFiles(page);
    assert.deepEqual(kept.map((f) => f.name), Object.keys(expected), keys.join(' '));
    for (const file of kept) assert.equal(masked(file.bytes), masked(expected[file.name]), keys.join(' '));
  }
});

// Whatever storage holds under this copy's keys (another page opened from
// disk may write any), every name in Download all is a plain file name.
test('Download all names every file plainly, whatever storage holds', async (t) => {
  const { page } = await room.openCopy(t);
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
  await started(page);
  await listen(page);
  const zip = await room.downloadAll(page);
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
  const folder = fs.mkdtempSync(path.join(room.tmp(), 'class-'));
  fs.copyFileSync(PAGE, path.join(folder, 'korvela.html'));
  const href = pathToFileURL(path.join(folder, 'korvela.html'));
  const oldKey = (cls, rest) => `korvela:${href.pathname}?class=${cls}:${rest}`;
  const file = (text) => JSON.stringify({ saved: new Date().toISOString(), bytes: Buffer.from(text).toString('base64') });
  const seeded = await openPage({ browser: room.browser(), url: href.href });
  await seeded.page.evaluate((entries) => { for (const [k, v] of entries) localStorage.setItem(k, v); },
    [[oldKey('7B', 'score:!BANNA.QX1'), file('anna of 7B')], [oldKey('7B:score:X', 'score:!BBERT.QX1'), file('bert of 7B:score:X')]]);
  await seeded.page.close();
  const names = async (cls) => {
    const opened = await openPage({ browser: room.browser(), url: `${href.href}?class=${encodeURIComponent(cls)}` });
    t.after(() => opened.page.close());
    await waitFor(opened.page, () => typeof korvela === 'object');
    return opened.page.evaluate(() => korvela.keptFiles().map((f) => [f.name, new TextDecoder().decode(f.bytes)]));
  };
  assert.deepEqual(await names('7B'), [['!BANNA.QX1', 'anna of 7B']]);
  assert.deepEqual(await names('7B:score:X'), [['!BBERT.QX1', 'bert of 7B:score:X']]);
  assert.deepEqual(await names('7B'), [['!BANNA.QX1', 'anna of 7B']]);
});
