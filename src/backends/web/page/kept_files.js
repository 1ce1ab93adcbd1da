// The score files kept in this browser, and the list of them below the
// screen (#scores).  Each save (browser_storage.cpp) keeps the score file in
// localStorage, replacing this student's file of the same name, and offers
// it as a download: at once when the lesson's run is over (its score
// summary, the teacher's "4"), and a save while it runs on (after each text)
// with the run's last save; a save of the same results again (the teacher's
// "4") keeps it again but downloads no second copy.  Should storage be full
// or closed to the page (a private window, storage turned off), the file is
// still downloaded and #save-status says it was not kept and why.
//
// Earlier work is never replaced: each run (a student's lesson from the
// title screen: the teacher's "3", a reload and a second tab each begin
// one) keeps its file under a key of its own, which no other run and no
// other tab writes, so two tabs saving at the same moment both keep theirs,
// whatever each could see of the other's.  Of the files of one name the
// newest is the student's file; the others are listed under it as earlier
// attempts, each under the name the program gave it as it was kept (the
// name a folder gives an earlier run: the date and time of its line 1),
// numbered as a folder numbers it where two would be alike.  "Download all"
// gives one zip of all (earlier attempts in its folder earlier/, every name
// in it a plain file name whatever storage holds); other tabs of this page
// list each file as it is kept.  In a platform the page keeps nothing
// (platform_page.js).
//
// Each copy of the page keeps its own: the keys hold the page's own address
// (its folder and file name, and a class named in it as ?class=NAME), since
// a browser gives all pages opened from disk one storage, and all pages of
// one site another.  PATH and NAME are URI-encoded, so no ":" in them and
// the first ":" after them closes the prefix: no class reads another's.
//   korvela:PATH[?class=NAME]:score:RUN:NAME  a run's file, as
//                                             {"saved": ISO time, "bytes": base64}
//   korvela:PATH[?class=NAME]:textsfile       the teacher's texts file (own_texts.js)
// Kept by earlier versions, read as they are and moved here from keys
// whose PATH and NAME were not encoded:
//   korvela:PATH[?class=NAME]:score:NAME      a student's file
//   korvela:PATH[?class=NAME]:earlier:NAME    an earlier attempt, with "of": the student's file
var korvelaKeptFiles = (function () {
  var params = new URLSearchParams(location.search), className = params.get('class');
  function storeOf(encode) {
    return 'korvela:' + encode(location.pathname) + (className ? '?class=' + encode(className) : '') + ':';
  }
  var STORE = storeOf(encodeURIComponent);
  var SCORES = STORE + 'score:', EARLIER = STORE + 'earlier:';
  // What was kept before copies were kept apart goes to the first copy
  // opened since, and what was kept under this copy's unclosed prefix to
  // this copy: only its own keys (score file names hold no ":", so a key of
  // a class whose name begins with this one's stays where it is); never
  // over a file of its own.  In a platform the page keeps nothing.
  if (!korvelaPlatform.inside) try {
    var OLD = storeOf(function (text) { return text; }), moves = [];
    for (var k = 0; k < localStorage.length; ++k) {
      var oldKey = localStorage.key(k), rest = oldKey.slice(OLD.length);
      if (oldKey.indexOf('korvela.scorefile.') === 0) moves.push([oldKey, SCORES + oldKey.slice('korvela.scorefile.'.length)]);
      else if (oldKey === 'korvela.textsfile') moves.push([oldKey, STORE + 'textsfile']);
      else if (oldKey.indexOf(OLD) === 0 && (rest === 'textsfile' || /^(score|earlier):[^:]+$/.test(rest))) moves.push([oldKey, STORE + rest]);
    }
    moves.forEach(function (move) {
      var value = localStorage.getItem(move[0]);
      if (localStorage.getItem(move[1]) === null) localStorage.setItem(move[1], value);
      if (localStorage.getItem(move[1]) === value) localStorage.removeItem(move[0]);
    });
  } catch (e) {
    // storage the page may not use: nothing to move
  }
  // This run's own key part: no other tab or run draws the same.
  function runId() {
    var random = new Uint32Array(2);
    crypto.getRandomValues(random);
    return Date.now().toString(36) + '-' + random[0].toString(36) + random[1].toString(36);
  }
  var run = runId();
  function download(name, bytes) {
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }
  function toBase64(bytes) {
    return btoa(latin1(bytes));
  }
  function fromBase64(text) {
    var raw = atob(text), bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  function latin1(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return text;
  }
  // A score file's line 1, without its line end.
  function lineOne(bytes) {
    var end = 0;
    while (end < bytes.length && bytes[end] !== 13 && bytes[end] !== 10 && bytes[end] !== 0) ++end;
    return bytes.subarray(0, end);
  }
  // Every kept file of this copy: { name, key, saved, bytes, of (an earlier
  // attempt kept so by an earlier version), mine (this run's) }; a key that
  // holds no kept file is left alone.
  function keptEntries() {
    var entries = [];
    if (korvelaPlatform.inside) return entries;  // the platform's site is shared by all its users
    try {
      for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i), current = key.indexOf(SCORES) === 0;
        if (!current && key.indexOf(EARLIER) !== 0) continue;
        var rest = key.slice((current ? SCORES : EARLIER).length), colon = current ? rest.indexOf(':') : -1;
        try {
          var kept = JSON.parse(localStorage.getItem(key));
          entries.push({ name: rest.slice(colon + 1), key: key, saved: new Date(kept.saved), bytes: fromBase64(kept.bytes),
                         of: current ? undefined : kept.of, mine: colon >= 0 && rest.slice(0, colon) === run,
                         earlierName: typeof kept.earlier === 'string' && kept.earlier ? kept.earlier : null });
        } catch (e) {
          // an entry that is not a kept file is left alone
        }
      }
    } catch (e) {
      // storage the page may not read lists nothing
    }
    return entries;
  }
  // The kept files, newest first, each with the earlier attempts of its
  // student (the older files of its name), newest first.
  function keptFiles() {
    var newestFirst = function (a, b) { return b.saved - a.saved || (a.key < b.key ? 1 : -1); };
    var entries = keptEntries().sort(newestFirst), files = [], byName = Object.create(null), taken = Object.create(null);
    entries.forEach(function (entry) {
      if (entry.of === undefined && !(entry.name in byName)) {
        entry.earlier = [];
        files.push(byName[entry.name] = entry);
      }
      if (entry.of !== undefined) taken[entry.name] = true;  // an earlier version's name stays
    });
    entries.forEach(function (entry) {
      if (byName[entry.name] === entry) return;
      var of = entry.of !== undefined ? entry.of : entry.name;
      if (entry.of === undefined) entry.name = freeName(entry.earlierName || entry.name, taken);
      entry.of = of;
      entry.earlier = [];
      if (of in byName) byName[of].earlier.push(entry);
      else files.push(entry);  // its student's file deleted since: listed on its own
    });
    return files.sort(newestFirst);
  }
  // Line 1 of the student's kept file of this name (the newest), for
  // telling a classmate's file from this student's: null when none is kept
  // (or storage cannot be read).
  function keptFirstLine(name) {
    var file = keptFiles().filter(function (f) { return f.name === name && !f.of; })[0];
    return file ? lineOne(file.bytes) : null;
  }
  // The name, or where another listed file has it already the first of
  // NAME-2.QX1, NAME-3.QX1, ... that none has (as a folder numbers names).
  function freeName(name, taken) {
    var dot = name.lastIndexOf('.'), base = dot > 0 ? name.slice(0, dot) : name, ending = dot > 0 ? name.slice(dot) : '';
    var free = name;
    for (var n = 2; taken[free]; ++n) free = base + '-' + n + ending;
    taken[free] = true;
    return free;
  }
  // A new student's run (the start, or the teacher's "3"): what it saves is
  // that student's next attempt, under keys of its own.
  function newRun() {
    run = runId();
  }
  var offered = {};       // name: the results (all after line 1) last downloaded on this visit
  var notKept = {};       // names whose keeping failed, so a retry that keeps one says so
  var saveStatus = document.getElementById('save-status');
  // Whose file stands under the name the program decides (by the same rule
  // as for a folder); `earlier` is the name this file takes once a later
  // run's file of its name stands, which the program gives it.
  function keepScoreFile(name, bytes, earlier) {
    var result = 0, line = latin1(lineOne(bytes)), kept = null;
    // The student's file until now, when another run's: an earlier attempt
    // from here on.  Saves of this run ("4") replace its own.
    var before = keptFiles().filter(function (f) { return f.name === name && !f.of; })[0];
    try {
      localStorage.setItem(SCORES + run + ':' + name,
                           JSON.stringify({ saved: new Date().toISOString(), bytes: toBase64(bytes), earlier: earlier }));
      korvelaLeaving.saved();
      if (before && !before.mine) {
        var now = keptFiles().filter(function (f) { return f.name === name && !f.of; })[0];
        (now ? now.earlier : []).forEach(function (attempt) { if (attempt.key === before.key) kept = attempt.name; });
      }
    } catch (e) {
      result = e && e.name === 'QuotaExceededError' ? 1 : 2;
    }
    // One download for each new result: "4" of the same results adds no
    // copy to the Downloads folder (the Download button gives one).  A save
    // while the lesson runs (after each text) is kept and downloaded with the
    // lesson's last save, at its end: a download every text would have the
    // browser talk over the lesson to a student with a screen reader.
    var results = latin1(bytes.subarray(line.length)), again = offered[name] === results;
    var later = result === 0 && korvelaLeaving.armed();
    if (!again && !later) download(name, bytes);
    if (!later) offered[name] = results;
    var said;
    if (result !== 0) {
      notKept[name] = true;
      said = name + (again ? ' was downloaded before' : ' was downloaded') + ', but it is not kept in this browser: ' +
        (result === 1 ? 'the browser\'s storage for this page is full. Make room (Download all, then delete files already collected) and save again with 4 in the teacher\'s menu.'
                      : 'the browser does not let this page keep files (a private window, or storage turned off for this page).');
    } else if (notKept[name]) {
      delete notKept[name];
      said = name + ' is now kept in this browser too.';
    } else {
      said = name + (again ? ' is kept again, with the same results; it was not downloaded again (its Download button below gives a copy).'
                   : later ? ' is kept in this browser; it is downloaded when the lesson ends.'
                           : ' was downloaded and is kept in this browser.');
    }
    if (kept) said += ' The file of an earlier lesson of the same student is kept below it, as ' + kept + '.';
    saveStatus.textContent = said;
    showKeptFiles();
    return result;
  }
  function button(text, label, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  }
  function showKeptFiles() {
    var files = keptFiles();
    var table = document.getElementById('scores-table'), body = table.tBodies[0];
    body.textContent = '';
    var addRow = function (file, earlier) {
      var row = body.insertRow();
      var nameCell = row.insertCell();
      nameCell.textContent = file.name;
      if (earlier) {
        row.className = 'earlier';
        nameCell.textContent = 'earlier attempt: ' + file.name;
      }
      row.insertCell().textContent = file.saved.toLocaleString();
      row.insertCell().appendChild(button('Download', 'Download ' + file.name, function () {
        download(plainName(file.name) || 'score file', file.bytes);
      }));
      row.insertCell().appendChild(button('Delete', 'Delete ' + file.name, function () {
        if (!confirm('Delete the score file ' + file.name + ' from this browser? Copies already downloaded stay.')) return;
        localStorage.removeItem(file.key);
        showKeptFiles();
      }));
    };
    files.forEach(function (file) {
      addRow(file, !!file.of);
      file.earlier.forEach(function (attempt) { addRow(attempt, true); });
    });
    table.hidden = files.length === 0;
    document.getElementById('scores-empty').hidden = files.length !== 0;
    document.getElementById('download-all').hidden = files.length === 0;
    document.dispatchEvent(new Event('korvela-kept-files'));
  }
  // A name as it leaves the page: one plain file name, whatever storage
  // holds (another page opened from disk shares this storage and may have
  // written any key): no folder, no control character, nothing a disk
  // refuses, no leading dot; "" when nothing is left of it.
  function plainName(name) {
    return String(name).replace(/[\u0000-\u001f\u007f-\u009f]/g, '').replace(/[\/\\:*?"<>|]/g, '_')
      .replace(/^[\s.]+|[\s.]+$/g, '');
  }
  // The zip's entries for the kept files: each at a plain name of its own,
  // earlier attempts in the folder earlier/, the only one.
  function zipEntries(files) {
    var entries = Object.create(null);
    var add = function (folder, file) {
      var name = plainName(file.name);
      if (!name) return;  // nothing left of it to name a file by
      var dot = name.lastIndexOf('.'), base = dot > 0 ? name.slice(0, dot) : name, ending = dot > 0 ? name.slice(dot) : '';
      // "__proto__" would be no entry but the prototype of the writer's own table.
      var taken = function (at) { return at === '__proto__' || entries[at]; };
      for (var n = 2; taken(folder + name); ++n) name = base + ' (' + n + ')' + ending;
      entries[folder + name] = { name: folder + name, bytes: file.bytes, time: file.saved };
    };
    files.forEach(function (file) {
      add(file.of ? 'earlier/' : '', file);
      file.earlier.forEach(function (attempt) { add('earlier/', attempt); });
    });
    return Object.keys(entries).map(function (at) { return entries[at]; });
  }
  // All kept files in one zip (earlier attempts in its folder earlier/):
  // one download, so the browser asks nothing about many files.
  function zipOfKeptFiles() {
    return korvelaStoredZip(zipEntries(keptFiles()));
  }
  document.getElementById('download-all').addEventListener('click', function () {
    download('korvela-score-files.zip', zipOfKeptFiles());
  });
  // Another tab of this page that keeps or deletes a file: listed here too.
  window.addEventListener('storage', function (e) {
    if (e.key === null || e.key.indexOf(STORE) === 0) showKeptFiles();
  });
  showKeptFiles();

  return {
    store: STORE, keepScoreFile: keepScoreFile, keptFirstLine: keptFirstLine, keptFiles: keptFiles, newRun: newRun,
    zipEntries: zipEntries,
    download: download, toBase64: toBase64, fromBase64: fromBase64
  };
})();
