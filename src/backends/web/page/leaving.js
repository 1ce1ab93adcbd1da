// Closing or reloading the tab while a student's lesson runs asks first: a
// page cannot run the stop flow (the score summary and its save) while it
// unloads, so the student is to press F10 first.  A lesson runs while its
// stop key is armed and someone typed since it was armed or the scores were
// saved.  In a learning platform nothing is asked: every text done is there
// already (scorm.js).
var korvelaLeaving = (function () {
  var stopKeyArmed = false, typedSinceSaved = false;
  window.addEventListener('beforeunload', function (e) {
    if (!stopKeyArmed || !typedSinceSaved || korvelaPlatform.inside) return;
    e.preventDefault();
    e.returnValue = '';
  });
  // True when this arms it anew: a new student's run begins (the start, or
  // the teacher's "3").
  function arm(armed) {
    var anew = armed && !stopKeyArmed;
    if (anew) typedSinceSaved = false;
    stopKeyArmed = armed;
    return anew;
  }
  function typed() {
    typedSinceSaved = true;
  }
  function saved() {
    typedSinceSaved = false;
  }
  // Whether a student's lesson runs on: its stop key is armed.
  function armed() {
    return stopKeyArmed;
  }
  return { arm: arm, typed: typed, saved: saved, armed: armed };
})();
