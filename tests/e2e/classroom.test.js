// The page as a class uses it: keys that reach the lesson whatever was
// clicked, a screen reader that hears the place, and every text readable.
'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { press, typed, canvasColours, waitForCanvas, waitFor, waitForSpoken, headless } = require('./browser_page');
const room = require('./classroom_page');

room.setUp();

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
  const { page } = await room.openCopy(t);
  const start = room.landed().length;
  await room.stopsAtOnce(page, 'ANNA', 'OPB');
  assert.equal(await room.landedCount(start + 1), start + 1, 'the save is offered once');

  // "4" of the same results: kept again, no second copy in Downloads.
  await press(page, ['4', 'Enter']);
  await waitFor(page, () => /not downloaded again/.test(document.getElementById('save-status').textContent));
  await press(page, ['3', 'Enter']);
  await room.speaks(page, /PRESS S TO START/);

  // The teacher collects the file with the mouse ...
  await page.click('button[aria-label="Download !BANNA.QX1"]');
  assert.equal(await room.landedCount(start + 2), start + 2);
  // ... and the next student types on.
  await room.stopsAtOnce(page, 'BERT', 'OPA');
  assert.equal(await room.landedCount(start + 3), start + 3, 'only the new save was downloaded');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(room.landed().length, start + 3, 'no Enter downloaded the clicked file again');
  assert.deepEqual((await room.keptFiles(page)).map((f) => f.name).sort(), ['!ABERT.QX1', '!BANNA.QX1']);
});

test('find (Ctrl+F) is kept from the browser; keys pressed where a find leaves the focus reach the lesson', async (t) => {
  const { page, errors } = await room.openCopy(t);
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
  await press(page, room.signIn('ANNA', 'OPB'));
  await room.atMenu(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await waitFor(page, () => document.getElementById('keys-away').hidden);
  await press(page, ['F10', 'Enter']);
  await room.atTeachersMenu(page);
  assert.deepEqual(errors, []);
});

test('a screen reader hears the place and the mode, and F2 reads the whole screen again', async (t) => {
  const { page } = await room.openCopy(t);
  const board = [...room.signIn('ANNA', 'OPB'), '1', 'Enter'];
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
  const { page } = await room.openCopy(t);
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
  const { page } = await room.openCopy(t);
  await room.stopsAtOnce(page, 'ANNA', 'OPB');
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
  const { page } = await room.openCopy(t);
  await room.stopsAtOnce(page, 'ANNA', 'OPB');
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
