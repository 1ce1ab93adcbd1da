// The lesson's screen as large as the page allows, at its 640x400 shape,
// centred and crisp in device pixels.  The 640x200 canvas #screen keeps the
// screen as it is; #view shows it, one canvas pixel per device pixel: each
// device pixel that lies wholly inside one screen pixel takes its colour
// (whole-number nearest-neighbour scaling) and the one device pixel an edge
// between two screen pixels falls in takes both in proportion (the fraction
// beyond the whole number, filtered linearly), so no column or row is wider
// than another and nothing blurs.  A picture that whole numbers alone fill
// to within a few pixels is left at the whole number; with ?scale=whole in
// the address the picture only ever takes whole numbers.
var korvelaFit = (function () {
  var WIDTH = 640, HEIGHT = 200, SHAPE_WIDTH = 640, SHAPE_HEIGHT = 400, SLACK = 4;
  var wholeOnly = new URLSearchParams(location.search).get('scale') === 'whole';
  var view = document.getElementById('view');
  var context = view.getContext('2d', { alpha: false });
  var source = null;                 // the 640x200 RGBA last painted
  var sourceWords = null;            // the same, a 32-bit word a pixel
  var picture = null, pixels = null, across = null, down = null, rows = null, coloured = null, blank = null;
  var rowBlank = null, shownBlank = null;  // each device row: black in the picture, black on the view
  var left = 0, top = 0;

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

  // For each of `shown` device pixels along an axis, the screen pixels it
  // covers and how much of it each covers (more than two only when the
  // screen is shown smaller than 640x400).
  function taps(count, shown) {
    // Each device pixel has one tap, and one more for each edge between
    // screen pixels that falls in it.
    var first = new Int32Array(shown), length = new Int32Array(shown), weights = new Float32Array(shown + count);
    var offset = new Int32Array(shown), used = 0;
    for (var i = 0; i < shown; ++i) {
      // Device pixel i covers [from, to) in 1/shown of a screen pixel.
      var from = i * count, to = from + count;
      var j = Math.floor(from / shown), last = Math.min(Math.floor((to - 1) / shown), count - 1);
      first[i] = j;
      length[i] = last - j + 1;
      offset[i] = used;
      for (var k = j; k <= last; ++k) weights[used++] = (Math.min(to, (k + 1) * shown) - Math.max(from, k * shown)) / count;
    }
    return { first: first, length: length, offset: offset, weights: weights };
  }

  // The screen's two colours (as the program paints them) and the blends
  // between, by the share of lit (0..255), as the picture's 32-bit pixels.
  var palette = new Uint32Array(256);
  (function () {
    var bytes = new Uint8Array(palette.buffer);
    for (var share = 0; share < 256; ++share) {
      bytes[share * 4] = bytes[share * 4 + 1] = bytes[share * 4 + 2] = share;  // black to white
      bytes[share * 4 + 3] = 255;
    }
  })();

  // Screen row y scaled across: rows[y] holds each device pixel's share of
  // lit, coloured[y] its colour, blank[y] whether none is lit.
  function acrossRow(y) {
    var out = rows[y], colours = coloured[y], row = y * WIDTH * 4, any = 0;
    // Most rows of a screen of text have nothing lit: those are black at
    // once.  A pixel is lit by its red byte, the word's low byte.
    var word = y * WIDTH, lastWord = word + WIDTH;
    while (word < lastWord && (sourceWords[word] & 0x80) === 0) ++word;
    if (word === lastWord) {
      if (!blank[y]) {
        out.fill(0);
        colours.fill(palette[0]);
        blank[y] = true;
      }
      return;
    }
    // The loops run before the page's script is warm: what they read is
    // held in locals.
    var lengths = across.length, firsts = across.first, offsets = across.offset, weights = across.weights, bytes = source;
    for (var x = 0, width = out.length; x < width; ++x) {
      var n = lengths[x], i = row + firsts[x] * 4, share;
      if (n === 1) {
        share = bytes[i] > 127 ? 255 : 0;
      } else {
        var lit = 0;
        for (var k = 0, at = offsets[x]; k < n; ++k, i += 4) if (bytes[i] > 127) lit += weights[at + k];
        share = Math.round(255 * lit);
      }
      out[x] = share;
      any |= share;
      colours[x] = palette[share];
    }
    blank[y] = any === 0;
  }

  // Device rows first..last of the picture from the rows scaled across.
  function downRows(first, last) {
    var width = picture.width;
    for (var y = first; y <= last; ++y) {
      var n = down.length[y], at = down.offset[y], j = down.first[y], o = y * width;
      var allBlank = true;
      for (var k = 0; k < n; ++k) allBlank = allBlank && blank[j + k];
      rowBlank[y] = allBlank ? 1 : 0;
      if (allBlank) {
        pixels.fill(palette[0], o, o + width);
      } else if (n === 1) {
        pixels.set(coloured[j], o);
      } else if (n === 2) {
        // An edge between two screen rows: the blend, as below, unrolled.
        var upper = rows[j], lower = rows[j + 1], upperShare = down.weights[at], lowerShare = down.weights[at + 1];
        for (var x = 0; x < width; ++x) pixels[o + x] = palette[Math.round(0 + upperShare * upper[x] + lowerShare * lower[x])];
      } else {
        for (var x2 = 0; x2 < width; ++x2) {
          var lit = 0;
          for (var k2 = 0; k2 < n; ++k2) lit += down.weights[at + k2] * rows[j + k2][x2];
          pixels[o + x2] = palette[Math.round(lit)];
        }
      }
    }
  }

  // Screen rows first..last of `rgba` changed (or all, after a resize).
  function paint(rgba, first, last) {
    source = rgba;
    sourceWords = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
    if (!picture) measure(null);  // the page not laid out yet: now
    if (!picture || last < first) return;
    for (var y = first; y <= last; ++y) acrossRow(y);
    // The device rows that show any of them: the taps run in order.
    var begin = 0, end = picture.height - 1;
    while (begin < picture.height && down.first[begin] + down.length[begin] - 1 < first) ++begin;
    while (end >= 0 && down.first[end] > last) --end;
    if (begin > end) return;
    downRows(begin, end);
    // Black rows the view shows black already at either end are left out.
    while (begin <= end && rowBlank[begin] && shownBlank[begin]) ++begin;
    while (end >= begin && rowBlank[end] && shownBlank[end]) --end;
    if (begin > end) return;
    shownBlank.set(rowBlank.subarray(begin, end + 1), begin);
    context.putImageData(picture, left, top, 0, begin, picture.width, end - begin + 1);
  }

  // The view's size in device pixels.
  function resize(width, height) {
    if (width < 1 || height < 1 || (picture && width === view.width && height === view.height)) return;
    // A new size clears the view, and an opaque canvas is cleared to black:
    // the margins need no painting.
    view.width = width;
    view.height = height;
    var at = layout(width, height);
    left = at.x;
    top = at.y;
    picture = context.createImageData(at.width, at.height);
    across = taps(WIDTH, at.width);
    down = taps(HEIGHT, at.height);
    pixels = new Uint32Array(picture.data.buffer);
    rows = [];
    coloured = [];
    blank = [];
    var allRows = new Uint8Array(HEIGHT * at.width), allColoured = new Uint32Array(HEIGHT * at.width).fill(palette[0]);
    for (var y = 0; y < HEIGHT; ++y) {
      rows.push(allRows.subarray(y * at.width, (y + 1) * at.width));
      coloured.push(allColoured.subarray(y * at.width, (y + 1) * at.width));
      blank.push(true);
    }
    rowBlank = new Uint8Array(at.height);
    shownBlank = new Uint8Array(at.height).fill(1);
    if (source) paint(source, 0, HEIGHT - 1);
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
