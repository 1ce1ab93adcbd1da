// What the lesson gets for a keydown event, packed as the C++ side reads it
// (kind << 24 | value): 1 a character, 2 a key without one (its scan code),
// 3 the stop key.  null leaves the key to the browser.
var korvelaKeys = (function () {
  var CHARACTER = 1, KEY = 2, STOP = 3;
  var characters = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
  var scanCodes = {
    ArrowUp: 72, ArrowLeft: 75, ArrowRight: 77, ArrowDown: 80,
    Home: 71, End: 79, PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67
  };
  function input(e) {
    if (e.key === 'F10') return STOP << 24;  // with or without modifiers
    if (e.isComposing) return null;
    // Browser and system shortcuts stay theirs; AltGr still types.
    var altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return null;
    if (e.key === 'Tab' && e.shiftKey) return KEY << 24 | 15;
    if (characters.hasOwnProperty(e.key)) return CHARACTER << 24 | characters[e.key];
    if (scanCodes.hasOwnProperty(e.key)) return KEY << 24 | scanCodes[e.key];
    var code = e.key.codePointAt(0);
    // One character: the key as Shift and Caps Lock made it.
    if (code >= 32 && e.key.length === String.fromCodePoint(code).length) return CHARACTER << 24 | code;
    return null;  // F11, F12, modifiers alone, dead keys
  }
  return { input: input };
})();
if (typeof module === 'object' && module.exports) module.exports = korvelaKeys;
