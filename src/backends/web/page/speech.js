// The spoken screen: a hidden live region (#speech) that a screen reader
// reads out.  The program hands it what the lesson printed (each prompt and
// message, the line under the bar as it moves, the line being carried),
// worded by announcer.cpp; F2 has it read the whole screen again
// (keyboard.js).
//
// Each line of an announcement is an element of its own, added to the
// region a moment after the line before it: a screen reader says each added
// element as a message of its own, so a text's lines do not run together and
// come in their order (the browser tells of elements added at once in no
// set order).  A new announcement empties the region first, so the same
// words again (F2 on a screen that has not changed) are new elements and are
// said again.  The region's text is the announcement so far, its lines
// joined by "\n".  A key's effect said just after a new screen is heard
// alone, not with the whole screen again.
//
// What the page says first waits until the page has loaded and a moment
// more: a screen reader says the browser's and the page's names as the page
// loads and cuts off what was said before them.  Its first words are the
// page's description, how to leave the lesson and come back (#hint, in
// shell.html); the screen's, its keys (#keys, the line beside it).
var korvelaSpeech = (function () {
  var speech = document.getElementById('speech');
  var toSay = [];
  var saying = true, SETTLE_MS = 2500, LINE_MS = 200, lastLine = null;
  function announce(text) {
    text.split('\n').forEach(function (line, i) { toSay.push({ line: line, first: i === 0 }); });
    if (!saying) sayNext();
  }
  function sayNext() {
    saying = toSay.length > 0;
    if (!saying) return;
    var next = toSay.shift();
    if (next.first) speech.textContent = '';
    else speech.appendChild(document.createTextNode('\n'));
    // A screen reader takes the very words it was just given as the same
    // message again and drops them: the same line twice in a row (a
    // question asked again) comes with a no-break space after it the
    // second time (a plain one is dropped with the line's end).
    var line = next.line === lastLine ? next.line + '\u00a0' : next.line;
    speech.appendChild(document.createElement('div')).textContent = line;
    lastLine = line;
    setTimeout(sayNext, LINE_MS);
  }
  function begin() {
    setTimeout(sayNext, SETTLE_MS);
  }
  if (document.readyState === 'complete') begin();
  else window.addEventListener('load', begin);
  return { announce: announce };
})();
