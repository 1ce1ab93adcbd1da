// What the lesson gets for a keydown event, packed as the C++ side reads it
// (kind << 24 | value): 1 a character, 2 a key without one (its scan code),
// 3 the stop key.  null leaves the key to the browser: Tab and Shift+Tab
// among them, so the keyboard can leave the screen for the page's buttons.
var korvelaKeys = (function () {
  var CHARACTER = 1, KEY = 2, STOP = 3;
  var characters = { Enter: 13, Backspace: 8, Escape: 27 };
  var scanCodes = {
    ArrowUp: 72, ArrowLeft: 75, ArrowRight: 77, ArrowDown: 80,
    Home: 71, End: 79, PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67
  };
  function input(e) {
    if (e.key === 'F10') return STOP << 24;  // with or without modifiers
    // The stop key on a keyboard without F-keys (a tablet's, some laptops').
    if (e.key === 'Enter' && e.ctrlKey && !e.altKey && !e.metaKey) return STOP << 24;
    if (e.isComposing) return null;
    // Browser and system shortcuts stay theirs; AltGr still types.
    var altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return null;
    if (characters.hasOwnProperty(e.key)) return CHARACTER << 24 | characters[e.key];
    if (scanCodes.hasOwnProperty(e.key)) return KEY << 24 | scanCodes[e.key];
    var code = e.key.codePointAt(0);
    // One character: the key as Shift and Caps Lock made it.
    if (code >= 32 && e.key.length === String.fromCodePoint(code).length) return CHARACTER << 24 | code;
    return null;  // F11, F12, modifiers alone, dead keys
  }
  // Browser shortcuts that would take the student away from the lesson
  // (find, reload, print, save, open, history, back and forward, ...): kept
  // from the browser while the lesson has the keys.  Those it reserves for
  // itself (new tab or window, closing one) it never hands to a page.
  var awayWithControl = { f: 1, g: 1, h: 1, j: 1, d: 1, o: 1, p: 1, r: 1, s: 1, u: 1, e: 1, k: 1, l: 1 };
  var awayAlone = { F1: 1, F3: 1, F5: 1, F6: 1, F7: 1, F10: 1, BrowserBack: 1, BrowserForward: 1, BrowserRefresh: 1,
                    BrowserSearch: 1, BrowserHome: 1 };
  function keptFromBrowser(e) {
    if (awayAlone.hasOwnProperty(e.key)) return true;
    if (e.altKey && !e.ctrlKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight' || e.key === 'Home')) return true;
    return (e.ctrlKey || e.metaKey) && awayWithControl.hasOwnProperty(e.key.toLowerCase());
  }
  // The key that reads the whole screen again: one the lesson ignores
  // everywhere (its function keys do nothing in the lesson).
  var READ_AGAIN = 'F2';
  return { input: input, keptFromBrowser: keptFromBrowser, READ_AGAIN: READ_AGAIN };
})();
if (typeof module === 'object' && module.exports) module.exports = korvelaKeys;
