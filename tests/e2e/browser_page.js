// Shared by the page's end-to-end tests and its benchmark: Debian's
// chromium with the page open, keys as a student types them, the canvas
// read back as colours 0/1, and the headless program run on the same keys.
'use strict';
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const assert = require('node:assert/strict');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const PAGE = process.env.KORVELA_PAGE;
const HEADLESS_RUN = process.env.KORVELA_HEADLESS_RUN;
const PROGRAM = process.env.KORVELA_PROGRAM;
const WIDTH = 640, HEIGHT = 200;

async function openPage({ downloads, beforeLoad, beforeLoadArg, browser: running, url } = {}) {
  const args = ['--disable-gpu', '--window-size=1300,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = running || await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const page = await browser.newPage();
  await page.setViewport({ width: 1300, height: 900 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (downloads) {
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  }
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, beforeLoadArg);
  await page.goto(url || pathToFileURL(PAGE).href);
  if (!url) await started(page);
  return { browser, page, errors };
}

// The page runs the program's script once its first frame is on the
// display: until then only the first screen is there (and keys pressed are
// kept for it).
async function started(page) {
  await page.waitForFunction(() => typeof korvela === 'object', { timeout: 60000, polling: 50 });
}

// Puppeteer's key names; a single character is typed as itself.
async function press(page, keys) {
  for (const key of keys) await page.keyboard.press(key === ' ' ? 'Space' : key);
}

function typed(text) {
  return [...text];
}

async function canvasColours(page) {
  const bytes = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Array(rgba.length / 4);
    for (let i = 0; i < colours.length; ++i) colours[i] = rgba[i * 4] > 127 ? 1 : 0;
    return colours.join('');
  });
  return Buffer.from(bytes.split('').map(Number));
}

// Polls until the canvas shows `expected` (the page may still be in a
// pause); gives the number of pixels that differ at the end.
async function waitForCanvas(page, expected, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  let shown;
  do {
    shown = await canvasColours(page);
    if (shown.equals(expected)) return 0;
    await new Promise((r) => setTimeout(r, 100));
  } while (Date.now() < until);
  let differ = 0;
  for (let i = 0; i < expected.length; ++i) if (shown[i] !== expected[i]) ++differ;
  return differ;
}

async function waitFor(page, predicate, arg, timeoutMs = 60000) {
  await page.waitForFunction(predicate, { timeout: timeoutMs, polling: 50 }, arg);
}

// A download, once the browser has written all of it (it renames the
// finished file into place).
async function downloadedFile(file, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  while (!fs.existsSync(file)) {
    if (Date.now() > until) throw new Error(`${file} was never downloaded`);
    await new Promise((r) => setTimeout(r, 50));
  }
  return fs.readFileSync(file);
}

// Keeps every text the live region is given, in order: several can come
// between two polls.
async function listen(page) {
  await page.evaluate(() => {
    window.spokenLog = [];
    const speech = document.getElementById('speech');
    new MutationObserver(() => window.spokenLog.push(speech.textContent)).observe(speech, { childList: true, characterData: true, subtree: true });
  });
}

// Waits until the live region has said each pattern, in order (several
// may come in one text), and gives the index in the log of the last one.
async function waitForSpoken(page, patterns, from = 0) {
  const sources = patterns.map((p) => [p.source, p.flags]);
  const handle = await page.waitForFunction((list, start) => {
    let at = start;
    for (const [source, flags] of list) {
      const re = new RegExp(source, flags);
      while (at < window.spokenLog.length && !re.test(window.spokenLog[at])) ++at;
      if (at >= window.spokenLog.length) return false;
    }
    return at;
  }, { timeout: 60000, polling: 50 }, sources, from);
  return handle.jsonValue();
}

// The headless program on the same keys: its last screen, its rows as text
// and its score files; with `texts`, that texts file in slots 14 to 20.
function headless(keys, texts) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-headless-'));
  const script = path.join(dir, 'keys.txt');
  fs.writeFileSync(script, keys.map((k) => (k === ' ' ? 'Space' : k) + '\n').join(''));
  execFileSync(HEADLESS_RUN, [...(texts ? ['--texts', texts] : []), script, dir]);
  const scores = {};
  for (const name of fs.readdirSync(path.join(dir, 'scores'))) scores[name] = fs.readFileSync(path.join(dir, 'scores', name));
  const result = {
    screen: fs.readFileSync(path.join(dir, 'screen.bin')),
    rows: fs.readFileSync(path.join(dir, 'screen.txt'), 'utf8').split('\n'),
    scores,
  };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

// The keys that solve a text from the start of its board.
function solution(text) {
  return execFileSync(HEADLESS_RUN, ['--solve', String(text)], { encoding: 'utf8' }).trim().split('\n');
}

// The native program itself, run in `cwd`: what it printed and its status.
function program(args, cwd) {
  const run = spawnSync(PROGRAM, args, { cwd, encoding: 'buffer' });
  return { stdout: run.stdout, stderr: run.stderr.toString('utf8'), status: run.status };
}

// A PNG screenshot as RGB, device pixel by device pixel.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'an 8-bit screenshot');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels && body[12] === 0, 'an RGB(A) screenshot without interlacing');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data)), stride = width * channels;
  const out = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[y * stride + i] = (line[i] + predicted) & 255;
    }
  }
  return { width, height, pixel: (x, y) => out.subarray((y * width + x) * channels, (y * width + x) * channels + 3) };
}

module.exports = {
  PAGE, decodePng, started, program, WIDTH, HEIGHT, openPage, press, typed, canvasColours, waitForCanvas, waitFor, downloadedFile, listen, waitForSpoken, headless, solution,
};
