// The page inside a learning platform that plays SCORM (1.2 or 2004): a
// run-time found in a frame above this page or above the window that opened
// it (runtime_search.js).  Without one the page is the plain lesson and this
// does nothing.  With one, the page is the platform's (platform_page.js) and
// the program's platform storage (platform_storage.cpp) sends everything
// here, and only here: each text done as an interaction (its number and
// title, the turns taken, the fewest turns, the time), the 0-100 score, the
// status ("incomplete" from the start, "completed" once the lesson is
// stopped or ten texts are done), the whole score file as suspend_data, then
// a commit: after every text done, so a window closed halfway keeps what was
// done.  The attempt ends once, at the lesson's end or when the page goes:
// left before the lesson's end, as "suspend", so the platform keeps the
// attempt to go on with.  A reopened attempt (entry "resume") goes on where
// it stopped: its suspend_data is offered to the program at every start,
// which takes it up when it is the signed-in learner's score file of this
// lesson (report/resumed_attempt.cpp: the program reads it, not the page).
var korvelaScorm = (function () {
  // 2004's run-time first, then 1.2's (runtime_search.js).
  function find() {
    var names = [['API_1484_11', '2004'], ['API', '1.2']];
    for (var i = 0; i < names.length; ++i) {
      var api = korvelaFindRuntime(names[i][0]);
      if (api) return { api: api, version: names[i][1] };
    }
    return null;
  }

  var found = find();
  var api = found && found.api, v12 = found && found.version === '1.2';
  var state = 'none';  // none, running (after Initialize), refused, finished
  var started = Date.now(), interactions = 0;
  // The attempt's score file so far: the resumed suspend_data, then each
  // one kept since; and whether the lesson reached its end.
  var attemptText = null, completed = false;

  function call(name12, name2004, args) {
    if (state !== 'running') return '';
    return String(api[v12 ? name12 : name2004].apply(api, args));
  }
  function set(element, value) {
    return call('LMSSetValue', 'SetValue', [element, String(value)]) === 'true';
  }
  function get(element) {
    return call('LMSGetValue', 'GetValue', [element]);
  }
  function commit() {
    return call('LMSCommit', 'Commit', ['']) === 'true';
  }

  function two(n) { return (n < 10 ? '0' : '') + n; }
  function clock(d) { return two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds()); }
  function timestamp(d) {
    return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + 'T' + clock(d);
  }
  function sessionTime() {
    var s = Math.floor((Date.now() - started) / 1000);
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
    s %= 60;
    if (v12) return (h < 1000 ? ('000' + h).slice(-4) : String(h)) + ':' + two(m) + ':' + two(s);
    return 'PT' + h + 'H' + m + 'M' + s + 'S';
  }
  // An identifier holds no blanks and, in 1.2, printable ASCII only.
  function identifier(text, title) {
    var slug = title.trim().replace(/[^A-Za-z0-9]+/g, '_').replace(/^_|_$/g, '');
    return 'text_' + two(text) + (slug ? '_' + slug : '');
  }

  function setAll(pairs) {
    var ok = true;
    for (var i = 0; i < pairs.length; ++i) ok = set(pairs[i][0], pairs[i][1]) && ok;
    return ok;
  }
  function fileText(bytes) {
    return new TextDecoder().decode(bytes);
  }
  function keepFile(bytes) {
    var text = fileText(bytes);
    // A 1.2 platform need keep no more; a file cut short is no score file.
    if (v12 && text.length > 4096) return false;
    if (!set('cmi.suspend_data', text)) return false;
    attemptText = text;
    return true;
  }
  function addInteraction(p) {
    var n = 'cmi.interactions.' + interactions + '.', when = new Date();
    var pairs = v12 ? [
      [n + 'id', identifier(p.text, p.title)],
      [n + 'type', 'numeric'],
      [n + 'time', clock(when)],
      [n + 'weighting', 10],
      [n + 'student_response', p.turns],
      [n + 'correct_responses.0.pattern', p.fewestTurns],
      [n + 'result', p.turns <= p.fewestTurns ? 'correct' : 'neutral']
    ] : [
      [n + 'id', identifier(p.text, p.title)],
      [n + 'type', 'numeric'],
      [n + 'timestamp', timestamp(when)],
      [n + 'description', (p.text + '. ' + p.title.trim()).slice(0, 250)],
      [n + 'weighting', 10],
      [n + 'learner_response', p.turns],
      [n + 'correct_responses.0.pattern', p.fewestTurns + '[:]' + p.fewestTurns],
      [n + 'result', p.turns <= p.fewestTurns ? 'correct' : 'neutral']
    ];
    ++interactions;
    return setAll(pairs);
  }
  function scoreAndStatus(score, completed) {
    var status = completed ? 'completed' : 'incomplete';
    return setAll(v12 ? [
      ['cmi.core.score.min', 0], ['cmi.core.score.max', 100], ['cmi.core.score.raw', score],
      ['cmi.core.lesson_status', status], ['cmi.core.session_time', sessionTime()]
    ] : [
      ['cmi.score.min', 0], ['cmi.score.max', 100], ['cmi.score.raw', score], ['cmi.score.scaled', score / 100],
      ['cmi.completion_status', status], ['cmi.session_time', sessionTime()]
    ]);
  }

  // Once the program runs: the attempt begins.  True when the page is in a
  // platform (even one that refused the attempt: then every save fails and
  // says so, rather than going anywhere else).
  function begin() {
    if (!api) return false;
    if (state !== 'none') return true;
    state = 'running';
    started = Date.now();
    if (call('LMSInitialize', 'Initialize', ['']) !== 'true') {
      state = 'refused';
      return true;
    }
    var count = parseInt(get('cmi.interactions._count'), 10);
    interactions = count > 0 ? count : 0;
    if (get(v12 ? 'cmi.core.entry' : 'cmi.entry') === 'resume') attemptText = get('cmi.suspend_data') || null;
    var status = v12 ? 'cmi.core.lesson_status' : 'cmi.completion_status';
    if (get(status) !== 'completed') set(status, 'incomplete');
    commit();
    return true;
  }
  // The score file saved: 0 when the platform took it.
  function keep(bytes) {
    return keepFile(bytes) && commit() ? 0 : 1;
  }
  // A text done (p.text > 0), or the lesson saved (p.text 0).
  function progress(p) {
    var ok = true;
    if (p.completed) completed = true;
    if (p.text > 0) ok = addInteraction(p) && ok;
    ok = scoreAndStatus(p.score, p.completed) && ok;
    if (p.text > 0) ok = keepFile(p.file) && ok;
    return commit() && ok ? 0 : 1;
  }
  // The lesson's end, or the page going away: once, and nothing after it.
  function finish() {
    if (state !== 'running') {
      if (state === 'refused') state = 'finished';
      return;
    }
    set(v12 ? 'cmi.core.session_time' : 'cmi.session_time', sessionTime());
    set(v12 ? 'cmi.core.exit' : 'cmi.exit', completed ? (v12 ? '' : 'normal') : 'suspend');
    call('LMSFinish', 'Terminate', ['']);
    state = 'finished';
  }
  // The program ended (the teacher's "1", or a fault): the platform's
  // closing screen (platform_page.js).
  function ended() {
    finish();
    korvelaPlatform.ended();
  }
  if (api) {
    korvelaPlatform.enter();
    window.addEventListener('pagehide', finish);
    window.addEventListener('beforeunload', function () { if (state === 'running') finish(); });
  }

  return {
    inPlatform: !!api, version: found ? found.version : null, begin: begin, keep: keep, progress: progress,
    finish: finish, ended: ended,
    attemptFile: function () { return attemptText; },
    attemptRefused: function () { return state === 'refused'; }
  };
})();
