// Two tabs of one student's copy of the page: neither loses the other's
// lesson, and Download all gives the teacher one zip of it all.
'use strict';
const assert = require('node:assert/strict');
const http = require('node:http');
const { test } = require('node:test');
const { press, waitFor, waitForSpoken, solution } = require('./browser_page');
const room = require('./classroom_page');

room.setUp();

test('a second tab of the same student keeps the first one\'s work as an earlier attempt; Download all gives one zip of it all', async (t) => {
  const first = await room.openCopy(t);
  const second = await room.openCopy(t, { folder: first.folder });
  // The first tab: text 1 done, F10.
  await first.page.bringToFront();
  await press(first.page, [...room.signIn('ANNA', 'OPB'), '1', 'Enter', ...solution(1), 'Enter']);
  await waitForSpoken(first.page, [/YES! YOUR ORDER IS CORRECT/, /INPUT THE NUMBER/]);
  await press(first.page, ['F10', 'Enter']);
  await room.atTeachersMenu(first.page);
  const done = (await room.keptFiles(first.page))[0];
  assert.match(done.bytes.toString('latin1'), /OVERALL SCORES FOR ANNA: +[1-9]/);
  // The other tab's list follows.
  await waitFor(second.page, () => document.querySelectorAll('#scores-table tbody tr').length === 1);

  // The second tab: the same student stops at once.
  await new Promise((r) => setTimeout(r, 1100));  // another second in line 1
  await second.page.bringToFront();
  await room.stopsAtOnce(second.page, 'ANNA', 'OPB');
  let kept = await room.keptFiles(second.page);
  assert.equal(kept.length, 1);
  assert.equal(kept[0].name, '!BANNA.QX1');
  assert.match(kept[0].bytes.toString('latin1'), /OVERALL SCORES FOR ANNA:  0/);
  assert.equal(kept[0].earlier.length, 1);
  assert.ok(kept[0].earlier[0].bytes.equals(done.bytes), 'the earlier attempt byte for byte');
  assert.match(kept[0].earlier[0].name, /^!BANNA\.\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d\.QX1$/);  // as in a folder's earlier/
  assert.match(await second.page.$eval('#save-status', (p) => p.textContent), /earlier lesson of the same student/);
  await waitFor(first.page, () => /earlier attempt: /.test(document.getElementById('scores-table').textContent));

  // "4" of the same run replaces its own file.
  await press(second.page, ['4', 'Enter']);
  await waitFor(second.page, () => /kept again/.test(document.getElementById('save-status').textContent));
  kept = await room.keptFiles(second.page);
  assert.equal(kept[0].earlier.length, 1);

  // Download all: one file, a zip of the kept files as they are kept.
  const before = room.landed();
  await second.page.click('#download-all');
  await room.landedCount(before.length + 1);
  await new Promise((r) => setTimeout(r, 300));
  const added = room.landed().slice(before.length);
  assert.deepEqual(added, ['korvela-score-files.zip']);
  const zip = room.unzipped(room.lastLanded());
  const expected = { [kept[0].name]: kept[0].bytes, [`earlier/${kept[0].earlier[0].name}`]: kept[0].earlier[0].bytes };
  assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected).sort());
  for (const [name, bytes] of Object.entries(expected)) assert.ok(zip[name].equals(bytes), name);
});

// Two tabs of one student's copy saving at the same moment: both lessons
// kept, listed in both tabs and in Download all.  Each trial holds both
// saves at a gate (a request to a server here that answers once both tabs
// asked), so they write within a moment and neither tab's storage has seen
// the other's.
test('two tabs of one student pressing F10 at once keep both lessons', async (t) => {
  const trials = Number(process.env.KORVELA_TAB_TRIALS || 3);
  const waiting = new Map();  // trial: the responses held
  const gate = http.createServer((request, response) => {
    const trial = new URL(request.url, 'http://127.0.0.1').searchParams.get('trial');
    if (!waiting.has(trial)) waiting.set(trial, []);
    const held = waiting.get(trial);
    held.push(response);
    const go = () => {
      for (const r of held.splice(0)) {
        r.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
        r.end('go');
      }
    };
    // Never a tab held for good: one whose twin never saves goes on alone.
    if (held.length < 2) setTimeout(go, 20000).unref();
    else go();
  });
  await new Promise((resolve) => gate.listen(0, '127.0.0.1', resolve));
  t.after(() => gate.close());
  const gateUrl = `http://127.0.0.1:${gate.address().port}/gate`;
  const trial = async (n) => {
    const one = await room.openCopy(t);
    const two = await room.openCopy(t, { folder: one.folder });
    await press(one.page, [...room.signIn('ANNA', 'OPB'), '1', 'Enter', ...solution(1), 'Enter']);
    await waitForSpoken(one.page, [/YES! YOUR ORDER IS CORRECT/, /INPUT THE NUMBER/]);
    await press(two.page, room.signIn('ANNA', 'OPB'));
    await room.atMenu(two.page);
    for (const { page } of [one, two]) {
      await page.evaluate((url) => {
        const keep = korvela.keepScoreFile;
        korvela.keepScoreFile = function () {
          const request = new XMLHttpRequest();
          // Held until the other tab's save is at the gate too (a URL of its
          // own: the browser would hold a second request for the same one).
          request.open('GET', url + '&tab=' + Math.random(), false);
          request.send();
          return keep.apply(this, arguments);
        };
      }, `${gateUrl}?trial=${n}`);
    }
    await Promise.all([one, two].map(async ({ page }) => {
      await press(page, ['F10', 'Enter']);
      await room.atTeachersMenu(page);
    }));
    const kept = await room.keptFiles(two.page);
    // Each tab's list shows both, the other's by the storage event.
    const rows = [];
    for (const { page } of [one, two]) {
      const listed = () => document.querySelectorAll('#scores-table tbody tr').length;
      await page.waitForFunction(() => document.querySelectorAll('#scores-table tbody tr').length >= 2, { timeout: 10000, polling: 100 })
        .catch(() => {});
      rows.push(await page.evaluate(listed));
    }
    return { kept, rows, page: one.page };
  };
  const results = await Promise.all(Array.from({ length: trials }, (_, n) => trial(n)));
  // Kept: the one with text 1 done and the one with nothing, whichever is the earlier attempt.
  const scores = (files) => files.flatMap((f) => [f, ...f.earlier])
    .map((f) => Number(/OVERALL SCORES FOR ANNA: +(\d+)/.exec(f.bytes.toString('latin1'))[1])).sort((a, b) => a - b);
  const whole = results.filter((r) => r.kept.length === 1 && r.kept[0].earlier.length === 1 &&
    scores(r.kept)[0] === 0 && scores(r.kept)[1] > 0 && r.rows.join() === '2,2');
  assert.equal(whole.length, trials, JSON.stringify(results.map((r) => ({
    kept: r.kept.map((f) => [f.name, ...f.earlier.map((e) => e.name)]), rows: r.rows,
  }))));
  // Download all of one trial: both lessons.
  const zip = await room.downloadAll(results[0].page);
  assert.deepEqual(Object.keys(zip).map((n) => n.replace(/\.\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d(-\d+)?\.QX1$/, '.QX1')).sort(),
                   ['!BANNA.QX1', 'earlier/!BANNA.QX1']);
  assert.deepEqual(scores([{ bytes: Object.values(zip)[0], earlier: [{ bytes: Object.values(zip)[1] }] }]), scores(results[0].kept));
});
