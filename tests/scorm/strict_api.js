// A platform's run-time wrapped so that the standard's rules hold where the
// run-time itself is lenient: every call logged with its answer and error
// code, and every breach of a rule noted.  Plain script: loaded by node's
// vm for the run-time tests and by the test platform's page in chromium.
this.korvelaStrictApi = function (api, version) {
  var v12 = version === '1.2';
  var calls = [], breaches = [], state = 'new', interactionFields = [];
  function breach(text) { breaches.push(text); }
  function check(name, element, value) {
    if (state === 'finished') breach(name + ' after the attempt finished');
    var starting = name === 'LMSInitialize' || name === 'Initialize';
    if (starting) {
      if (state !== 'new') breach('a second ' + name);
      state = 'running';
      return;
    }
    if (state === 'new' && name !== 'LMSGetLastError' && name !== 'GetLastError') breach(name + ' before the attempt began');
    if (name !== 'LMSSetValue' && name !== 'SetValue') return;
    if (/score\.raw$/.test(element) && !(Number(value) >= 0 && Number(value) <= 100 && /^\d+$/.test(value))) {
      breach('a score of ' + value);
    }
    if (v12 && element === 'cmi.suspend_data' && value.length > 4096) breach('suspend_data of ' + value.length + ' characters');
    var m = /^cmi\.interactions\.(\d+)\.(.*)$/.exec(element);
    if (!m) return;
    var n = Number(m[1]), field = m[2];
    if (n > interactionFields.length) breach('interaction ' + n + ' before ' + interactionFields.length);
    if (n === interactionFields.length) {
      interactionFields.push([]);
      if (field !== 'id') breach('interaction ' + n + ' begun with ' + field + ', not its id');
    }
    var before = interactionFields[n] || [];
    if (!v12 && /^(learner_response|correct_responses\.)/.test(field) && before.indexOf('type') < 0) {
      breach('interaction ' + n + ': ' + field + ' before its type');
    }
    before.push(field);
  }
  var wrapped = {};
  var names = v12
    ? ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit', 'LMSGetLastError', 'LMSGetErrorString', 'LMSGetDiagnostic']
    : ['Initialize', 'Terminate', 'GetValue', 'SetValue', 'Commit', 'GetLastError', 'GetErrorString', 'GetDiagnostic'];
  names.forEach(function (name) {
    wrapped[name] = function () {
      var args = Array.prototype.slice.call(arguments).map(String);
      check(name, args[0], args[1]);
      var result = String(api[name].apply(api, args));
      var error = /LastError|ErrorString|Diagnostic/.test(name) ? '0' : String(api[v12 ? 'LMSGetLastError' : 'GetLastError']());
      calls.push({ name: name, args: args, result: result, error: error });
      var answersTrue = /Initialize|Finish|Terminate|SetValue|Commit/.test(name);
      if ((answersTrue && result !== 'true') || error !== '0') breach(name + '(' + args.join(', ') + ') gave ' + result + ', error ' + error);
      if (name === 'LMSFinish' || name === 'Terminate') state = 'finished';
      // A reopened attempt's interactions are there from the start.
      if (name === 'LMSInitialize' || name === 'Initialize') {
        var given = Number(api[v12 ? 'LMSGetValue' : 'GetValue']('cmi.interactions._count')) || 0;
        while (interactionFields.length < given) interactionFields.push(['id', 'type']);
      }
      return result;
    };
  });
  wrapped.korvelaLog = { calls: calls, breaches: breaches };
  return wrapped;
};

// What a platform gives back when it reopens an attempt that was left with
// exit "suspend": the attempt's data as the first visit left it (`cmi`, the
// run-time's cmi as plain JSON), with entry "resume"; or, for `entry`
// "ab-initio", a new attempt that still hands out stale suspend_data.
// Loaded before the content starts, as a platform does.
this.korvelaGiveBack = function (runtime, version, cmi, entry) {
  var v12 = version === '1.2', flat = {};
  function walk(value, name) {
    if (value !== null && typeof value === 'object') {
      Object.keys(value).forEach(function (key) { walk(value[key], name + '.' + key); });
    } else if (value !== '' && !/\._(count|children)$/.test(name)) {
      flat[name] = value;
    }
  }
  walk(cmi.suspend_data, 'cmi.suspend_data');
  if ((entry || 'resume') === 'resume') {
    walk(cmi.interactions, 'cmi.interactions');
    walk(v12 ? cmi.core.score : cmi.score, v12 ? 'cmi.core.score' : 'cmi.score');
    if (v12) flat['cmi.core.lesson_status'] = cmi.core.lesson_status;
    else flat['cmi.completion_status'] = cmi.completion_status;
  }
  flat[v12 ? 'cmi.core.entry' : 'cmi.entry'] = entry || 'resume';
  runtime.loadFromFlattenedJSON(flat);
};
