// The page's side of the browser back-end: canvas, keys, sound, the spoken
// screen and leaving.  The C++ program calls these through EM_JS.
var korvela = (function () {
  var WIDTH = 640, HEIGHT = 200, ROW_BYTES = WIDTH * 4;
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var image = null;  // the program's image of the screen, seen through its memory
  var stage = document.getElementById('stage');

  // ---- screen: at most one paint per animation frame, the first at once
  var source = 0, dirtyFirst = HEIGHT, dirtyLast = -1, frameBusy = false, programShown = false;
  function flush() {
    // For anyone measuring the page: when the program itself first drew.
    if (!programShown) performance.mark('korvela-program-first-frame');
    programShown = true;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== source) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, source, ROW_BYTES * HEIGHT), WIDTH, HEIGHT);
    }
    context.putImageData(image, 0, 0, 0, dirtyFirst, WIDTH, dirtyLast - dirtyFirst + 1);
    korvelaFit.paint(image.data, dirtyFirst, dirtyLast);
    dirtyFirst = HEIGHT;
    dirtyLast = -1;
    frameBusy = true;
    requestAnimationFrame(function () {
      frameBusy = false;
      if (dirtyLast >= 0) flush();
      // After the first frame is drawn: the rest of the page.
      if (!pageShown) setTimeout(showPage, 0);
    });
  }
  // The page around the screen, laid out once the first frame is shown.
  var pageShown = false;
  function showPage() {
    if (pageShown) return;
    pageShown = true;
    document.body.classList.remove('before-first-frame');
  }
  function paint(rgba, first, last) {
    source = rgba;
    dirtyFirst = Math.min(dirtyFirst, first);
    dirtyLast = Math.max(dirtyLast, last);
    if (!frameBusy) flush();
  }
  function clearCanvas() {
    dirtyFirst = HEIGHT;
    dirtyLast = -1;
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    korvelaFit.paint(null, 0, HEIGHT - 1);
  }

  // ---- keys
  var queue = [], wake = null, timer = null;
  function resume() {
    if (!wake) return;
    var wakeUp = wake;
    wake = null;
    clearTimeout(timer);
    wakeUp();
  }
  // The lesson has the keys while the screen has the focus.  On the page's
  // buttons and links the keys that work them (Tab, Enter, Space, the
  // scrolling keys) stay theirs; any other key the lesson takes is handed to
  // it and the focus goes back to the screen, so no key is lost after a
  // click or a find.  Tab and Shift+Tab leave the screen.
  var lessonRuns = true;
  var controlKeys = { Tab: 1, Enter: 1, ' ': 1, ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1,
                      Home: 1, End: 1, PageUp: 1, PageDown: 1 };
  function textField(element) {
    return element.isContentEditable || element.tagName === 'TEXTAREA' || element.tagName === 'SELECT' ||
      (element.tagName === 'INPUT' && !/^(button|checkbox|file|image|radio|range|reset|submit)$/.test(element.type));
  }
  function onScreen(element) {
    return element === canvas || element === document.body || element === document.documentElement || !element;
  }
  function backToScreen() {
    canvas.focus({ preventScroll: true });
  }
  function onKey(e) {
    if (!lessonRuns) return;
    var screenHasKeys = onScreen(e.target);
    // A held Enter clicks a button once, not again with every repeat.
    if (!screenHasKeys && e.repeat && e.key === 'Enter') {
      e.preventDefault();
      return;
    }
    if (!screenHasKeys && (textField(e.target) || controlKeys.hasOwnProperty(e.key))) return;
    if (e.key === korvelaKeys.READ_AGAIN && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      if (!screenHasKeys) backToScreen();
      if (typeof _korvela_read_screen_again === 'function') _korvela_read_screen_again();
      return;
    }
    var input = korvelaKeys.input(e);
    if (input === null) {
      if (screenHasKeys && korvelaKeys.keptFromBrowser(e)) e.preventDefault();
      return;
    }
    e.preventDefault();
    if (!screenHasKeys) backToScreen();
    unlockSound();
    typedSinceSaved = true;
    queue.push(input);
    resume();
  }
  document.addEventListener('keydown', onKey);
  // A click on a button or link does what it does; then the keys go back to
  // the lesson.  Keys pressed on a button (Enter, Space) keep the focus there.
  document.addEventListener('click', function (e) {
    if (!lessonRuns || e.detail === 0) return;
    var control = e.target.closest && e.target.closest('button, a[href]');
    if (control) setTimeout(backToScreen, 0);
  });
  document.addEventListener('change', function () {
    if (lessonRuns) setTimeout(backToScreen, 0);
  });
  // When the lesson does not have the keys, a line at the top says so.
  var keysAway = document.getElementById('keys-away');
  keysAway.addEventListener('click', backToScreen);  // it lies over the screen's top
  function showWhetherLessonHasKeys() {
    keysAway.hidden = !lessonRuns || (document.hasFocus() && onScreen(document.activeElement));
  }
  ['focusin', 'focusout'].forEach(function (type) {
    document.addEventListener(type, function () { setTimeout(showWhetherLessonHasKeys, 0); });
  });
  ['focus', 'blur'].forEach(function (type) {
    window.addEventListener(type, function () { setTimeout(showWhetherLessonHasKeys, 0); });
  });
  function nextInput() {
    return queue.length ? queue.shift() : -1;
  }
  function waitForInput(ms, wakeUp) {
    wake = wakeUp;
    if (ms >= 0) timer = setTimeout(resume, ms);
  }
  // The screen has the keys from the start (only the stage is laid out yet).
  canvas.focus();
  stage.addEventListener('click', backToScreen);

  // ---- bell: silent until the browser allows sound, then a queued square wave
  var audio = null, soundEnd = 0;
  function unlockSound() {
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume().catch(function () {});
    } catch (e) {
      audio = null;
    }
  }
  function tone(hz, ms) {
    if (!audio || audio.state !== 'running') return;
    try {
      var start = Math.max(audio.currentTime, soundEnd);
      var oscillator = audio.createOscillator(), gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = hz;
      gain.gain.value = 0.1;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(start);
      oscillator.stop(start + ms / 1000);
      soundEnd = start + ms / 1000;
    } catch (e) {
      // no sound is no failure
    }
  }
  function tonesLeftMs() {
    return audio && audio.state === 'running' ? Math.max(0, (soundEnd - audio.currentTime) * 1000) : 0;
  }

  // ---- the spoken screen: a screen reader hears the region only between
  // tasks, so each announcement the program makes stands there for a task
  // of its own, in order: none is lost, and a key's effect said just after
  // a new screen is heard alone, not with the whole screen again.
  var speech = document.getElementById('speech'), toSay = [], saying = false;
  function announce(text) {
    toSay.push(text);
    if (!saying) sayNext();
  }
  function sayNext() {
    saying = toSay.length > 0;
    if (!saying) return;
    speech.textContent = toSay.shift();
    setTimeout(sayNext, 0);
  }

  // ---- leaving and ending: a page cannot run the stop flow while it
  // unloads, so it asks first while a student's lesson runs: the stop key
  // is armed and someone typed since it was armed or the scores were saved.
  var stopKeyArmed = false, typedSinceSaved = false;
  window.addEventListener('beforeunload', function (e) {
    if (!stopKeyArmed || !typedSinceSaved || korvelaScorm.inPlatform) return;
    e.preventDefault();
    e.returnValue = '';
  });
  function setStopKeyArmed(armed) {
    if (armed && !stopKeyArmed) {
      typedSinceSaved = false;
      savedThisRun = {};  // a new student's run (the start, or the teacher's "3")
    }
    stopKeyArmed = armed;
  }
  var ending = document.getElementById('ending');
  function report(line) {
    document.getElementById('report').textContent = line;
  }
  function programEnded(status) {
    stopKeyArmed = false;
    lessonRuns = false;
    showPage();
    showWhetherLessonHasKeys();
    ending.hidden = false;
    if (korvelaScorm.inPlatform) korvelaScorm.ended();
    // Behind the overlay nothing is reached, by Tab or by a screen reader.
    Array.prototype.forEach.call(document.body.children, function (element) {
      if (element !== ending && element.tagName !== 'SCRIPT') element.inert = true;
    });
    document.getElementById('again').focus();
    announce(document.getElementById('ended').textContent);
  }
  document.getElementById('again').addEventListener('click', function () { location.reload(); });
  // A fault in the program: say so rather than leave a frozen screen.  The
  // score files saved so far are kept.
  Module.onAbort = function (what) {
    report(korvelaScorm.whyStopped(what) || 'The lesson stopped because of a fault in the program.');
    programEnded(1);
  };
  document.getElementById('fullscreen').addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(function () {});
    backToScreen();
  });

  // ---- score files: kept in localStorage, each save replacing this
  // student's file of the same name, and offered as a download.  Each copy
  // of the page keeps its own: the keys hold the page's own address (its
  // folder and file name, and a class named in it as ?class=NAME), since a
  // browser gives all pages opened from disk one storage.
  var params = new URLSearchParams(location.search);
  var STORE = 'korvela:' + location.pathname + (params.get('class') ? '?class=' + params.get('class') : '') + ':';
  var SCORES = STORE + 'score:', EARLIER = STORE + 'earlier:';
  // What was kept before copies were kept apart goes to the first copy
  // opened since (never over a file of its own).  In a platform the page
  // keeps nothing.
  if (!korvelaScorm.inPlatform) try {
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
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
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
  function lineEnd(bytes) {
    var end = 0;
    while (end < bytes.length && bytes[end] !== 13 && bytes[end] !== 10 && bytes[end] !== 0) ++end;
    return end;
  }
  // The kept files, newest first, each with the earlier attempts of its
  // student (files an earlier run left under its name), newest first.
  function keptFiles() {
    var files = [], earlier = [];
    if (korvelaScorm.inPlatform) return files;  // the platform's site is shared by all its users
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
    return bytes.subarray(0, lineEnd(bytes));
  }
  // An earlier attempt's name: the file's name with the date and time of
  // its line 1 (month-day-year at 15..24, the time at 29..36).
  function earlierName(name, line) {
    var date = line.slice(14, 24).split('-'), time = line.slice(28, 36).replace(/:/g, '-');
    var stamp = date.length === 3 ? date[2] + '-' + date[0] + '-' + date[1] + ' ' + time : 'undated';
    var dot = name.lastIndexOf('.'), base = dot > 0 ? name.slice(0, dot) : name, ending = dot > 0 ? name.slice(dot) : '';
    var earlier = base + ' ' + stamp + ending;
    for (var n = 2; localStorage.getItem(EARLIER + earlier) !== null; ++n) earlier = base + ' ' + stamp + ' (' + n + ')' + ending;
    return earlier;
  }
  var savedThisRun = {};  // name: line 1 of what this student's run kept under it
  var offered = {};       // name: the results (all after line 1) last downloaded on this visit
  var notKept = {};       // names whose keeping failed, so a retry that keeps one says so
  var saveStatus = document.getElementById('save-status');
  function keepScoreFile(name, bytes) {
    var result = 0, key = SCORES + name, line = latin1(bytes.subarray(0, lineEnd(bytes))), kept = null;
    try {
      var before = localStorage.getItem(key), earlierKey = null;
      if (before !== null) {
        var old = JSON.parse(before), oldBytes = fromBase64(old.bytes), oldLine = latin1(oldBytes.subarray(0, lineEnd(oldBytes)));
        // Another run of this student wrote it: kept as an earlier attempt.
        // Saves of this run ("4") simply replace it.
        if (savedThisRun[name] !== oldLine) {
          kept = earlierName(name, oldLine);
          earlierKey = EARLIER + kept;
          localStorage.setItem(earlierKey, JSON.stringify({ of: name, saved: old.saved, bytes: old.bytes }));
        }
      }
      try {
        localStorage.setItem(key, JSON.stringify({ saved: new Date().toISOString(), bytes: toBase64(bytes) }));
      } catch (e) {
        if (earlierKey) localStorage.removeItem(earlierKey);
        kept = null;
        throw e;
      }
      typedSinceSaved = false;
    } catch (e) {
      result = e && e.name === 'QuotaExceededError' ? 1 : 2;
    }
    savedThisRun[name] = line;
    // One download for each new result: "4" of the same results adds no
    // copy to the Downloads folder (the Download button gives one).
    var results = latin1(bytes.subarray(line.length)), again = offered[name] === results;
    if (!again) download(name, bytes);
    offered[name] = results;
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
  // Keys pressed while only the first screen was shown (first_frame.js).
  korvelaFirstFrame.takeKeys().forEach(onKey);

  return {
    paint: paint, clearCanvas: clearCanvas, nextInput: nextInput, waitForInput: waitForInput,
    tone: tone, tonesLeftMs: tonesLeftMs, announce: announce, setStopKeyArmed: setStopKeyArmed,
    report: report, programEnded: programEnded, keepScoreFile: keepScoreFile, keptFirstLine: keptFirstLine,
    keptFiles: keptFiles, download: download, toBase64: toBase64, fromBase64: fromBase64, store: STORE
  };
})();
