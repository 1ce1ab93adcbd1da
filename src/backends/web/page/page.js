// The page's side of the browser back-end: what the C++ program calls
// through EM_JS (browser_backend.cpp, browser_storage.cpp), each call handed
// to the part of the page that does it, and the lesson's end.
//
// korvela.html is one file that fetches nothing (make_page.js puts it
// together from shell.html).  In the order the browser reads it:
//  - the stage, then at once the lesson's first screen (first_frame.js), an
//    image the browser fits to the stage, of the screen the program is
//    known to show first: its title screen, the same at every start, taken
//    from the program when the page was put together (first_frame_tool.cpp).
//    Keys pressed from then on are kept until this file takes them.  A
//    change that makes the program's first screen depend on anything (a
//    setting, a kept file, the time) must give up that early screen: the
//    test first_frame.test.js holds the program back and compares the two;
//  - the view's own small WebAssembly (view_module.cpp), and the program's
//    WebAssembly and its script, both gzip-compressed: text that
//    wasm_start.js starts once the first screen is on the display, the
//    WebAssembly handed to the browser's compiler (wasm_loader.js
//    instantiates it), the script run: emscripten's glue with the page's
//    scripts before it, in the order the build lists them
//    (korvela_page_scripts): the platform (platform_page.js,
//    runtime_search.js, scorm.js, policy.js), the keys (keys.js,
//    keyboard.js), the tone (sound.js), the spoken screen (speech.js), the
//    view, which scales the screen to the window (screen_fit.js over the
//    view's module), the screen (view.js), leaving (leaving.js), the kept
//    score files (kept_files.js), this file, then the page's calls into the
//    program (program_calls.js), the class report (report_panel.js) and the
//    teacher's texts (own_texts.js).
// The program starts and paints the same first screen, which the view shows
// sharp in device pixels in place of the image (screen_fit.js); view.js
// marks that moment (the performance mark korvela-program-first-frame) and
// lays out the rest of the page a frame later.  `scripts/web.sh bench`
// gives the first frame and the program's own beside a page of one canvas.
var korvela = (function () {
  var ending = document.getElementById('ending');
  function report(line) {
    document.getElementById('report').textContent = line;
  }
  // The lesson's end (the teacher's "1", or a fault): an overlay that offers
  // to start again; behind it nothing is reached, by Tab or by a screen
  // reader, but the spoken screen still says that the lesson has ended.
  function programEnded(status) {
    korvelaLeaving.arm(false);
    korvelaKeyboard.end();
    korvelaView.showPage();
    ending.hidden = false;
    if (korvelaScorm.inPlatform) korvelaScorm.ended();
    Array.prototype.forEach.call(document.body.children, function (element) {
      if (element !== ending && element.id !== 'speech' && element.tagName !== 'SCRIPT') element.inert = true;
    });
    document.getElementById('again').focus();
    korvelaSpeech.announce(document.getElementById('ended').textContent);
  }
  document.getElementById('again').addEventListener('click', function () { location.reload(); });
  // A fault in the program: say so rather than leave a frozen screen.  The
  // score files saved so far are kept.
  Module.onAbort = function (what) {
    report(korvelaPolicy.whyStopped(what) || 'The lesson stopped because of a fault in the program.');
    programEnded(1);
  };
  function setStopKeyArmed(armed) {
    if (korvelaLeaving.arm(armed)) korvelaKeptFiles.newRun();
  }
  // Keys pressed while only the first screen was shown (first_frame.js).
  korvelaFirstFrame.takeKeys().forEach(korvelaKeyboard.onKey);

  // What the program calls, with what each part offers the page's other scripts.
  return Object.assign({ setStopKeyArmed: setStopKeyArmed, report: report, programEnded: programEnded },
                       korvelaView, korvelaKeyboard, korvelaSound, korvelaSpeech, korvelaKeptFiles);
})();
