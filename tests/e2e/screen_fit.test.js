// The lesson's screen on the page at the sizes of school laptops,
// Chromebooks, projectors and phones, read back from screenshots in device
// pixels: as large as the view allows at its 640x400 shape, centred, all of
// it in view, and crisp (whole-number pixels, at most one blended device
// pixel at each edge between two screen pixels).
'use strict';
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');
const { openPage, waitFor, decodePng } = require('./browser_page');

let session;
before(async () => { session = await openPage(); });
after(async () => { if (session) await session.browser.close(); });

// For each of `shown` device pixels, the [index, share] of the screen
// pixels it covers.
function coverage(count, shown) {
  const taps = [];
  for (let i = 0; i < shown; ++i) {
    const from = (i * count) / shown, to = ((i + 1) * count) / shown, covering = [];
    for (let k = Math.floor(from); k < Math.min(Math.ceil(to), count); ++k) {
      const share = (Math.min(to, k + 1) - Math.max(from, k)) * (shown / count);
      if (share > 1e-9) covering.push([k, share]);
    }
    taps.push(covering);
  }
  return taps;
}

// What is wrong with the picture at (left, top) of size width x height in
// the shot, against the 640x200 reference (0/1 per pixel).
function pictureProblems(shot, left, top, width, height, reference) {
  const problems = [], across = coverage(640, width), down = coverage(200, height);
  let blended = 0, worst = 0, worstAt = '';
  const rowBlends = new Array(height).fill(0), columnBlends = new Array(width).fill(0);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = shot.pixel(left + x, top + y);
      if (r !== g || g !== b) { problems.push(`device pixel (${left + x},${top + y}) is not grey`); return { problems, blended }; }
      let want = 0;
      for (const [j, wy] of down[y]) for (const [i, wx] of across[x]) want += wy * wx * reference[j * 640 + i];
      const off = Math.abs(r - 255 * want);
      if (off > worst) { worst = off; worstAt = `(${x},${y}) is ${r}, expected ${(255 * want).toFixed(0)}`; }
      if (r !== 0 && r !== 255) { ++blended; ++rowBlends[y]; ++columnBlends[x]; }
    }
  }
  if (worst > 2) problems.push(`picture pixel ${worstAt}`);
  // A device row within one screen row blends only where that row has an
  // edge, once per edge; the same for columns.
  const edges = (at, step, count) => {
    let n = 0;
    for (let k = 1; k < count; ++k) if (reference[at + k * step] !== reference[at + (k - 1) * step]) ++n;
    return n;
  };
  for (let y = 0; y < height; ++y) {
    if (down[y].length === 1 && rowBlends[y] > edges(down[y][0][0] * 640, 1, 640)) problems.push(`device row ${y} blends more than its edges`);
  }
  for (let x = 0; x < width; ++x) {
    if (across[x].length === 1 && columnBlends[x] > edges(across[x][0][0], 640, 200)) problems.push(`device column ${x} blends more than its edges`);
  }
  return { problems: problems.slice(0, 3), blended };
}

function filling(width, height) {
  return width * 400 <= height * 640 ? [width, Math.round((width * 400) / 640)] : [Math.round((height * 640) / 400), height];
}

// The page as the screenshot shows it: the stage in device pixels, where
// the picture must be, and the reference screen.
async function look(page, ratio) {
  const facts = await page.evaluate(() => {
    const stage = document.getElementById('stage').getBoundingClientRect();
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, 640, 200).data;
    const reference = [];
    for (let i = 0; i < rgba.length; i += 4) reference.push(rgba[i] > 127 ? 1 : 0);
    const turn = document.getElementById('turn');
    return {
      stage: [stage.left, stage.top, stage.width, stage.height], reference,
      view: [innerWidth, innerHeight], scrollWidth: document.documentElement.scrollWidth,
      turn: turn.offsetParent !== null ? turn.getBoundingClientRect().top : null,
    };
  });
  const [sx, sy, sw, sh] = facts.stage.map((v) => Math.round(v * ratio));
  return { ...facts, stageDevice: [sx, sy, sw, sh] };
}

async function shotOf(page) {
  return decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
}

// Checks the picture in the stage and gives a line for the report.
async function checkPicture(page, label, ratio, expected) {
  let facts, shot, result, where;
  const give_up = Date.now() + 60000;  // a deadline only for a failure: the machine may be busy
  // The page may still be taking the new size: look until it is right.
  for (;;) {
    facts = await look(page, ratio);
    const [sx, sy, sw, sh] = facts.stageDevice;
    const [pw, ph] = expected || filling(sw, sh);
    where = [sx + Math.floor((sw - pw) / 2), sy + Math.floor((sh - ph) / 2), pw, ph];
    shot = await shotOf(page);
    result = pictureProblems(shot, ...where, facts.reference);
    const lit = facts.reference.some((v) => v === 1);
    if ((lit && result.problems.length === 0) || Date.now() > give_up) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  const [x, y, w, h] = where;
  assert.deepEqual(result.problems, [], `${label}: the ${w}x${h} picture at ${x},${y}`);
  // Within the stage all around the picture is black, and the picture is
  // all in view.
  const [sx, sy, sw, sh] = facts.stageDevice;
  for (let yy = sy; yy < Math.min(sy + sh, shot.height); yy += 3) {
    for (let xx = sx; xx < sx + sw; xx += 3) {
      if (xx >= x && xx < x + w && yy >= y && yy < y + h) continue;
      assert.equal(shot.pixel(xx, yy)[0], 0, `${label}: device pixel (${xx},${yy}) outside the picture is lit`);
    }
  }
  assert.ok(x >= 0 && y >= 0 && x + w <= shot.width && y + h <= shot.height, `${label}: the picture is not all in view`);
  assert.ok(facts.scrollWidth <= facts.view[0], `${label}: the page is wider than the view (${facts.scrollWidth})`);
  return { line: `page ${label}: picture ${w}x${h} device pixels at ${x},${y}, ${result.blended} blended`, facts, where };
}

const report = [];
after(() => { for (const line of report) console.log(`  ${line}`); });

test('the screen fills the page at every screen size, centred and crisp', async () => {
  const { page } = session;
  await waitFor(page, () => document.getElementById('speech').textContent.includes('PRESS S'));
  const cases = [
    [1024, 600, 1], [1024, 768, 1], [1280, 800, 1], [1366, 768, 1], [1920, 1080, 1], [2560, 1440, 1],
    [1024, 640, 1.25],  // a 1280x800 screen at 125%
    [683, 384, 2],      // 1366x768 zoomed to 200%
    [360, 640, 1], [360, 640, 3],
  ];
  for (const [width, height, ratio] of cases) {
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    const label = `${width}x${height} at ratio ${ratio}`;
    const { line, facts, where } = await checkPicture(page, label, ratio);
    const portrait = height > width;
    const [sw, sh] = facts.stageDevice.slice(2);
    const [fw] = filling(sw, sh);
    assert.ok(Math.abs(where[2] - fw) <= fw / 100, `${label}: ${where[2]} wide, expected ${fw}`);
    if (portrait) {
      assert.equal(where[2], width * ratio, `${label}: the picture fits the width`);
      assert.ok(facts.turn !== null && facts.turn * ratio >= where[1] + where[3], `${label}: no word below the screen on landscape`);
    } else {
      assert.equal(facts.turn, null, `${label}: the word on landscape shows in landscape`);
    }
    report.push(line);
  }
});

test('full screen makes the stage the whole screen', async () => {
  const { page } = session;
  await page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1 });
  await page.click('#fullscreen');
  await waitFor(page, () => document.fullscreenElement !== null);
  const { line, where } = await checkPicture(page, 'in full screen on 1366x768', 1, filling(1366, 768));
  assert.deepEqual(where, [68, 0, 1229, 768]);
  report.push(line);
  await page.evaluate(() => document.exitFullscreen());
  await waitFor(page, () => document.fullscreenElement === null);
});

test('with ?scale=whole in the address the screen takes whole numbers only', async () => {
  const other = await openPage({ browser: session.browser });
  try {
    const { page } = other;
    await page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1 });
    await page.goto(page.url() + '?scale=whole');
    await waitFor(page, () => document.getElementById('speech').textContent.includes('PRESS S'));
    const { line, where } = await checkPicture(page, '1366x768 with ?scale=whole', 1, [640, 400]);
    assert.deepEqual(where, [363, 160, 640, 400]);
    report.push(line);
  } finally {
    await other.page.close();
  }
});
