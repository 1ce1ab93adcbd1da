// The page launched by a learning platform as a cmi5 assignable unit: its
// address carries endpoint, fetch, actor, registration and activityId.  It
// then takes the place of the SCORM adapter (scorm.js) with the same calls:
// each text done and the lesson's end become xAPI statements sent to the
// platform's record store, and nothing is kept in this browser.
//
// The statements go out in the order they are made, one request at a time;
// a request that fails is tried again, later and later, until it is taken.
// Nothing waits for the network: the program's calls only queue.
var korvelaCmi5 = (function () {
  var query = new URLSearchParams(location.search);
  var launched = ['endpoint', 'fetch', 'actor', 'registration', 'activityId'].some(function (name) {
    return query.has(name);
  });
  if (!launched) return { launched: false };

  var VERBS = 'http://adlnet.gov/expapi/verbs/';
  var CMI5 = 'https://w3id.org/xapi/cmi5/context/', CATEGORIES = CMI5 + 'categories/';
  // The lesson's own result extensions.
  var TURNS = 'urn:korvela:result:turns', FEWEST = 'urn:korvela:result:fewest-turns';
  var SCORE_FILE = 'urn:korvela:state:score-file';

  function httpUrl(text) {
    try {
      var url = new URL(text);
      return /^https?:$/.test(url.protocol) ? url.href : null;
    } catch (e) {
      return null;
    }
  }
  function agent(text) {
    try {
      var a = JSON.parse(text);
      var named = a.mbox || a.mbox_sha1sum || a.openid || (a.account && a.account.homePage && a.account.name);
      return a && typeof a === 'object' && named ? a : null;
    } catch (e) {
      return null;
    }
  }
  var endpoint = httpUrl(query.get('endpoint'));
  if (endpoint && endpoint.slice(-1) !== '/') endpoint += '/';
  var fetchUrl = httpUrl(query.get('fetch')), actor = agent(query.get('actor'));
  var registration = query.get('registration'), activityId = query.get('activityId');
  var problems = [];
  if (!fetchUrl) problems.push('no valid fetch address');
  if (!endpoint) problems.push('no valid endpoint');
  if (!actor) problems.push('no valid actor');
  if (!/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(registration || '')) {
    problems.push('no valid registration');
  }
  if (!/^[a-z][a-z0-9+.-]*:\S+$/i.test(activityId || '')) problems.push('no valid activity id');

  // none, starting (asking for the token and the launch data), running,
  // refused (nothing is ever sent), finished (terminated is queued)
  var state = 'none', token = null, launchData = null, normal = true;
  var started = Date.now(), lastText = started, completed = false, passed = false, score = null, scored = null;
  var queue = [], sending = false, delay = 0, fileToKeep = null, fileSending = false, fileDelay = 0;
  var counts = { made: 0, sent: 0, retried: 0 };
  var status = document.getElementById('save-status');

  function say(text) {
    if (status) status.textContent = text;
  }
  function refuse(why) {
    state = 'refused';
    queue = [];
    fileToKeep = null;
    say('The learning platform launched this lesson, but ' + why + ': no results are sent. ' +
      'Launch the lesson again from the platform, or ask its administrator.');
  }
  function uuid() {
    var b = crypto.getRandomValues(new Uint8Array(16));
    b[6] = (b[6] & 15) | 64;
    b[8] = (b[8] & 63) | 128;
    var hex = Array.prototype.map.call(b, function (x) { return (x + 256).toString(16).slice(1); }).join('');
    return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
  }
  function duration(ms) {
    return 'PT' + (Math.max(0, ms) / 1000).toFixed(2) + 'S';
  }
  function headers(type) {
    var h = { 'X-Experience-API-Version': '1.0.3', Authorization: 'Basic ' + token };
    if (type) h['Content-Type'] = type;
    return h;
  }
  function stateUrl(stateId) {
    return endpoint + 'activities/state?' + new URLSearchParams({
      stateId: stateId, activityId: activityId, agent: JSON.stringify(actor), registration: registration
    });
  }

  // A statement as queued: its id and time are fixed when it is made, its
  // context (the platform's template) when it is sent.
  function make(verb, object, result, categories, extensions) {
    if (state === 'refused' || state === 'finished') return;
    var s = { id: uuid(), timestamp: new Date().toISOString(), actor: actor,
              verb: { id: VERBS + verb, display: { 'en-US': verb } }, object: object };
    if (result) s.result = result;
    s.categories = categories;
    s.extensions = extensions;
    ++counts.made;
    queue.push(s);
    pump();
  }
  function unit() {
    return { objectType: 'Activity', id: activityId };
  }
  function ready(s) {
    var context = JSON.parse(JSON.stringify(launchData.contextTemplate || {}));
    context.registration = registration;
    if (s.categories) {
      var activities = context.contextActivities = context.contextActivities || {};
      activities.category = (activities.category || []).concat(s.categories.map(function (name) {
        return { id: CATEGORIES + name };
      }));
    }
    for (var name in s.extensions) (context.extensions = context.extensions || {})[name] = s.extensions[name];
    var sent = {};
    for (var key in s) if (key !== 'categories' && key !== 'extensions') sent[key] = s[key];
    sent.context = context;
    return sent;
  }
  function waiting() {
    var n = queue.length;
    if (n) say(n + (n === 1 ? ' result is' : ' results are') + ' waiting to be sent to the learning platform; ' +
      'the lesson goes on, and they are sent when it answers.');
    else if (status && /waiting to be sent/.test(status.textContent)) say('All results are with the learning platform.');
  }
  // Statements, oldest first, until the queue is empty.  A batch the store
  // says it has (409: these ids are there) was taken by an earlier try.
  function pump() {
    if (sending || state === 'refused' || !launchData || !queue.length) return;
    sending = true;
    var batch = queue.slice(0, 25);
    fetch(endpoint + 'statements', {
      method: 'POST', headers: headers('application/json'), body: JSON.stringify(batch.map(ready))
    }).then(function (response) {
      if (!response.ok && response.status !== 409) throw new Error('HTTP ' + response.status);
      queue.splice(0, batch.length);
      counts.sent += batch.length;
      delay = 0;
    }).catch(function () {
      counts.retried += batch.length;
      delay = Math.min(delay ? delay * 2 : 250, 10000);
    }).then(function () {
      sending = false;
      waiting();
      if (delay) setTimeout(pump, delay);
      else pump();
    });
  }
  // The score file as the save wrote it, beside the statements in the
  // platform's state store: the latest one, tried until it is taken.
  function pumpFile() {
    if (fileSending || !launchData || !fileToKeep || state === 'refused') return;
    var bytes = fileToKeep;
    fileSending = true;
    fetch(stateUrl(SCORE_FILE), { method: 'PUT', headers: headers('application/octet-stream'), body: bytes })
      .then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        if (fileToKeep === bytes) fileToKeep = null;
        fileDelay = 0;
      }).catch(function () {
        fileDelay = Math.min(fileDelay ? fileDelay * 2 : 250, 10000);
      }).then(function () {
        fileSending = false;
        if (fileDelay) setTimeout(pumpFile, fileDelay);
        else pumpFile();
      });
  }

  // Whether an earlier session of this registration sent `verb` about the
  // unit; a store that does not say is taken for no.
  function earlier(verb) {
    if (!normal) return Promise.resolve(false);
    return fetch(endpoint + 'statements?' + new URLSearchParams({
      agent: JSON.stringify(actor), verb: VERBS + verb, activity: activityId, registration: registration, limit: '1'
    }), { headers: headers() }).then(function (response) {
      return response.ok ? response.json() : {};
    }).then(function (found) {
      return !!(found.statements && found.statements.length);
    }, function () {
      return false;
    });
  }

  // The token, once; then the launch data, asked again until it comes.
  function start() {
    fetch(fetchUrl, { method: 'POST' }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (answer) {
        if (!response.ok || !answer['auth-token']) throw new Error(answer['error-text'] || 'HTTP ' + response.status);
        token = answer['auth-token'];
      });
    }).then(function () {
      var ask = function (wait) {
        fetch(stateUrl('LMS.LaunchData'), { headers: headers() }).then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.json();
        }).then(function (data) {
          if (state === 'refused') return;
          if (!data || typeof data.contextTemplate !== 'object') return refuse('its launch data has no context');
          normal = !data.launchMode || data.launchMode === 'Normal';
          if (!normal) {
            // What was queued before the mode was known stays unsent.
            queue = queue.filter(function (s) { return /initialized|terminated$/.test(s.verb.id); });
            fileToKeep = null;
          }
          var judged = typeof data.masteryScore === 'number';
          return Promise.all([earlier('completed'), judged && earlier('passed')]).then(function (before) {
            // Completed and passed are sent once in a registration, whatever
            // the session.
            if (before[0]) {
              completed = true;
              queue = queue.filter(function (s) { return s.verb.id !== VERBS + 'completed'; });
            }
            passed = passed || before[1];
            launchData = data;
            if (state === 'starting') state = 'running';
            pump();
            pumpFile();
          });
        }).catch(function () {
          setTimeout(function () { ask(Math.min(wait * 2, 10000)); }, wait);
        });
      };
      ask(250);
    }).catch(function (e) {
      refuse('it gave no access to its record store (' + e.message + ')');
    });
  }

  // Once the program runs.  True: the page is in a platform, even one that
  // gave no access, so that nothing is kept in the browser instead.
  function begin() {
    if (state !== 'none') return true;
    started = lastText = Date.now();
    if (problems.length) {
      refuse('its address has ' + problems.join(', '));
      return true;
    }
    state = 'starting';
    make('initialized', unit(), null, ['cmi5']);
    start();
    return true;
  }
  function accepting() {
    return state === 'starting' || state === 'running';
  }
  function keep(bytes) {
    if (!accepting()) return 1;
    if (normal) {
      fileToKeep = bytes;
      pumpFile();
    }
    return 0;
  }
  // A text done: a statement about it, under the unit's id.  The lesson's
  // end: its 0-100 score on "scored" about the unit (the course has no
  // mastery score, so no passed or failed), then completed.  Where the
  // platform sets a mastery score the score goes on passed or failed
  // instead.  In a browse or review launch nothing of the learner's
  // performance is recorded.
  function progress(p) {
    if (!accepting()) return 1;
    if (!normal) return 0;
    var now = Date.now();
    score = p.score;
    if (p.text > 0) {
      var result = { score: { scaled: Math.round(p.fewestTurns / p.turns * 10000) / 10000 }, response: String(p.turns),
                     completion: true, duration: duration(now - lastText), extensions: {} };
      result.extensions[TURNS] = p.turns;
      result.extensions[FEWEST] = p.fewestTurns;
      lastText = now;
      make('answered', {
        objectType: 'Activity', id: activityId + '/text/' + (p.text < 10 ? '0' : '') + p.text,
        definition: { name: { en: p.title.trim() || 'Text ' + p.text }, type: 'http://adlnet.gov/expapi/activities/cmi.interaction',
                      interactionType: 'numeric' }
      }, result);
    }
    var mastery = launchData && typeof launchData.masteryScore === 'number' ? launchData.masteryScore : null;
    if (p.completed && p.text === 0 && mastery !== null && scored !== score) judge(mastery, now);
    else if (p.completed && mastery === null) sendScore();
    if (p.completed && p.text === 0 && !completed) {
      completed = true;
      make('completed', unit(), { completion: true, duration: duration(now - started) }, ['cmi5', 'moveon']);
    }
    return 0;
  }
  // Passed once in a registration: after that the score goes on "scored".
  function judge(mastery, now) {
    var pass = score / 100 >= mastery, extensions = {};
    if (pass && passed) return sendScore();
    scored = score;
    passed = passed || pass;
    extensions[CMI5 + 'extensions/masteryscore'] = mastery;
    make(pass ? 'passed' : 'failed', unit(), { score: { scaled: score / 100, raw: score, min: 0, max: 100 }, success: pass,
                                              duration: duration(now - started) }, ['cmi5', 'moveon'], extensions);
  }
  function sendScore() {
    if (score === null || score === scored) return;
    scored = score;
    make('scored', unit(), { score: { scaled: score / 100, raw: score, min: 0, max: 100 } });
  }
  // The session's end: the score so far, if it was not sent, and terminated,
  // last.  When the page goes away what is still queued goes in one request
  // the browser finishes on its own.
  function finish() {
    if (!accepting()) return;
    if (normal) sendScore();
    make('terminated', unit(), { duration: duration(Date.now() - started) }, ['cmi5']);
    state = 'finished';
  }
  function leaving() {
    finish();
    if (!launchData || state === 'refused') return;
    try {
      if (queue.length) {
        fetch(endpoint + 'statements', {
          method: 'POST', headers: headers('application/json'), body: JSON.stringify(queue.map(ready)), keepalive: true
        }).catch(function () {});
      }
      if (fileToKeep) {
        fetch(stateUrl(SCORE_FILE), { method: 'PUT', headers: headers('application/octet-stream'), body: fileToKeep,
                                      keepalive: true }).catch(function () {});
      }
    } catch (e) {
      // more than the browser sends after a page is gone: the queue's own
      // request may still finish
    }
  }
  function ended() {
    finish();
    var back = launchData && httpUrl(launchData.returnURL);
    korvelaPlatform.ended();
    if (back) {
      var link = document.createElement('a');
      link.href = back;
      link.textContent = 'Back to the learning platform';
      document.getElementById('report').appendChild(link);
    }
  }

  // Nothing of this browser's (platform_page.js).
  korvelaPlatform.enter();
  window.addEventListener('pagehide', leaving);

  return {
    launched: true, inPlatform: true, begin: begin, keep: keep, progress: progress, finish: finish, ended: ended,
    attemptRefused: function () { return state === 'refused'; },
    // For the load bench: statements made, taken by the store, tried again.
    counts: function () { return { made: counts.made, sent: counts.sent, retried: counts.retried, queued: queue.length }; }
  };
})();
// Launched as a cmi5 unit: the platform calls (platform_storage.cpp) and
// the page (page.js) go here instead of to the SCORM adapter.
if (korvelaCmi5.launched) korvelaScorm = korvelaCmi5;
