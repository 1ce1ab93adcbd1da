// The teacher's texts file for slots 14 to 20: chosen on the page, checked by
// the program's own texts reader (as `korvela --texts` checks one), kept in
// this browser for the next students and loaded by the program at every
// start of the page (main_browser.cpp, the page's program, through
// browser_own_texts.cpp).  A file with a problem lists every problem as
// FILE:LINE: what is wrong, and is not kept; the lesson goes on as it was.  A
// good one is kept (under the page's own address, kept_files.js) and the
// page starts again with its texts.  A kept file is checked again at each
// start; should it not read, the page says why and the lesson runs without
// it.
var korvelaOwnTexts = (function () {
  var KEY = korvela.store + 'textsfile';  // this copy of the page's own
  var state = document.getElementById('own-texts-state');
  var titles = document.getElementById('own-texts-titles');
  var problems = document.getElementById('own-texts-problems');
  var forget = document.getElementById('own-texts-forget');
  var picker = document.getElementById('own-texts-file');

  function kept() {
    try {
      var text = localStorage.getItem(KEY);
      if (text === null) return null;
      var file = JSON.parse(text);
      return { name: String(file.name), bytes: korvela.fromBase64(file.bytes) };
    } catch (e) {
      return null;  // storage the page may not read, or not a kept file: none
    }
  }
  function list(element, lines) {
    element.textContent = '';
    lines.forEach(function (line) { element.appendChild(document.createElement('li')).textContent = line; });
    element.hidden = lines.length === 0;
  }
  function showProblems(lines) {
    list(problems, lines);
  }

  // What the program made of the kept file at this start.
  function shown(titleText, problemText) {
    var file = kept(), name = file ? file.name : '';
    var loaded = problemText === '' ? titleText.split('\n') : [];
    list(titles, loaded.map(function (title, i) { return (14 + i) + '  ' + title; }));
    showProblems(problemText === '' ? [] : problemText.split('\n'));
    state.textContent = problemText === ''
      ? 'In the menu now, from ' + name + ' (kept in this browser for the next students):'
      : 'The texts file ' + name + ' kept in this browser was not loaded, so the lesson runs on its own thirteen texts:';
    forget.hidden = false;
  }

  function restart(saying) {
    state.textContent = saying;
    location.reload();
  }

  picker.addEventListener('change', function () {
    state.setAttribute('aria-live', 'polite');  // said from the teacher's choice on, not at the start
    var file = picker.files[0];
    picker.value = '';
    if (!file) return;
    korvelaCalls.ready.then(function () {
      return korvelaCalls.head(file, _korvela_texts_file_limit());
    }).then(function (bytes) {
      var check = function (call) {
        return korvelaCalls.withText(file.name, function (name) {
          return korvelaCalls.withBytes(bytes, function (at, have) {
            return korvelaCalls.lines(call(name, at, have, file.size));
          });
        });
      };
      var found = check(_korvela_texts_problems);
      if (found.length) {
        showProblems(found);
        state.textContent = file.name + ' was not loaded and is not kept; the lesson goes on as it was:';
        return;
      }
      try {
        localStorage.setItem(KEY, JSON.stringify({ name: file.name, saved: new Date().toISOString(), bytes: korvela.toBase64(bytes) }));
      } catch (e) {
        showProblems([]);
        state.textContent = 'This browser has no room to keep ' + file.name + '; the lesson goes on as it was.';
        return;
      }
      showProblems([]);
      list(titles, check(_korvela_texts_titles).map(function (title, i) { return (14 + i) + '  ' + title; }));
      restart(file.name + ' is kept in this browser; the lesson starts again with its texts (if it does not now, from its next start):');
    }, function () {
      showProblems([file.name + ': cannot be read: the browser gave none of its bytes']);
      state.textContent = file.name + ' was not loaded and is not kept; the lesson goes on as it was:';
    });
  });

  forget.addEventListener('click', function () {
    try {
      localStorage.removeItem(KEY);
    } catch (e) {
      // nothing kept that could be removed
    }
    list(titles, []);
    showProblems([]);
    forget.hidden = true;
    restart('The texts file is forgotten; the lesson starts again on its own thirteen texts (if it does not now, from its next start).');
  });

  return { kept: kept, shown: shown };
})();
