// The lesson's first screen, shown as soon as the page is read this far,
// before the program runs: its title screen, the same at every start, taken
// from the program itself when the page was put together
// (first_frame_tool.cpp, make_page.js), as an image of 640x400 pixels in the
// screen's two colours, which the browser fits to the stage without
// smoothing.  Nothing is drawn by script before the first frame.  The
// program shows the very same screen when it starts, sharp in device pixels
// (screen_fit.js), and the image goes in the same task.  Keys pressed before
// the program can take them are kept for it (page.js asks for them).
var korvelaFirstFrame = (function () {
  var keys = [];
  function keep(e) {
    keys.push(e);
  }
  document.addEventListener('keydown', keep);
  var image = document.getElementById('first-screen');
  document.getElementById('stage').appendChild(image);
  // The screen has the keys from the start, before the page has loaded: a
  // screen reader then names the page, the lesson, as it opens.
  document.getElementById('screen').focus({ preventScroll: true });

  // The keys pressed so far; from now on the page takes them itself.
  function takeKeys() {
    document.removeEventListener('keydown', keep);
    return keys;
  }
  // The view shows the program's screen: the image is not needed again.
  function programShown() {
    image.remove();
  }
  return { takeKeys: takeKeys, programShown: programShown };
})();
