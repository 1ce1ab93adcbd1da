// The lesson's first screen, shown as soon as the page is read this far,
// before the program is: its title screen, the same at every start, taken
// from the program itself when the page was put together
// (first_frame_tool.cpp, make_page.js).  It is shown small, scaled by the
// browser (screen_fit.js), which makes the first frame cheap; the program
// shows the very same screen when it starts, sharp.  Keys pressed before
// the program can take them are kept for it (page.js asks for them).
//
// The screen comes as base64 of: colour 0 and colour 1 as the canvas shows
// them (RGBA, four bytes each), then the 16000 bytes of its pixels (eight a
// byte, the first in the highest bit, row by row) as runs: a count of zero
// bytes, a count of bytes given as they are, those bytes; and so on.
var korvelaFirstFrame = (function () {
  var WIDTH = 640, HEIGHT = 200;
  var keys = [];
  function keep(e) {
    keys.push(e);
  }
  document.addEventListener('keydown', keep);

  try {
    var packed = korvelaBytes(document.getElementById('first-frame').textContent);
    var bits = new Uint8Array(WIDTH * HEIGHT / 8);
    for (var i = 8, at = 0; i < packed.length;) {
      at += packed[i];
      var given = packed[i + 1];
      bits.set(packed.subarray(i + 2, i + 2 + given), at);
      at += given;
      i += 2 + given;
    }
    var colours = new Uint32Array(packed.slice(0, 8).buffer);
    korvelaFit.paintBits(bits, colours[0], colours[1]);
  } catch (e) {
    // the program draws it in a moment
  }

  // The keys pressed so far; from now on the page takes them itself.
  function takeKeys() {
    document.removeEventListener('keydown', keep);
    return keys;
  }
  return { takeKeys: takeKeys };
})();
