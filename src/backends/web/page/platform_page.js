// The page inside a learning platform, whatever kind of launch put it there
// (scorm.js finds a SCORM run-time): everything goes to the platform and
// nowhere else.  So nothing of this browser's is offered, since the
// platform's users would share it: no kept score files or downloads
// (kept_files.js), no class report, no texts picker, no question before the
// tab closes (leaving.js); and the lesson's end leaves a plain closing screen
// with no new run, which would go to the same learner's record.
//
// Another kind of launch, in a file of its own beside scorm.js, finds its
// platform its own way, calls enter() as it loads and ended() once its
// attempt is over; the rest of the page follows korvelaPlatform.inside
// (kept_files.js, leaving.js, policy.js).
var korvelaPlatform = (function () {
  var platform = { inside: false, enter: enter, ended: ended };
  // The page is in a platform: said at once, before the rest of the page's
  // scripts run.
  function enter() {
    platform.inside = true;
    ['scores', 'own-texts'].forEach(function (id) {
      var part = document.getElementById(id);
      if (part) part.hidden = true;
    });
    Array.prototype.forEach.call(document.querySelectorAll('#bar a'), function (link) { link.hidden = true; });
  }
  // The program ended (the teacher's "1", or a fault), and the platform
  // has the attempt's end.
  function ended() {
    document.getElementById('ended').textContent =
      'The lesson has ended. The results are with the learning platform; you may close this window.';
    document.getElementById('again').hidden = true;
  }
  return platform;
})();
