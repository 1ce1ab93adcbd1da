// The program's WebAssembly on its way as soon as the page holds it
// (make_page.js puts this right after it): decoded, then inflated and
// compiled by the browser beside the page while the rest of it is read and
// run.  wasm_loader.js instantiates the result.
var korvelaWasm = (function () {
  var bytes = korvelaBytes(document.getElementById('program-wasm').textContent);
  var wasm = new Response(new Response(bytes).body.pipeThrough(new DecompressionStream('gzip')),
                          { headers: { 'Content-Type': 'application/wasm' } });
  var module = WebAssembly.compileStreaming(wasm);
  module.catch(function () {});  // a failure is reported when the program asks for it (wasm_loader.js)
  return module;
})();
