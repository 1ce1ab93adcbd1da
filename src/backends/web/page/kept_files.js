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
// Earlier work is never replaced: a file of this name that another run of
// this student left (the teacher's "3", a reload, a second tab) is kept as
// an earlier attempt, under the name the program gives it (as in a
// folder's earlier/: the name with the date and time of its line 1), and
// listed under the student's file.  "Download all" gives one zip of all
// (earlier attempts in its folder earlier/); other tabs of this page list
// each file as it is kept.  In a platform the page keeps nothing
// (platform_page.js).
//
// Each copy of the page keeps its own: the keys hold the page's own address
// (its folder and file name, and a class named in it as ?class=NAME), since
// a browser gives all pages opened from disk one storage, and all pages of
// one site another.  That keeps classes apart; it is no lock.
//   korvela:PATH[?class=NAME]:score:NAME    a student's file, as
//                                           {"saved": ISO time, "bytes": base64}
//   korvela:PATH[?class=NAME]:earlier:NAME  an earlier attempt, as
//                                           {"of": the student's file, "saved", "bytes"}
//   korvela:PATH[?class=NAME]:textsfile     the teacher's texts file (own_texts.js)
var korvelaKeptFiles = (function () {
  var params = new URLSearchParams(location.search);
  var STORE = 'korvela:' + location.pathname + (params.get('class') ? '?class=' + params.get('class') : '') + ':';
  var SCORES = STORE + 'score:', EARLIER = STORE + 'earlier:';
  // What was kept before copies were kept apart goes to the first copy
  // opened since (never over a file of its own).  In a platform the page
  // keeps nothing.
  if (!korvelaPlatform.inside) try {
    var oldKeys = [];
    for (var k = 0; k < localStorage.length; ++k) {
      var oldKey = localStorage.key(k);
      if (oldKey.indexOf('korvela.scorefile.') === 0 || oldKey === 'korvela.textsfile') oldKeys.push(oldKey);
    }
    oldKeys.forEach(function (from) {
      var to = from === 'korvela.textsfile' ? STORE + 'textsfile' : SCORES + from.slice('korvela.scorefile.'.length);
      var value = localStorage.getItem(from);
      if (localStorage.getItem(to) === null) localStorage.setItem(to, value);
      if (localStorage.getItem(to) === value) localStorage.removeItem(from);
    });
  } catch (e) {
    // storage the page may not use: nothing to move
  }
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
  // The kept files, newest first, each with the earlier attempts of its
  // student (files an earlier run left under its name), newest first.
  function keptFiles() {
    var files = [], earlier = [];
    if (korvelaPlatform.inside) return files;  // the platform's site is shared by all its users
    try {
      for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i), current = key.indexOf(SCORES) === 0;
        if (!current && key.indexOf(EARLIER) !== 0) continue;
        try {
          var kept = JSON.parse(localStorage.getItem(key));
          var file = { name: key.slice((current ? SCORES : EARLIER).length), key: key, saved: new Date(kept.saved),
                       bytes: fromBase64(kept.bytes), of: kept.of, earlier: [] };
          (current ? files : earlier).push(file);
        } catch (e) {
          // an entry that is not a kept file is left alone
        }
      }
    } catch (e) {
      // storage the page may not read lists nothing
    }
    var newestFirst = function (a, b) { return b.saved - a.saved; };
    earlier.sort(newestFirst).forEach(function (attempt) {
      var file = files.filter(function (f) { return f.name === attempt.of; })[0];
      if (file) file.earlier.push(attempt);
      else files.push(attempt);  // its student's file deleted since: listed on its own
    });
    return files.sort(newestFirst);
  }
  // Line 1 of a kept file, for telling a classmate's file from this
  // student's: null when none is kept (or storage cannot be read).
  function keptFirstLine(name) {
    var kept;
    try {
      kept = localStorage.getItem(SCORES + name);
    } catch (e) {
      return null;
    }
    if (kept === null) return null;
    var bytes;
    try {
      bytes = fromBase64(JSON.parse(kept).bytes);
    } catch (e) {
      return new Uint8Array(0);  // something there that is not a score file: never replaced
    }
    return lineOne(bytes);
  }
  // Whether an earlier attempt is kept under this name (the program
  // numbers its names past those that are).
  function earlierKept(name) {
    try {
      return localStorage.getItem(EARLIER + name) !== null;
    } catch (e) {
      return false;
    }
  }
  var offered = {};       // name: the results (all after line 1) last downloaded on this visit
  var notKept = {};       // names whose keeping failed, so a retry that keeps one says so
  var saveStatus = document.getElementById('save-status');
  // Whose file stands under the name, and what an earlier run's file is
  // kept as, the program decides (by the same rule as for a folder): with
  // `earlier` not empty, the file kept under the name moves to the earlier
  // attempts under that name.
  function keepScoreFile(name, bytes, earlier) {
    var result = 0, key = SCORES + name, line = latin1(lineOne(bytes)), kept = null;
    try {
      var before = localStorage.getItem(key), earlierKey = null;
      if (before !== null && earlier) {
        var old = JSON.parse(before);
        kept = earlier;
        earlierKey = EARLIER + kept;
        localStorage.setItem(earlierKey, JSON.stringify({ of: name, saved: old.saved, bytes: old.bytes }));
      }
      try {
        localStorage.setItem(key, JSON.stringify({ saved: new Date().toISOString(), bytes: toBase64(bytes) }));
      } catch (e) {
        if (earlierKey) localStorage.removeItem(earlierKey);
        kept = null;
        throw e;
      }
      korvelaLeaving.saved();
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
        download(file.name, file.bytes);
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
  // All kept files in one zip (earlier attempts in its folder earlier/):
  // one download, so the browser asks nothing about many files.
  function zipOfKeptFiles() {
    var entries = {};
    keptFiles().forEach(function (file) {
      entries[(file.of ? 'earlier/' : '') + file.name] = [file.bytes, { mtime: file.saved }];
      file.earlier.forEach(function (attempt) { entries['earlier/' + attempt.name] = [attempt.bytes, { mtime: attempt.saved }]; });
    });
    if (typeof fflate === 'undefined') {
      var writer = document.createElement('script');
      writer.textContent = document.getElementById('zip-writer').textContent;
      document.head.appendChild(writer);
    }
    return fflate.zipSync(entries, { level: 6 });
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
    store: STORE, keepScoreFile: keepScoreFile, keptFirstLine: keptFirstLine, earlierKept: earlierKept, keptFiles: keptFiles,
    download: download, toBase64: toBase64, fromBase64: fromBase64
  };
})();
