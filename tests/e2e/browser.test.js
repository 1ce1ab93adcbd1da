// The web page as a student and a teacher use it, in headless chromium,
// held to the headless program's results for the same keys.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { openPage, press, typed, waitForCanvas, waitFor, downloadedFile, listen, waitForSpoken, headless, solution, started } = require('./browser_page');

const signIn = ['S', ...typed('ANNA'), 'Enter', ...typed('OPB'), 'Enter', 'Z'];
const board = [...signIn, '1', 'Enter'];
// Text 1 solved, text 2 checked in its first order (a wrong one), F10.
const lesson = [...board, ...solution(1), 'Enter', '2', 'Enter', 'Enter', 'Enter'];
const stopped = [...lesson, 'F10'];

let downloads, session, heard = 0;

before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-downloads-'));
  session = await openPage({ downloads });
  await listen(session.page);
});

after(async () => {
  if (session) await session.browser.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

// Masks the date (positions 15..24) and the time (29..36) of line 1.
function masked(bytes) {
  const copy = Buffer.from(bytes);
  copy.fill('D', 14, 24);
  copy.fill('T', 28, 36);
  return copy;
}

test('the page is one file that fetches nothing, titled KORVELA', async () => {
  const { page } = session;
  assert.equal(await page.title(), 'KORVELA');
  const html = fs.readFileSync(process.env.KORVELA_PAGE, 'utf8');
  assert.doesNotMatch(html, /<(script|link|img)[^>]+(src|href)=["']?(https?:|\/\/)/i);
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name));
  assert.deepEqual(fetched.filter((url) => !url.startsWith('data:')), []);
});

test('the page\'s icon is in the page; the keys line beside the screen, and the screen\'s description for a screen reader', async () => {
  const { page } = session;
  const icon = await page.$eval('link[rel="icon"]', (link) => link.href);
  assert.match(icon, /^data:image\/svg\+xml,/);
  const keys = await page.$eval('#keys', (line) => line.textContent.replace(/\s+/g, ' ').trim());
  assert.equal(keys, 'F10 stops and saves (no F-keys: Ctrl+Enter); F2 reads the screen again');
  // What a screen reader is told when the screen has the keys: the same keys.
  const screen = await page.$('#screen');
  const spoken = await page.accessibility.snapshot({ root: screen, interestingOnly: false });
  assert.equal(spoken.name, 'Lesson');
  assert.equal(spoken.description, 'F2 reads the screen again; F10 stops and saves, or Ctrl and Enter.');
});

test('the title screen equals the headless screen, pixel for pixel', async () => {
  const differ = await waitForCanvas(session.page, headless([]).screen);
  assert.equal(differ, 0, `${differ} pixels differ`);
});

test('the board equals the headless board for the same keys', async () => {
  const { page } = session;
  await press(page, board);
  const differ = await waitForCanvas(page, headless(board).screen);
  assert.equal(differ, 0, `${differ} pixels differ`);
});

test('leaving during the lesson asks first', async () => {
  const { page } = session;
  const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
    resolve(dialog.type());
    await dialog.dismiss();
  }));
  await page.evaluate(() => location.reload()).catch(() => {});
  assert.equal(await asked, 'beforeunload');
  assert.equal(await waitForCanvas(page, headless(board).screen, 5000), 0, 'the board is still there');
});

test('a screen reader hears the line under the bar as it moves and the error line', async () => {
  const { page } = session;
  const line = (keys, row) => new RegExp(`^choosing, line ${row - 2} of 10: ${headless(keys).rows[row - 1].trim().replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  await press(page, ['A']);
  heard = await waitForSpoken(page, [line([...board, 'A'], 4)]);  // work line 2
  await press(page, ['Q']);
  heard = await waitForSpoken(page, [line(board, 3)], heard + 1);

  // Solve text 1 (its checks on the way name wrong lines too), then check
  // text 2 as it is first shown.
  await press(page, lesson.slice(board.length));
  heard = await waitForSpoken(page, [/YES! YOUR ORDER IS CORRECT/, /^LESSON TWO$/m, /^ERROR IN LINE +\d+$/m], heard + 1);
});

test('the saved score file equals the headless one, is downloaded and kept', async () => {
  const { page } = session;
  heard = await waitForSpoken(page, [/CHOOSE A LINE/], heard + 1);
  await press(page, ['F10']);
  const expected = headless(stopped).scores;
  const names = Object.keys(expected);
  assert.deepEqual(names, ['!BANNA.QX1']);
  const file = path.join(downloads, names[0]);
  heard = await waitForSpoken(page, [/4\. SAVE SCORES/], heard + 1);
  const downloaded = await downloadedFile(file);
  assert.equal(masked(downloaded).toString('latin1'), masked(expected[names[0]]).toString('latin1'));
  assert.match(downloaded.toString('latin1', 0, 42), /^!BANNA.QX1    \d\d-\d\d-\d{4}    \d\d:\d\d:\d\d      $/);
});

test('the keys the lesson uses do not reach the browser', async () => {
  const { page } = session;
  // At the teacher's menu the stop key has fired: it and the others are
  // read, typed into the choice or ignored; Esc clears the choice again.
  await page.evaluate(() => {
    window.keysLeftToBrowser = [];
    window.addEventListener('keydown', (e) => { if (!e.defaultPrevented) window.keysLeftToBrowser.push(e.key); });
  });
  await press(page, ['F10', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ']);
  for (const modifier of ['Shift', 'Control', 'Alt']) {
    await page.keyboard.down(modifier);
    await page.keyboard.press('F10');
    await page.keyboard.up(modifier);
  }
  await press(page, ['Escape']);
  const left = await page.evaluate(() => window.keysLeftToBrowser);
  assert.deepEqual(left.filter((key) => !['Shift', 'Control', 'Alt'].includes(key)), []);
});

test('the kept file is still listed after a reload', async () => {
  const { page } = session;
  await page.reload();
  await started(page);
  await listen(page);
  const listed = await page.evaluate(() =>
    [...document.querySelectorAll('#scores-table tbody tr')].map((row) => row.cells[0].textContent));
  assert.ok(listed.includes('!BANNA.QX1'), `listed: ${listed}`);

  // Delete asks first; saying no keeps the file.
  const deleteButton = 'button[aria-label="Delete !BANNA.QX1"]';
  let asked = new Promise((resolve) => page.once('dialog', async (d) => { resolve(d.type()); await d.dismiss(); }));
  await page.click(deleteButton);
  assert.equal(await asked, 'confirm');
  assert.ok(await page.$(deleteButton), 'kept after saying no');
  asked = new Promise((resolve) => page.once('dialog', async (d) => { resolve(d.type()); await d.accept(); }));
  await page.click(deleteButton);
  await asked;
  assert.equal(await page.$(deleteButton), null, 'gone after saying yes');
  assert.deepEqual(await page.evaluate(() => korvela.keptFiles().filter((f) => f.name === '!BANNA.QX1').length), 0);
  await page.focus('#screen');
});

test('a classmate\'s kept file of the same name is never replaced', async () => {
  const { page } = session;
  // JOHNSON and JOHNSTON of one section both give !BJOHNS.QX1.
  const keys = [];
  const atMenu = () => /INPUT THE NUMBER/.test(document.getElementById('speech').textContent);
  const atTeachersMenu = () => /4\. SAVE SCORES/.test(document.getElementById('speech').textContent);
  for (const [index, name] of ['JOHNSON', 'JOHNSTON'].entries()) {
    const signing = ['S', ...typed(name), 'Enter', ...typed('OPB'), 'Enter', 'Z'];
    await press(page, signing);
    await waitFor(page, atMenu);
    // At the menu's prompt the stop key waits for Enter.
    await press(page, ['F10', 'Enter']);
    await waitFor(page, atTeachersMenu);
    keys.push(...signing, 'F10', 'Enter');
    if (index === 0) {
      await press(page, ['3', 'Enter']);
      keys.push('3', 'Enter');
    }
  }
  const expected = headless(keys).scores;
  assert.equal(Object.keys(expected).length, 2, Object.keys(expected).join(' '));
  const kept = await page.evaluate(() => {
    const files = {};
    for (const f of korvela.keptFiles()) if (!f.of) files[f.name] = korvela.toBase64(f.bytes);
    return files;
  });
  for (const [name, bytes] of Object.entries(expected)) {
    assert.ok(kept[name], `${name} kept (kept: ${Object.keys(kept)})`);
    assert.equal(masked(Buffer.from(kept[name], 'base64')).toString('latin1'), masked(bytes).toString('latin1'));
  }
});

// Web Audio stood in for, so the tones can be read back.
function recordTones(allowed) {
  window.tones = [];
  window.AudioContext = class {
    constructor() {
      if (!allowed) throw new DOMException('not allowed', 'NotAllowedError');
      this.state = 'running';
      this.currentTime = 0;
      this.destination = {};
    }
    resume() { return Promise.resolve(); }
    createGain() { return { gain: {}, connect: (next) => next }; }
    createOscillator() {
      const tone = { frequency: {} };
      window.tones.push(tone);
      return Object.assign(tone, {
        connect: (next) => next,
        start: (at) => { tone.start = at; },
        stop: (at) => { tone.stop = at; },
      });
    }
  };
}

for (const allowed of [true, false]) {
  test(`the bell is a quarter second of an 800 Hz square wave, ${allowed ? 'when sound is allowed' : 'or silence'}`, async () => {
    const other = await openPage({ browser: session.browser, beforeLoad: recordTones, beforeLoadArg: allowed });
    try {
      const { page } = other;
      // An empty login name rings the bell, and asks again; a held key
      // repeats, and the lesson goes on either way.  Once the repeated key
      // is on the screen, the Enter before it has been taken, and the bell
      // has rung or stayed silent.
      await press(page, ['S', 'Enter']);
      await page.keyboard.down('A');
      await page.keyboard.down('A');
      await page.keyboard.down('A');
      await page.keyboard.up('A');
      const expected = headless(['S', 'Enter', 'A', 'A', 'A']).screen;
      assert.equal(await waitForCanvas(page, expected), 0);
      const tones = await page.evaluate(() => window.tones.map((t) => ({ type: t.type, hz: t.frequency.value, length: t.stop - t.start })));
      assert.deepEqual(tones, allowed ? [{ type: 'square', hz: 800, length: 0.25 }] : []);
      assert.deepEqual(other.errors, []);
    } finally {
      await other.page.close();
    }
  });
}

test('the page has the keyboard when it opens and gets it back on a click', async () => {
  const other = await openPage({ browser: session.browser });
  try {
    const { page } = other;
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.focus('#fullscreen');
    await page.click('#stage', { offset: { x: 5, y: 5 } });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  } finally {
    await other.page.close();
  }
});

test('teacher\'s menu 1 ends the program and the page offers to start again', async () => {
  const { page } = session;
  await press(page, ['3', 'Enter', ...stopped]);
  await waitFor(page, () => /4\. SAVE SCORES/.test(document.getElementById('speech').textContent));
  await press(page, ['1', 'Enter']);
  await waitFor(page, () => !document.getElementById('ending').hidden);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
  assert.deepEqual(session.errors, []);
});

test('Ctrl+Enter stops the lesson as F10 does, on a keyboard without F-keys', async () => {
  const other = await openPage({ browser: session.browser });
  try {
    const { page } = other;
    await listen(page);
    await press(page, ['S', ...typed('BEN'), 'Enter', ...typed('OPB'), 'Enter', 'Z', '1', 'Enter']);
    const at = await waitForSpoken(page, [/CHOOSE A LINE/]);
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    await waitForSpoken(page, [/STOP! CALL THE TEACHER/], at + 1);
    assert.deepEqual(other.errors, []);
  } finally {
    await other.page.close();
  }
});
