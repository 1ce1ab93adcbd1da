// The class report on the web page, held to `korvela report` on the same
// files: score files dropped onto the page, added with the file picker and
// kept in the browser.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { openPage, press, typed, waitFor, downloadedFile, headless, program, solution } = require('./browser_page');

const EXAMPLE_TEXTS = path.join(__dirname, '..', '..', 'examples', 'week-texts.txt');

// Students of three sections, one with the teacher's texts in slots 14 to
// 16, and a file cut short in a copy.
function classFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-class-'));
  const signIn = (name, section) => ['S', ...typed(name), 'Enter', ...typed(section), 'Enter', 'Z'];
  const runs = [
    [[...signIn('ANNA', 'OPB'), '1', 'Enter', ...solution(1), 'Enter', '2', 'Enter', 'Enter', 'Enter', 'F10']],
    [[...signIn('BERT', 'OPA'), '2', 'Enter', ...solution(2), 'Enter', '3', 'Enter', ...solution(3), 'Enter', 'F10']],
    [[...signIn('CARL', 'OPC'), 'F10', 'Enter'], EXAMPLE_TEXTS],
  ];
  for (const [keys, texts] of runs) {
    for (const [name, bytes] of Object.entries(headless(keys, texts).scores)) fs.writeFileSync(path.join(dir, name), bytes);
  }
  fs.writeFileSync(path.join(dir, '!BROKEN.QX1'), fs.readFileSync(path.join(dir, '!BANNA.QX1')).subarray(0, 300));
  return dir;
}

let dir, downloads, session;

before(async () => {
  dir = classFolder();
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-downloads-'));
  session = await openPage({ downloads });
  await watchReport(session.page);
});

after(async () => {
  if (session) await session.browser.close();
  for (const d of [dir, downloads]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

// Dropped as the browser drops files from the desktop, in the middle of
// the window, whatever part of the page is there, or on the middle of the
// element `on` names.
async function drop(page, paths, on) {
  const at = await page.evaluate((selector) => {
    if (!selector) return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
    const box = document.querySelector(selector).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, on);
  const client = await page.target().createCDPSession();
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) await client.send('Input.dispatchDragEvent', { type, ...at, data });
}

// Each new report loads in the frame after the status line has changed;
// the checks read the frame once the report it was last given has loaded.
// The frame is made with the first report, so its loads are caught on
// their way down through the document.
async function watchReport(page) {
  await page.evaluate(() => {
    document.addEventListener('load', (event) => {
      if (event.target.id === 'report-frame') event.target.dataset.shown = event.target.srcdoc;
    }, true);
  });
}

async function reportCovers(page, files) {
  try {
    await waitFor(page, (n) => {
      const frame = document.getElementById('report-frame');
      return document.getElementById('report-status').textContent.startsWith(`The report covers ${n} file`) &&
        frame !== null && frame.dataset.shown === frame.srcdoc && frame.contentDocument !== null &&
        frame.contentDocument.readyState === 'complete';
    }, files);
  } catch (error) {
    const state = await page.evaluate(() => {
      const frame = document.getElementById('report-frame');
      return { status: document.getElementById('report-status').textContent,
        loaded: frame !== null && frame.dataset.shown === frame.srcdoc };
    });
    throw new Error(`the report never covered ${files} files: ${JSON.stringify(state)}`);
  }
}

// The students' rows of the report on the page, cell by cell.
function shownRows(page) {
  return page.evaluate(() => [...document.getElementById('report-frame').contentDocument.querySelectorAll('table.students tbody tr')]
    .map((row) => [...row.cells].map((cell) => cell.textContent)));
}

// The students' rows of the command's printed report, split at the blanks;
// the text columns of a further block (when they do not fit in 80 columns)
// joined to the first's.
function printedRows(stdout) {
  const lines = stdout.toString('utf8').split('\n');
  const rows = [];
  let start = lines.findIndex((line) => /^ NAME +SEC/.test(line));
  for (let block = 0; start >= 0 && /^ NAME +SEC/.test(lines[start]); ++block) {
    let i = start + 1;
    for (let row = 0; i < lines.length && /^[ *+]\S/.test(lines[i]); ++i, ++row) {
      const cells = lines[i].trim().split(/ +/);
      if (block === 0) rows.push(cells);
      else rows[row].push(...cells.slice(2));
    }
    start = i + 1;
  }
  return rows;
}

async function downloaded(page, button, name) {
  const file = path.join(downloads, name);
  fs.rmSync(file, { force: true });
  await page.click(button);
  return downloadedFile(file);
}

test('score files dropped onto the page: the report, the refusal and the CSV are the command\'s', async () => {
  const { page } = session;
  const names = fs.readdirSync(dir).sort();
  assert.deepEqual(names, ['!ABERT.QX1', '!BANNA.QX1', '!BROKEN.QX1', '!CCARL.QX1']);
  await drop(page, names.map((name) => path.join(dir, name)));
  await reportCovers(page, 4);

  const printed = program(['report', '.'], dir);
  assert.equal(printed.status, 1);
  const rows = printedRows(printed.stdout);
  assert.deepEqual(rows.map((row) => row.slice(0, 2)), [['BERT', 'OPA'], ['ANNA', 'OPB'], ['CARL', 'OPC']]);
  assert.deepEqual(await shownRows(page), rows);

  // The broken file gets its own line, as the command prints it.
  const refused = printed.stderr.trim().split('\n').map((line) => line.replace(/^korvela report: /, ''));
  assert.equal(refused.length, 1);
  assert.match(refused[0], /^!BROKEN\.QX1: line 7: /);
  const problems = await page.$$eval('#report-problems li', (items) => items.map((li) => li.textContent));
  assert.deepEqual(problems, refused);

  // The page shown is the command's --html page but for the line of where
  // the command read and when; the teacher's titles are in it.
  const command = program(['report', '--html', '-', '.'], dir).stdout.toString('utf8');
  const source = /<p class="source">Read from <span class="whole">[^<]+<\/span>; made <span class="whole">\d{4}-\d\d-\d\d \d\d:\d\d<\/span>\.<\/p>\n/;
  assert.match(command, source);
  const html = command.replace(source, '');
  assert.equal(await page.$eval('#report-frame', (frame) => frame.srcdoc), html);
  assert.match(html, /KITCHEN WORDS/);

  const csv = await downloaded(page, '#report-csv', 'class-report.csv');
  const expected = program(['report', '--csv', '-', '.'], dir).stdout;
  assert.equal(csv.toString('latin1'), expected.toString('latin1'));
  assert.match(expected.toString('utf8'), /,14 KITCHEN WORDS,15 WEATHER WORDS,16 THE LOST KEY\r\n/);
  assert.deepEqual(await downloaded(page, '#report-html', 'class-report.html'), Buffer.from(html));
  assert.deepEqual(session.errors, []);
});

// Each test on a page of its own in the same browser.
async function freshPage(t) {
  const other = await openPage({ browser: session.browser });
  t.after(() => other.page.close());
  await watchReport(other.page);
  await waitFor(other.page, () => /^No score files yet/.test(document.getElementById('report-status').textContent));
  return other;
}

test('a second drop of the same files counts them once; leaving out the added files', async (t) => {
  const { page } = await freshPage(t);
  // No report shown (its frame is made only when there is one).
  assert.equal(await page.evaluate(() => { const frame = document.getElementById('report-frame'); return !frame || frame.hidden; }), true);

  const two = ['!ABERT.QX1', '!BANNA.QX1'];
  await drop(page, two.map((name) => path.join(dir, name)));
  await reportCovers(page, 2);
  // Dropped again beside a new one: three files, not four, once the page
  // has taken the second drop (a drop's files are taken together).  On the
  // status line: the report's frame now fills the middle of the window.
  await drop(page, ['!BANNA.QX1', '!CCARL.QX1'].map((name) => path.join(dir, name)), '#report-status');
  await reportCovers(page, 3);
  assert.deepEqual(await shownRows(page), printedRows(program(['report', ...two, '!CCARL.QX1'], dir).stdout));
  // Onto the report itself: taken as well, not opened in its frame.
  await drop(page, [path.join(dir, '!BROKEN.QX1')], '#report-frame');
  await reportCovers(page, 4);

});

test('a student who ran again with nothing done counts by her best run, the other listed as also ran', async (t) => {
  const { page } = await freshPage(t);
  // Her second run at the same clock, kept by the name the lesson keeps an
  // earlier run under: by name it comes first.
  const again = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-again-'));
  t.after(() => fs.rmSync(again, { recursive: true, force: true }));
  const keys = ['S', ...typed('ANNA'), 'Enter', ...typed('OPB'), 'Enter', 'Z', 'F10', 'Enter'];
  const [bytes] = Object.values(headless(keys).scores);
  const kept = path.join(again, '!BANNA.1997-03-21.10-15-00.QX1');
  fs.writeFileSync(kept, bytes);
  await drop(page, [path.join(dir, '!BANNA.QX1'), kept]);
  await reportCovers(page, 2);
  const rows = (await shownRows(page)).map((row) => row.slice(0, 7));
  assert.deepEqual(rows.map((row) => [row[0], row[3], row[4], row[6]]).sort(),
    [['ANNA', 'also ran', '-', '0'], ['ANNA', 'best run', '5', '1']]);
  assert.match(await page.evaluate(() => document.getElementById('report-frame').contentDocument.body.textContent),
    /1 student; 1 other run of a student not counted \(each student's best run counts\)/);
});

test('the file picker adds files; the kept files are in the report, also after the lesson has ended', async (t) => {
  const other = await freshPage(t);
  const { page } = other;
  const picker = await page.$('#report-files');
  await picker.uploadFile(path.join(dir, '!CCARL.QX1'));
  await reportCovers(page, 1);

  // A lesson on the page saves a score file, which is kept, then the
  // teacher's menu ends the program: the report takes the kept file too.
  await page.focus('#screen');
  await press(page, ['S', ...typed('DORA'), 'Enter', ...typed('OPD'), 'Enter', 'Z']);
  await waitFor(page, () => /INPUT THE NUMBER/.test(document.getElementById('speech').textContent));
  await press(page, ['F10', 'Enter']);
  await waitFor(page, () => /4\. SAVE SCORES/.test(document.getElementById('speech').textContent));
  await press(page, ['1', 'Enter']);
  await waitFor(page, () => !document.getElementById('ending').hidden);
  await reportCovers(page, 2);
  const rows = await shownRows(page);
  assert.deepEqual(rows.map((row) => row.slice(0, 2)), [['CARL', 'OPC'], ['DORA', 'OPD']]);
  assert.deepEqual(other.errors, []);
});
