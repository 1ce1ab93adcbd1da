// What the classroom tests share (classroom*.test.js): one browser per test
// file, copies of the page in folders of their own as a teacher keeps one per
// class, students who sign in and stop, and the downloads as they land.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { before, after } = require('node:test');
const { PAGE, openPage, press, typed, waitFor, listen } = require('./browser_page');

let browser, tmp, downloads;
const begun = [], finished = new Set();  // downloads the browser began, { name, id }; ids of those done

// The browser all of a file's tests share, with every download kept under
// its own id; a folder for the copies of the page.
function setUp() {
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
}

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
// (A minute at most, as long as any of the page's waits: a busy machine is slow.)
async function landedCount(count) {
  for (let i = 0; i < 1200 && landed().length < count; ++i) await new Promise((r) => setTimeout(r, 50));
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

// The file of the download that landed last.
function lastLanded() {
  return path.join(downloads, begun.filter((d) => finished.has(d.id)).pop().id);
}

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

// The zip Download all gives, as Python's reader reads it.
async function downloadAll(page) {
  const earlierZips = begun.filter((d) => d.name === 'korvela-score-files.zip').length;
  await page.bringToFront();  // a click waits for frames, which a tab behind others does not draw
  await page.click('#download-all');
  const zipped = () => begun.filter((d) => d.name === 'korvela-score-files.zip' && finished.has(d.id))[earlierZips];
  for (let i = 0; i < 1200 && !zipped(); ++i) await new Promise((r) => setTimeout(r, 50));
  return unzipped(path.join(downloads, zipped().id));
}

module.exports = {
  setUp, browser: () => browser, tmp: () => tmp, openCopy, signIn, speaks, atMenu, atTeachersMenu, stopsAtOnce,
  landed, landedCount, lastLanded, keptFiles, unzipped, downloadAll,
};
