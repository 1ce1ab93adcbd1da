// The lesson's first screen is on the page before the program runs: the
// very screen the program then shows, as an image the browser scales until
// the program shows it sharp in the same place; and keys pressed before the
// program runs reach it.
'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { openPage, canvasColours, decodePng, waitFor, waitForCanvas, typed, headless } = require('./browser_page');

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

// A digest of the view's pixels, how the browser fits it in the stage, and
// whether the program has drawn yet.
async function shown(page) {
  return page.evaluate(() => {
    const view = document.getElementById('view');
    const words = new Uint32Array(view.getContext('2d').getImageData(0, 0, view.width, view.height).data.buffer);
    let hash = 2166136261, lit = 0;
    for (let i = 0; i < words.length; ++i) {
      hash = Math.imul(hash ^ words[i], 16777619);
      if (words[i] & 0xff) ++lit;
    }
    return { size: `${view.width}x${view.height}`, fit: getComputedStyle(view).objectFit, hash, lit,
             programDrew: performance.getEntriesByName('korvela-program-first-frame').length > 0 };
  });
}

// The first screen's image as 0 (dark) and 1 (lit), row by row, and how
// the browser fits it to the stage; null once it is gone.
async function firstScreen(page) {
  const found = await page.evaluate(() => {
    const image = document.getElementById('first-screen');
    if (!image) return null;
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let bits = '';
    for (let i = 0; i < rgba.length; i += 4) bits += rgba[i] > 127 ? '1' : '0';
    const style = getComputedStyle(image), box = image.getBoundingClientRect(), stage = document.getElementById('stage');
    return { size: `${canvas.width}x${canvas.height}`, fit: style.objectFit, rendering: style.imageRendering,
             inStage: image.parentElement === stage && box.width === stage.clientWidth && box.height === stage.clientHeight, bits };
  });
  return found && { ...found, bits: Buffer.from(found.bits.split('').map(Number)) };
}

// Two frames on, so that what was painted is on the display.
async function frames(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// (A tab behind another makes no frames: it is brought to the front first.)
async function screenshot(page) {
  await page.bringToFront();
  return decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
}

// How the stage's device pixels (the top `height` rows) in the first
// frame's screenshot differ from the program's: the device pixels that
// differ, and those of them that lie off an edge of the sharp picture (where
// a pixel and its neighbours are not all of one colour).
function compareShots(first, sharp, height) {
  assert.deepEqual([first.width, first.height], [sharp.width, sharp.height]);
  const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
  let differ = 0, offEdges = 0, notPure = 0, where = '', litFirst = 0, litSharp = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < sharp.width; ++x) {
      const [r, g, b] = first.pixel(x, y);
      if (!((r === 0 || r === 255) && r === g && g === b)) ++notPure;
      litFirst += r > 127;
      litSharp += sharp.pixel(x, y)[0] > 127;
      if (same(first.pixel(x, y), sharp.pixel(x, y))) continue;
      ++differ;
      let edge = false;
      for (let dy = -1; dy <= 1 && !edge; ++dy) {
        for (let dx = -1; dx <= 1 && !edge; ++dx) {
          const nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < sharp.width && ny < height && !same(sharp.pixel(nx, ny), sharp.pixel(x, y))) edge = true;
        }
      }
      if (!edge && !offEdges++) where = `(${x},${y})`;
    }
  }
  return { differ, offEdges, notPure, where, litFirst, litSharp };
}

test('the first screen is shown before the program runs, scaled by the browser; the program shows it sharp in the same place', async () => {
  const { browser, page, errors } = await openPage({ beforeLoad: holdProgram });
  try {
    await page.setViewport({ width: 1920, height: 1080 });
    await frames(page);
    const title = headless([]).screen;
    const before = await shown(page);
    assert.equal(before.programDrew, false, 'the program is held back');
    // The first screen: an image of the screen's rows each twice, at the
    // 640x400 shape, which the browser fits to the stage without smoothing.
    const image = await firstScreen(page);
    assert.deepEqual({ ...image, bits: null }, { size: '640x400', fit: 'contain', rendering: 'pixelated', inStage: true, bits: null });
    const doubled = Buffer.alloc(640 * 400);
    for (let y = 0; y < 400; ++y) title.copy(doubled, y * 640, (y >> 1) * 640, ((y >> 1) + 1) * 640);
    assert.ok(image.bits.equals(doubled), 'the image is the title screen');
    const first = await screenshot(page);

    await page.evaluate(() => window.releaseProgram());
    await waitFor(page, () => performance.getEntriesByName('korvela-program-first-frame').length > 0);
    await frames(page);
    // Then the sharp picture in device pixels: as a page never held back shows it.
    const sharp = await shown(page);
    assert.deepEqual([sharp.size, sharp.fit, sharp.programDrew], ['1920x1032', 'fill', true]);
    assert.equal(await firstScreen(page), null, 'the first screen\'s image is gone');
    assert.ok((await canvasColours(page)).equals(title));
    const usual = await openPage({ browser });
    await usual.page.setViewport({ width: 1920, height: 1080 });
    await waitFor(usual.page, () => performance.getEntriesByName('korvela-program-first-frame').length > 0);
    await frames(usual.page);
    assert.deepEqual(sharp, await shown(usual.page));

    // On the display the two differ only where a device pixel holds an edge
    // between two screen pixels (blended in the sharp picture, one colour or
    // the other in the first); the first is only the screen's two colours.
    const { differ, offEdges, notPure, where, litFirst, litSharp } = compareShots(first, await screenshot(page), 1032);
    assert.equal(notPure, 0, 'the first frame is not smoothed');
    assert.equal(offEdges, 0, `${offEdges} of ${differ} differing device pixels lie off an edge, the first at ${where}`);
    assert.ok(Math.abs(litFirst - litSharp) <= litSharp / 100, `${litFirst} device pixels lit, then ${litSharp} (${differ} differ)`);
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
      [...document.querySelectorAll('script')].findIndex((s) => s.id === 'program'));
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
