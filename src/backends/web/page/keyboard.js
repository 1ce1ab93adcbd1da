// Who has the keys on the page, and the queue of the lesson's keys that the
// program reads (keys.js says what each key is to the lesson).
//
// While a student's lesson runs the lesson has the keys, whatever was
// clicked.  The screen (the #screen canvas) has them from the start.  On the
// page's buttons and links the keys that work them (Tab, Enter, Space, the
// arrow and page keys) stay theirs; any other key the lesson takes is handed
// to it and the focus goes back to the screen, so no key is lost after a
// click or a find, and a student's Enter never downloads a file again.  Tab
// and Shift+Tab leave the screen and come back: the lesson takes no Tab.
// The browser's shortcuts that would take the student away are kept from it
// while the screen has the keys (keys.js).  When the lesson does not have
// the keys (the address bar or another window has them), the line
// #keys-away at the top says so.  F2, which the lesson never sees, has the
// program read the whole screen again (speech.js).
//
// The program waits for a key or a pause through waitForInput: it is
// suspended (emscripten's Asyncify) until a key comes or the time is up.
// Only the functions that can be on its stack then are built able to
// suspend (-sASYNCIFY_ONLY, where the page's program is linked): main, the
// browser back-end's own, every Console member and every function whose
// parameters name the Console.  A lesson step reaches the waits only through
// the Console it is handed; a function that reached one some other way would
// not carry on where it stood when the page resumes it.
var korvelaKeyboard = (function () {
  var canvas = document.getElementById('screen');
  var queue = [], wake = null, timer = null;
  function resume() {
    if (!wake) return;
    var wakeUp = wake;
    wake = null;
    clearTimeout(timer);
    wakeUp();
  }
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
    korvelaSound.unlock();
    korvelaLeaving.typed();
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
  // The lesson has ended: the keys are the page's.
  function end() {
    lessonRuns = false;
    showWhetherLessonHasKeys();
  }
  // The screen has the keys from the start (only the stage is laid out yet).
  canvas.focus();
  // (A click anywhere on the stage; the listener is the document's, so a
  // screen reader does not call the screen "clickable".)
  var stage = document.getElementById('stage');
  document.addEventListener('click', function (e) {
    if (stage.contains(e.target)) backToScreen();
  });

  return { onKey: onKey, nextInput: nextInput, waitForInput: waitForInput, backToScreen: backToScreen, end: end };
})();
