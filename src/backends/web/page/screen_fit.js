// The lesson's screen as large as the page allows, at its 640x400 shape,
// centred and crisp in device pixels.  The 640x200 canvas #screen keeps the
// screen as it is; #view shows it, one canvas pixel per device pixel, as
// the program scales it (view_picture.cpp): each device pixel that lies
// wholly inside one screen pixel takes its colour (whole-number
// nearest-neighbour scaling) and the one device pixel an edge between two
// screen pixels falls in takes both in proportion (the fraction beyond the
// whole number, filtered linearly), so no column or row is wider than
// another and nothing blurs.  A picture that whole numbers alone fill to
// within a few pixels is left at the whole number; with ?scale=whole in the
// address the picture only ever takes whole numbers.
var korvelaFit = (function () {
  var HEIGHT = 200, SHAPE_WIDTH = 640, SHAPE_HEIGHT = 400, SLACK = 4;
  var wholeOnly = new URLSearchParams(location.search).get('scale') === 'whole';
  var view = document.getElementById('view');
  var context = view.getContext('2d', { alpha: false });
  var source = -1;      // where the program's image of the screen is (0: black), -1 before the first paint
  var at = null;        // the picture's size and place in the view
  var sized = false;    // the program's picture has that size
  var picture = 0, image = null;  // the picture in the program's memory, and as an ImageData

  // Where the picture goes in a view of width by height device pixels.
  function layout(width, height) {
    var whole = Math.min(Math.floor(width / SHAPE_WIDTH), Math.floor(height / SHAPE_HEIGHT));
    var fill = width * SHAPE_HEIGHT <= height * SHAPE_WIDTH
      ? { width: width, height: Math.round(width * SHAPE_HEIGHT / SHAPE_WIDTH) }
      : { width: Math.round(height * SHAPE_WIDTH / SHAPE_HEIGHT), height: height };
    var size = fill;
    if (whole >= 1 && (wholeOnly || fill.width - SHAPE_WIDTH * whole <= SLACK)) {
      size = { width: SHAPE_WIDTH * whole, height: SHAPE_HEIGHT * whole };
    }
    size.x = Math.floor((width - size.width) / 2);
    size.y = Math.floor((height - size.height) / 2);
    return size;
  }

  // Screen rows first..last of the program's image at `rgba` changed (or
  // all, after a resize): the program scales them, the page shows what it
  // gives back.
  function paint(rgba, first, last) {
    source = rgba;
    if (!at) measure(null);  // the page not laid out yet: now
    if (!at || last < first) return;
    if (!sized) {
      picture = _korvela_view_resize(at.width, at.height);
      image = null;
      if (!picture) return;  // no memory for it: the view stays black
      sized = true;
      first = 0;
      last = HEIGHT - 1;
    }
    var answer = _korvela_view_paint(rgba, first, last) >> 2, count = HEAP32[answer], rects = HEAP32[answer + 1] >> 2;
    // The picture is seen through the program's memory, which moves when it grows.
    if (count && (!image || image.data.buffer !== HEAPU8.buffer)) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, picture, at.width * at.height * 4), at.width, at.height);
    }
    for (var i = 0; i < count; ++i) {
      var rect = rects + i * 4;
      context.putImageData(image, at.x, at.y, HEAP32[rect], HEAP32[rect + 1], HEAP32[rect + 2], HEAP32[rect + 3]);
    }
  }

  // The view's size in device pixels.
  function resize(width, height) {
    if (width < 1 || height < 1 || (at && width === view.width && height === view.height)) return;
    // A new size clears the view, and an opaque canvas is cleared to black:
    // the margins need no painting.
    view.width = width;
    view.height = height;
    at = layout(width, height);
    sized = false;
    if (source >= 0 && !ABORT) paint(source, 0, HEIGHT - 1);
  }

  // The browser's own count of the view's device pixels where it has one
  // that agrees with the CSS size times the device pixel ratio (it is then
  // exact; an emulated ratio leaves it at CSS pixels).
  function measure(exact) {
    var ratio = window.devicePixelRatio || 1, box = view.getBoundingClientRect();
    var width = Math.round(box.width * ratio), height = Math.round(box.height * ratio);
    if (exact && Math.abs(exact.inlineSize - width) <= 1 && Math.abs(exact.blockSize - height) <= 1) {
      width = exact.inlineSize;
      height = exact.blockSize;
    }
    resize(width, height);
  }
  try {
    new ResizeObserver(function (entries) {
      var exact = entries[entries.length - 1].devicePixelContentBoxSize;
      measure(exact && exact[0]);
    }).observe(view, { box: 'device-pixel-content-box' });
  } catch (e) {
    new ResizeObserver(function () { measure(null); }).observe(view);
  }
  // Zooming can change the ratio alone.
  (function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener('change', function () {
      measure(null);
      watchRatio();
    }, { once: true });
  })();
  window.addEventListener('resize', function () { measure(null); });
  // The first measure waits for the observer or the first paint: asking for
  // the size now would lay the page out while it is still being read.

  return { paint: paint, layout: layout };
})();
