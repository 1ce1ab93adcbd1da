// The program, started once the lesson's first screen is on the display
// (first_frame.js showed it while the page was read): its WebAssembly and its
// script are in the page as gzip-compressed text until then (make_page.js
// puts this after them), so that neither reading nor running them comes
// before that frame.  Once the first frame is on the display: the WebAssembly
// decoded, then inflated and compiled by the browser beside the page
// (wasm_loader.js instantiates the result), and the program's script
// inflated and run.  A page that is not shown gets no frames: it starts at
// once.
var korvelaWasm = null;

// Bytes from base64 text (the page's embedded WebAssembly and script).
function korvelaBytes(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  var raw = atob(text), bytes = new Uint8Array(raw.length);
  for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

(function () {
  function inflated(id) {
    var bytes = korvelaBytes(document.getElementById(id).textContent);
    return new Response(new Response(bytes).body.pipeThrough(new DecompressionStream('gzip')));
  }
  var started = false;
  function start() {
    if (started) return;
    started = true;
    try {
      korvelaWasm = WebAssembly.compileStreaming(new Response(inflated('program-wasm').body,
                                                              { headers: { 'Content-Type': 'application/wasm' } }));
      korvelaWasm.catch(function () {});  // a failure is reported when the program asks for it (wasm_loader.js)
      inflated('program').text().then(function (text) {
        var program = document.createElement('script');
        program.textContent = text;
        document.body.appendChild(program);
      }).catch(cannotStart);
    } catch (e) {
      cannotStart(e);
    }
  }
  // Without the program nothing else on the page works either: the lesson's
  // end says so.
  function cannotStart(e) {
    document.getElementById('report').textContent = 'The lesson cannot start in this browser (' + e + ').';
    document.getElementById('again').hidden = true;
    document.getElementById('ending').hidden = false;
  }
  function soon() { setTimeout(start, 0); }
  // The first frame is on the display when the browser notes its first
  // contentful paint (the first screen): starting sooner, even in the task
  // after that frame's animation callbacks, keeps the frame from the
  // display until the program's start is done.  A browser without that
  // note starts after the next frame; a frame that is never painted (the
  // lesson in a hidden frame) waits a second at most.
  if (document.visibilityState === 'hidden') {
    soon();
  } else if (window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).indexOf('paint') >= 0) {
    new PerformanceObserver(function (list, observer) {
      if (!list.getEntriesByName('first-contentful-paint').length) return;
      observer.disconnect();
      soon();
    }).observe({ type: 'paint', buffered: true });
    setTimeout(soon, 1000);
  } else {
    requestAnimationFrame(function () { requestAnimationFrame(soon); });
  }
  document.addEventListener('visibilitychange', soon, { once: true });
})();
