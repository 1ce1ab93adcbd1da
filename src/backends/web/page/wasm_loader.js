// The program's WebAssembly is in the page gzip-compressed (make_page.js):
// the browser inflates it while it compiles it, the page stays one file.
Module.instantiateWasm = function (imports, receive) {
  var bytes;
  if (Uint8Array.fromBase64) {
    bytes = Uint8Array.fromBase64(korvelaWasmGzip);
  } else {
    var text = atob(korvelaWasmGzip);
    bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  }
  var wasm = new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip')),
                          { headers: { 'Content-Type': 'application/wasm' } });
  WebAssembly.instantiateStreaming(wasm, imports).then(function (made) {
    receive(made.instance, made.module);
  }, function (e) {
    abort('the program could not be started: ' + e);
  });
  return {};
};
