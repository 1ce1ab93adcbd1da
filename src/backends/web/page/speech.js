// The spoken screen: a hidden live region (#speech) that a screen reader
// reads out.  The program hands it what the lesson printed (each prompt and
// message, the line under the bar as it moves, the line being carried),
// worded by announcer.cpp; F2 has it read the whole screen again
// (keyboard.js).  What the program says before it next yields to the
// browser is said together, so a screen reader, which hears the region only
// between tasks, loses none of it.
var korvelaSpeech = (function () {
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
  return { announce: announce };
})();
