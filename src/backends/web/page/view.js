// The lesson's screen on the page.  The program draws its 640x200 screen in
// its own memory (screen_image.cpp) and hands over the rows that changed;
// they are painted at most once per animation frame, the first at once, on
// #screen, the canvas that holds the screen's own pixels and takes the keys,
// and through the view (screen_fit.js), which shows it on #view as large as
// the window allows.  The page around the stage waits until the program's
// first frame is shown: until then only the stage is laid out (the body's
// before-first-frame class, shell.html), and it is shown a frame after it.
var korvelaView = (function () {
  var WIDTH = 640, HEIGHT = 200, ROW_BYTES = WIDTH * 4;
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var image = null;  // the program's image of the screen, seen through its memory
  var stage = document.getElementById('stage');

  var source = 0, dirtyFirst = HEIGHT, dirtyLast = -1, frameBusy = false, programShown = false;
  function flush() {
    // For anyone measuring the page: when the program itself first drew.
    if (!programShown) performance.mark('korvela-program-first-frame');
    programShown = true;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== source) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, source, ROW_BYTES * HEIGHT), WIDTH, HEIGHT);
    }
    context.putImageData(image, 0, 0, 0, dirtyFirst, WIDTH, dirtyLast - dirtyFirst + 1);
    korvelaFit.paint(image.data, dirtyFirst, dirtyLast);
    dirtyFirst = HEIGHT;
    dirtyLast = -1;
    frameBusy = true;
    requestAnimationFrame(function () {
      frameBusy = false;
      if (dirtyLast >= 0) flush();
      // After the first frame is drawn: the rest of the page.
      if (!pageShown) setTimeout(showPage, 0);
    });
  }
  // The page around the screen, laid out once the first frame is shown.
  var pageShown = false;
  function showPage() {
    if (pageShown) return;
    pageShown = true;
    document.body.classList.remove('before-first-frame');
  }
  function paint(rgba, first, last) {
    source = rgba;
    dirtyFirst = Math.min(dirtyFirst, first);
    dirtyLast = Math.max(dirtyLast, last);
    if (!frameBusy) flush();
  }
  function clearCanvas() {
    dirtyFirst = HEIGHT;
    dirtyLast = -1;
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    korvelaFit.paint(null, 0, HEIGHT - 1);
  }
  document.getElementById('fullscreen').addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(function () {});
    korvelaKeyboard.backToScreen();
  });
  return { paint: paint, clearCanvas: clearCanvas, showPage: showPage };
})();
