// The page's side of the browser back-end: canvas, keys, sound, the spoken
// screen and leaving.  The C++ program calls these through EM_JS.
var korvela = (function () {
  var WIDTH = 640, HEIGHT = 200, ROW_BYTES = WIDTH * 4;
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var image = context.createImageData(WIDTH, HEIGHT);
  var stage = document.getElementById('stage');

  // ---- screen: at most one paint per animation frame, the first at once
  var source = 0, dirtyFirst = HEIGHT, dirtyLast = -1, frameBusy = false;
  function flush() {
    var from = source + dirtyFirst * ROW_BYTES, to = source + (dirtyLast + 1) * ROW_BYTES;
    image.data.set(HEAPU8.subarray(from, to), dirtyFirst * ROW_BYTES);
    context.putImageData(image, 0, 0, 0, dirtyFirst, WIDTH, dirtyLast - dirtyFirst + 1);
    korvelaFit.paint(image.data, dirtyFirst, dirtyLast);
    dirtyFirst = HEIGHT;
    dirtyLast = -1;
    frameBusy = true;
    requestAnimationFrame(function () {
      frameBusy = false;
      if (dirtyLast >= 0) flush();
    });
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
    korvelaFit.paint(context.getImageData(0, 0, WIDTH, HEIGHT).data, 0, HEIGHT - 1);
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
  document.addEventListener('keydown', function (e) {
    // Keys on the page's own buttons and links stay theirs.
    if (e.target !== canvas && e.target !== document.body) return;
    var input = korvelaKeys.input(e);
    if (input === null) return;
    e.preventDefault();
    unlockSound();
    typedSinceSaved = true;
    queue.push(input);
    resume();
  });
  function nextInput() {
    return queue.length ? queue.shift() : -1;
  }
  function waitForInput(ms, wakeUp) {
    wake = wakeUp;
    if (ms >= 0) timer = setTimeout(resume, ms);
  }
  canvas.focus();
  stage.addEventListener('click', function () { canvas.focus(); });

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

  // ---- the spoken screen: what the program says before it next yields
  // to the browser is said together, so a screen reader, which hears the
  // region only between tasks, loses none of it.
  var speech = document.getElementById('speech'), saidInThisTask = null;
  function announce(text) {
    if (saidInThisTask === null) {
      saidInThisTask = text;
      setTimeout(function () { saidInThisTask = null; }, 0);
    } else {
      saidInThisTask += '\n' + text;
    }
    speech.textContent = saidInThisTask;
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
    if (armed && !stopKeyArmed) typedSinceSaved = false;
    stopKeyArmed = armed;
  }
  var ending = document.getElementById('ending');
  function report(line) {
    document.getElementById('report').textContent = line;
  }
  function programEnded(status) {
    stopKeyArmed = false;
    ending.hidden = false;
    if (korvelaScorm.inPlatform) korvelaScorm.ended();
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
    canvas.focus();
  });

  // ---- score files: kept in localStorage under their names, each save
  // replacing the copy of the same name, and offered as a download
  var PREFIX = 'korvela.scorefile.';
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
  function keptFiles() {
    var files = [];
    if (korvelaScorm.inPlatform) return files;  // the platform's site is shared by all its users
    try {
      for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i);
        if (key.indexOf(PREFIX) !== 0) continue;
        var kept = JSON.parse(localStorage.getItem(key));
        files.push({ name: key.slice(PREFIX.length), saved: new Date(kept.saved), bytes: fromBase64(kept.bytes) });
      }
    } catch (e) {
      // storage the page may not read lists nothing
    }
    return files.sort(function (a, b) { return b.saved - a.saved; });
  }
  // Line 1 of a kept file, for telling a classmate's file from this
  // student's: null when none is kept (or storage cannot be read).
  function keptFirstLine(name) {
    var kept;
    try {
      kept = localStorage.getItem(PREFIX + name);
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
    var end = 0;
    while (end < bytes.length && bytes[end] !== 13 && bytes[end] !== 10 && bytes[end] !== 0) ++end;
    return bytes.subarray(0, end);
  }
  function keepScoreFile(name, bytes) {
    var result = 0;
    try {
      localStorage.setItem(PREFIX + name, JSON.stringify({ saved: new Date().toISOString(), bytes: toBase64(bytes) }));
      typedSinceSaved = false;
    } catch (e) {
      result = e && e.name === 'QuotaExceededError' ? 1 : 2;
    }
    download(name, bytes);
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
    files.forEach(function (file) {
      var row = body.insertRow();
      row.insertCell().textContent = file.name;
      row.insertCell().textContent = file.saved.toLocaleString();
      row.insertCell().appendChild(button('Download', 'Download ' + file.name, function () {
        download(file.name, file.bytes);
      }));
      row.insertCell().appendChild(button('Delete', 'Delete ' + file.name, function () {
        if (!confirm('Delete the score file ' + file.name + ' from this browser? Copies already downloaded stay.')) return;
        localStorage.removeItem(PREFIX + file.name);
        showKeptFiles();
      }));
    });
    table.hidden = files.length === 0;
    document.getElementById('scores-empty').hidden = files.length !== 0;
    document.getElementById('download-all').hidden = files.length === 0;
    document.dispatchEvent(new Event('korvela-kept-files'));
  }
  document.getElementById('download-all').addEventListener('click', function () {
    keptFiles().forEach(function (file) { download(file.name, file.bytes); });
  });
  showKeptFiles();

  return {
    paint: paint, clearCanvas: clearCanvas, nextInput: nextInput, waitForInput: waitForInput,
    tone: tone, tonesLeftMs: tonesLeftMs, announce: announce, setStopKeyArmed: setStopKeyArmed,
    report: report, programEnded: programEnded, keepScoreFile: keepScoreFile, keptFirstLine: keptFirstLine,
    keptFiles: keptFiles, download: download, toBase64: toBase64, fromBase64: fromBase64
  };
})();
