// The lesson's screen as large as the page allows, at its 640x400 shape,
// centred and crisp in device pixels.  The 640x200 canvas #screen keeps the
// screen as it is; #view shows it, one canvas pixel per device pixel, as
// the view's own small WebAssembly module scales it (view_module.cpp,
// view_picture.cpp): each device pixel that lies wholly inside one screen
// pixel takes its colour (whole-number nearest-neighbour scaling) and the
// one device pixel an edge between two screen pixels falls in takes both in
// proportion (the fraction beyond the whole number, filtered linearly), so
// no column or row is wider than another and nothing blurs.  A picture that
// whole numbers alone fill to within a few pixels is left at the whole
// number; with ?scale=whole in the address the picture only ever takes
// whole numbers.  Until the program first paints, the page shows the first
// screen as an image the browser scales (first_frame.js); the first paint
// here, of the same screen, takes it away in the same task (no frame shows
// the stage blank).

var korvelaFit = (function () {
  var HEIGHT = 200, ROW_BYTES = 640 * 4, SHAPE_WIDTH = 640, SHAPE_HEIGHT = 400, SLACK = 4;
  var wholeOnly = new URLSearchParams(location.search).get('scale') === 'whole';
  var view = document.getElementById('view');
  var context = view.getContext('2d', { alpha: false });
  var painted = false;  // the module holds a screen to show
  var at = null;        // the picture's size and place in the view
  var sized = false;    // the module's picture has that size
  var picture = 0, image = null;  // the picture in the module's memory, and as an ImageData

  // The module is a few kilobytes: compiled and started at once, or, where
  // the browser compiles only smaller ones on the page's thread, as soon as
  // it has compiled it beside the page (what is painted meanwhile waits, and
  // the first screen stays).
  // It stops (a call throws) only when there is no memory for a picture.
  // Where the page may not run WebAssembly there is no view (and no program
  // either: the page says why when the program cannot start).
  var module = null, incomingAt = 0;
  var waiting = null;  // until then: the screen's pixels
  function start(compiled) {
    var instance = new WebAssembly.Instance(compiled, {
      env: { emscripten_notify_memory_growth: function () {} },
      wasi_snapshot_preview1: { proc_exit: function (code) { throw new Error('the view stopped (' + code + ')'); } },
    });
    instance.exports._initialize();
    module = instance.exports;
    incomingAt = module.korvela_view_incoming();
  }
  var viewBytes = korvelaBytes(document.getElementById('view-wasm').textContent);
  try {
    start(new WebAssembly.Module(viewBytes));
  } catch (e) {
    WebAssembly.compile(viewBytes).then(function (compiled) {
      start(compiled);
      var shown = waiting;
      waiting = null;
      if (shown) paint(shown.rgba, 0, HEIGHT - 1);
    }).catch(function () {});
  }
  function memory() { return new Uint8Array(module.memory.buffer); }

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

  // Screen rows first..last of `rgba` changed (640x200 pixels, four bytes
  // each; null: black): they go to the module, which scales those that
  // differ from what the view shows; the page shows what it gives back.
  function paint(rgba, first, last) {
    // Without the module yet the rows wait in a screen of their own (the
    // program's first screen is all of it; later ones change rows of it).
    if (!module && !(waiting && waiting.rgba)) waiting = { rgba: new Uint8Array(ROW_BYTES * HEIGHT) };
    var into = module ? memory() : waiting.rgba, base = module ? incomingAt : 0;
    var from = first * ROW_BYTES, to = (last + 1) * ROW_BYTES;
    if (rgba) into.set(rgba.subarray(from, to), base + from);
    else into.fill(0, base + from, base + to);
    if (!module) return;
    var taken = module.korvela_view_take_rows(first, last);
    if (!painted) {
      painted = true;
      show(0, HEIGHT - 1);
      korvelaFirstFrame.programShown();
    } else if (taken >= 0) {
      show(taken >> 16, taken & 0xffff);
    }
  }

  // Rows first..last of the module's copy of the screen, on the view.
  function show(first, last) {
    if (!at) {
      measure(null);  // the page not laid out yet: now (which shows all of it)
      return;
    }
    if (last < first) return;
    try {
      if (!sized) {
        picture = module.korvela_view_resize(at.width, at.height);
        image = null;
        sized = true;
        first = 0;
        last = HEIGHT - 1;
      }
      var answer = module.korvela_view_paint(first, last);
    } catch (e) {
      return;  // no memory for the picture: the view stays black
    }
    var words = new Int32Array(module.memory.buffer), count = words[answer >> 2], rects = words[(answer >> 2) + 1] >> 2;
    // The picture is seen through the module's memory, which moves when it grows.
    if (count && (!image || image.data.buffer !== module.memory.buffer)) {
      image = new ImageData(new Uint8ClampedArray(module.memory.buffer, picture, at.width * at.height * 4), at.width, at.height);
    }
    for (var i = 0; i < count; ++i) {
      var rect = rects + i * 4;
      context.putImageData(image, at.x, at.y, words[rect], words[rect + 1], words[rect + 2], words[rect + 3]);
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
    if (painted) show(0, HEIGHT - 1);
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
