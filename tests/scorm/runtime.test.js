// The page's platform adapter against a platform's run-time, SCORM 1.2 and
// 2004, over lessons the headless program ran as in a platform: the calls
// and the values the platform keeps, every call answered with success, and
// the standard's rules that the run-time itself does not enforce.
'use strict';
const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const { plain, EXAMPLE_TEXTS, signIn, done, stop, platformRun, pageWindow, platformWindow, loadAdapter, replay } = require('./platform_run');

// The fewest turns of the thirteen built-in texts from their first order,
// as worked out by hand from the texts (the program computes them).
const FEWEST = [5, 5, 6, 6, 4, 5, 6, 6, 5, 5, 5, 5, 6];

const longName = 'Ж'.repeat(120) + 'W'.repeat(135);  // the longest line the sign-in takes: 255 characters
const lessons = [
  { name: 'nobody: the stop key on the title screen', keys: ['F10'], score: 0, texts: [], completed: true, file: '!.QX1' },
  { name: 'nothing done', keys: [...signIn('ANNA', 'OPB'), ...stop], score: 0, texts: [], completed: true, file: '!BANNA.QX1' },
  { name: 'one text, then the stop key', keys: [...signIn('ANNA', 'OPB'), ...done(1), ...stop], score: 10, texts: [1], completed: true, file: '!BANNA.QX1' },
  { name: 'one text, then the page left', keys: [...signIn('ANNA', 'OPB'), ...done(1)], score: 10, texts: [1], completed: false, file: null },
  {
    name: 'ten texts: the lesson stops by itself',
    keys: [...signIn('BERT', 'OPA'), ...[1, 2, 3, 4, 5, 6, 7, 8, 9].flatMap(done), ...done(10)],
    score: 78, texts: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], completed: true, file: '!ABERT.QX1',
  },
  {
    name: "the teacher's texts", keys: [...signIn('CARL', 'OPC'), ...done(14), ...done(13), ...stop], textsFile: EXAMPLE_TEXTS,
    score: 15, texts: [14, 13], completed: true, file: '!CCARL.QX1',
  },
  {
    name: 'the longest login, the stop key during the sign-in', keys: ['S', ...longName, 'F10', 'Enter'], score: 0, texts: [],
    completed: true, file: '!ЖЖЖЖЖ.QX1'.toUpperCase(),
  },
];

const runs = new Map();
function lessonRun(lesson) {
  if (!runs.has(lesson.name)) runs.set(lesson.name, platformRun(lesson.keys, lesson.textsFile));
  return runs.get(lesson.name);
}

const fields = {
  '1.2': {
    score: (cmi) => cmi.core.score.raw, status: (cmi) => cmi.core.lesson_status,
    response: (i) => i.student_response, stamp: /^\d\d:\d\d:\d\d$/, stampOf: (i) => i.time,
  },
  '2004': {
    score: (cmi) => cmi.score.raw, status: (cmi) => cmi.completion_status,
    response: (i) => i.learner_response, stamp: /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/, stampOf: (i) => i.timestamp,
  },
};

for (const version of ['1.2', '2004']) {
  describe(`SCORM ${version}`, () => {
    const f = fields[version];
    for (const lesson of lessons) {
      test(lesson.name, () => {
        const { told, scores } = lessonRun(lesson);
        const platform = platformWindow(version);
        const page = pageWindow({ parent: platform });
        const adapter = loadAdapter(page);
        assert.equal(adapter.inPlatform, true);
        assert.equal(adapter.version, version);
        const answers = plain(replay(adapter, told, { end: lesson.completed }));
        if (!lesson.completed) page.fire('pagehide');  // the student closed the window
        assert.deepEqual(answers, [true, ...answers.slice(1).map(() => 0)]);

        const { calls, breaches } = platform.log;
        assert.deepEqual(breaches, []);
        const names = calls.map((c) => c.name);
        const [start, end] = version === '1.2' ? ['LMSInitialize', 'LMSFinish'] : ['Initialize', 'Terminate'];
        assert.equal(names[0], start);
        assert.equal(names.filter((n) => n === start).length, 1);
        assert.equal(names.filter((n) => n === end).length, 1);
        assert.equal(names[names.length - 1], end);

        const cmi = plain(platform.runtime.cmi);
        assert.equal(f.score(cmi), String(lesson.score));
        assert.equal(cmi.score ? cmi.score.max : cmi.core.score.max, '100');
        assert.equal(f.status(cmi), lesson.completed ? 'completed' : 'incomplete');
        if (version === '2004') assert.equal(cmi.score.scaled, String(lesson.score / 100));

        // suspend_data: the whole score file as the program saved it, or
        // as it would have at the last text done.
        const last = told[told.length - 1];
        assert.equal(Buffer.from(cmi.suspend_data, 'utf8').equals(last.file), true);
        if (lesson.file) assert.equal(Buffer.compare(scores[lesson.file], last.file), 0);
        assert.match(cmi.suspend_data, /^(.*\r\n){22}$/);
        if (version === '1.2') assert.ok(cmi.suspend_data.length <= 4096);

        const interactions = Object.values(cmi.interactions);
        assert.deepEqual(interactions.map((i) => Number(i.id.slice(5, 7))), lesson.texts);
        told.filter((p) => p.text > 0).forEach((p, n) => {
          const i = interactions[n];
          assert.equal(i.type, 'numeric');
          assert.equal(f.response(i), String(p.turns));
          assert.match(f.stampOf(i), f.stamp);
          if (version === '2004') {
            assert.equal(i.description, `${p.text}. ${p.title.trim()}`);
            assert.equal(i.correct_responses[0].pattern, `${p.fewestTurns}[:]${p.fewestTurns}`);
          } else {
            assert.equal(i.correct_responses[0].pattern, String(p.fewestTurns));
          }
          if (p.text <= FEWEST.length) assert.equal(p.fewestTurns, FEWEST[p.text - 1]);
        });
      });
    }

    test('a reopened attempt offers its score file to the program; a new one, or a window left, as it should', () => {
      const { told } = lessonRun(lessons[3]);  // one text, then the page left
      const first = platformWindow(version);
      const page = pageWindow({ parent: first });
      replay(loadAdapter(page), told, { end: false });
      page.fire('pagehide');
      const left = plain(first.runtime.cmi);
      assert.equal(version === '1.2' ? left.core.exit : left.exit, 'suspend');
      for (const [entry, offered] of [['resume', left.suspend_data], ['ab-initio', null]]) {
        const again = platformWindow(version);
        again.korvelaGiveBack(again.runtime, version, left, entry);
        const adapter = loadAdapter(pageWindow({ parent: again }));
        assert.equal(adapter.attemptFile(), null);  // nothing before the attempt begins
        adapter.begin();
        assert.equal(adapter.attemptFile(), offered, entry);
        // What this visit keeps is the attempt's file from then on.
        adapter.progress({ ...told[0], file: new Uint8Array(told[0].file) });
        assert.equal(adapter.attemptFile(), told[0].file.toString('utf8'));
        assert.deepEqual(again.log.breaches, []);
      }
    });

    test('found above the frames, or from the opener; none: the page is the plain lesson', () => {
      const platform = platformWindow(version);
      const middle = pageWindow({ parent: platform });
      assert.equal(loadAdapter(pageWindow({ parent: middle })).inPlatform, true);
      assert.equal(loadAdapter(pageWindow({ opener: platform })).inPlatform, true);
      const alone = loadAdapter(pageWindow({}));
      assert.equal(alone.inPlatform, false);
      assert.equal(alone.begin(), false);
      assert.deepEqual(platform.log.calls, []);
    });

    test('the page going away finishes once; nothing is called after', () => {
      const { told } = lessonRun(lessons[2]);
      assert.equal(told.length, 2);
      const platform = platformWindow(version);
      const page = pageWindow({ parent: platform });
      const adapter = loadAdapter(page);
      replay(adapter, told.slice(0, 1), { end: false });
      page.fire('beforeunload');
      page.fire('pagehide');
      adapter.ended();
      assert.equal(adapter.progress({ ...told[1], file: new Uint8Array(told[1].file) }), 1);
      assert.deepEqual(platform.log.breaches, []);
      assert.equal(platform.log.calls.filter((c) => /Finish|Terminate/.test(c.name)).length, 1);
    });
  });
}

test('the 2004 API is taken before the 1.2 one', () => {
  const both = platformWindow('2004');
  const older = platformWindow('1.2');
  both.API = older.API;
  assert.equal(loadAdapter(pageWindow({ parent: both })).version, '2004');
});

test('the strict checks catch what the run-time lets pass', () => {
  const platform = platformWindow('1.2');
  const api = platform.API;
  api.LMSInitialize('');
  api.LMSSetValue('cmi.suspend_data', 'x'.repeat(4097));
  api.LMSSetValue('cmi.interactions.1.id', 'early');
  api.LMSFinish('');
  api.LMSSetValue('cmi.core.score.raw', '5');
  assert.deepEqual(platform.log.breaches, [
    'suspend_data of 4097 characters', 'interaction 1 before 0',
    'LMSSetValue(cmi.interactions.1.id, early) gave false, error 201', 'LMSSetValue after the attempt finished',
  ]);
  const newer = platformWindow('2004').API_1484_11;
  newer.Initialize('');
  newer.SetValue('cmi.interactions.0.id', 'a');
  newer.SetValue('cmi.interactions.0.learner_response', '3');
  newer.SetValue('cmi.score.raw', '101');
  const caught = plain(newer.korvelaLog.breaches);
  assert.ok(caught.includes('interaction 0: learner_response before its type'), caught.join('\n'));
  assert.ok(caught.includes('a score of 101'), caught.join('\n'));
});
