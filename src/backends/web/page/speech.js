// The spoken screen: a hidden live region (#speech) that a screen reader
// reads out.  The program hands it what the lesson printed (each prompt and
// message, the line under the bar as it moves, the line being carried),
// worded by announcer.cpp; F2 has it read the whole screen again
// (keyboard.js).  A screen reader hears the region only between tasks, so
// each announcement stands there for a task of its own, in order: none is
// lost, and a key's effect said just after a new screen is heard alone, not
// with the whole screen again.
var korvelaSpeech = (function () {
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
  return { announce: announce };
})();
