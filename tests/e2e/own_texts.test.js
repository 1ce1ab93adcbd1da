// The teacher's texts file on the web page: chosen, checked by the program's
// own texts reader, kept in the browser and loaded at every start, held to
// `korvela --texts` and the headless program with the same file.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { openPage, press, typed, waitForCanvas, waitFor, headless, program, started } = require('./browser_page');

const EXAMPLE = path.join(__dirname, '..', '..', 'examples', 'week-texts.txt');
const toMenu = ['S', ...typed('CARL'), 'Enter', ...typed('OPC'), 'Enter', 'Z'];
const toText14 = [...toMenu, '1', '4', 'Enter'];

const good = (title) => [title, ...'ABCDEFGHIJ'.split('').map((c) => `LINE ${c}`)].join('\n');
// Each a texts file and what is wrong with it.
const broken = {
  'nine-lines.txt': [good('FIRST').split('\n').slice(0, 10).join('\n'), '', good('SECOND')].join('\n'),
  'too-long.txt': [good('A TITLE FAR TOO LONG FOR THE MENU ROW'), '', good('X').replace('LINE C', 'C'.repeat(39))].join('\n'),
  'unshown.txt': good('CAF\u00c9').replace('LINE B', 'LINE A') + '\n',
  'latin1.bin': Buffer.concat([Buffer.from('T\n'), Buffer.from([0xe9, 0x0a])]),
  'huge.txt': 'A'.repeat(1100 * 1024),
};

let dir, session;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-texts-'));
  for (const [name, bytes] of Object.entries(broken)) fs.writeFileSync(path.join(dir, name), bytes);
  session = await openPage();
  // Leaving during a student's lesson asks first; here the answer is yes.
  session.page.on('dialog', (dialog) => dialog.accept());
});

after(async () => {
  if (session) await session.browser.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

function listed(page, id) {
  return page.$$eval(`#${id} li`, (items) => items.map((li) => li.textContent));
}

async function choose(page, file) {
  await (await page.$('#own-texts-file')).uploadFile(file);
}

test('a chosen texts file: its titles in the menu, the board as with --texts, still there after a reload', async () => {
  const { page } = session;
  await Promise.all([page.waitForNavigation(), choose(page, EXAMPLE)]);
  await started(page);
  await waitFor(page, () => document.querySelectorAll('#own-texts-titles li').length > 0);
  assert.deepEqual(await listed(page, 'own-texts-titles'), ['14  KITCHEN WORDS', '15  WEATHER WORDS', '16  THE LOST KEY']);
  assert.deepEqual(await listed(page, 'own-texts-problems'), []);

  await page.focus('#screen');
  await press(page, toMenu);
  const menu = headless(toMenu, EXAMPLE);
  assert.equal(menu.rows[14].trim(), '14 . KITCHEN WORDS          0');
  assert.equal(await waitForCanvas(page, menu.screen), 0, 'the menu with the teacher\'s titles');
  await waitFor(page, () => /text 14, KITCHEN WORDS, not done yet/.test(document.getElementById('speech').textContent));
  await press(page, ['1', '4', 'Enter']);
  assert.equal(await waitForCanvas(page, headless(toText14, EXAMPLE).screen), 0, 'the board of text 14');

  await page.reload();
  await started(page);
  await page.focus('#screen');
  await press(page, toMenu);
  assert.equal(await waitForCanvas(page, menu.screen), 0, 'the menu after a reload');
  assert.deepEqual(session.errors, []);
});

test('a broken texts file: the messages of --texts, no lesson with it, the kept file stays', async () => {
  const { page } = session;
  const menu = headless(toMenu, EXAMPLE).screen;
  await page.evaluate(() => { window.notReloaded = true; });
  for (const name of Object.keys(broken)) {
    const expected = program(['--texts', name], dir);
    assert.equal(expected.status, 2, name);
    const messages = expected.stderr.trim().split('\n');
    assert.ok(messages.every((line) => line.startsWith(`${name}:`)), expected.stderr);
    await choose(page, path.join(dir, name));
    await waitFor(page, (n) => document.getElementById('own-texts-state').textContent.startsWith(`${n} was not loaded`), name);
    assert.deepEqual(await listed(page, 'own-texts-problems'), messages, name);
  }
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'the lesson was not started again');
  assert.equal(await waitForCanvas(page, menu, 5000), 0, 'the lesson goes on with the kept texts');
  await page.reload();
  await started(page);
  await page.focus('#screen');
  await press(page, toMenu);
  assert.equal(await waitForCanvas(page, menu), 0, 'the kept texts after a reload');
});

test('a kept file that no longer reads is said at start and the lesson runs without it; forgetting it', async () => {
  const { page } = session;
  const name = 'nine-lines.txt';
  await page.evaluate((file, bytes) => {
    localStorage.setItem(`${korvela.store}textsfile`, JSON.stringify({ name: file, saved: new Date().toISOString(), bytes }));
  }, name, Buffer.from(broken[name]).toString('base64'));
  await page.reload();
  await started(page);
  await waitFor(page, () => document.querySelectorAll('#own-texts-problems li').length > 0);
  assert.deepEqual(await listed(page, 'own-texts-problems'), program(['--texts', name], dir).stderr.trim().split('\n'));
  assert.deepEqual(await listed(page, 'own-texts-titles'), []);
  await page.focus('#screen');
  await press(page, toMenu);
  assert.equal(await waitForCanvas(page, headless(toMenu).screen), 0, 'the menu of the thirteen texts');

  await Promise.all([page.waitForNavigation(), page.click('#own-texts-forget')]);
  await started(page);
  assert.equal(await page.evaluate(() => localStorage.getItem(`${korvela.store}textsfile`)), null);
  assert.match(await page.$eval('#own-texts-state', (p) => p.textContent), /^None chosen/);
  assert.equal(await page.$eval('#own-texts-forget', (b) => b.hidden), true);
  assert.deepEqual(session.errors, []);
});
