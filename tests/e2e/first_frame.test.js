// The lesson's first screen is on the page before the program is read: the
// very screen the program then shows, pixel for pixel, on #screen and on the
// scaled view; and keys pressed before the program runs reach it.
'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { openPage, canvasColours, waitFor, waitForCanvas, typed, headless } = require('./browser_page');

// Holds the program back until the test calls window.releaseProgram(): its
// WebAssembly is not compiled before.  With `keys`, those are pressed the
// moment the first screen has been drawn, before the program's script is
// even read.
function holdProgram(keys) {
  const compile = WebAssembly.compileStreaming;
  const released = new Promise((resolve) => { window.releaseProgram = resolve; });
  WebAssembly.compileStreaming = (source) => released.then(() => compile.call(WebAssembly, source));
  let firstFrame;
  Object.defineProperty(window, 'korvelaFirstFrame', {
    configurable: true,
    get: () => firstFrame,
    set: (value) => {
      firstFrame = value;
      window.keysWhileHeld = document.querySelectorAll('script').length;
      for (const key of keys || []) document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    },
  });
}

// A digest of the view's pixels, and whether the program has drawn yet.
async function shown(page) {
  return page.evaluate(() => {
    const view = document.getElementById('view');
    const words = new Uint32Array(view.getContext('2d').getImageData(0, 0, view.width, view.height).data.buffer);
    let hash = 2166136261, lit = 0;
    for (let i = 0; i < words.length; ++i) {
      hash = Math.imul(hash ^ words[i], 16777619);
      if (words[i] & 0xff) ++lit;
    }
    return { size: `${view.width}x${view.height}`, hash, lit,
             programDrew: performance.getEntriesByName('korvela-program-first-frame').length > 0 };
  });
}

test('the first screen is shown before the program runs, and the program shows the same', async () => {
  const { browser, page, errors } = await openPage({ beforeLoad: holdProgram });
  try {
    const title = headless([]).screen;
    const before = await shown(page);
    assert.equal(before.programDrew, false, 'the program is held back');
    assert.ok(before.lit > 0, 'the view shows the first screen');
    assert.ok((await canvasColours(page)).equals(title), '#screen holds the title screen');

    await page.evaluate(() => window.releaseProgram());
    await waitFor(page, () => performance.getEntriesByName('korvela-program-first-frame').length > 0);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepEqual(await shown(page), { ...before, programDrew: true });
    assert.ok((await canvasColours(page)).equals(title));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test('keys pressed while only the first screen is shown reach the program', async () => {
  const keys = ['S', ...typed('ANNA')];
  const { browser, page, errors } = await openPage({ beforeLoad: holdProgram, beforeLoadArg: keys });
  try {
    const scriptsRead = await page.evaluate(() => window.keysWhileHeld);
    const programScript = await page.evaluate(() =>
      [...document.querySelectorAll('script')].findIndex((s) => s.textContent.includes('var Module')));
    assert.ok(scriptsRead <= programScript, 'the keys came before the program\'s script was read');
    await page.evaluate(() => window.releaseProgram());
    const differ = await waitForCanvas(page, headless(keys).screen);
    assert.equal(differ, 0, `${differ} pixels differ from the sign-in with ANNA typed`);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test('a browser that compiles no module at once on the page\'s thread still shows the lesson on the view', async () => {
  const refuse = () => {
    WebAssembly.Module = function () { throw new RangeError('WebAssembly.Module is disallowed on the main thread'); };
  };
  const { browser, page, errors } = await openPage({ beforeLoad: refuse });
  try {
    await waitFor(page, () => performance.getEntriesByName('korvela-program-first-frame').length > 0);
    const differ = await waitForCanvas(page, headless([]).screen);
    assert.equal(differ, 0);
    const refused = await shown(page);
    const usual = await openPage({ browser });
    await waitFor(usual.page, () => performance.getEntriesByName('korvela-program-first-frame').length > 0);
    assert.deepEqual(refused, await shown(usual.page));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
